/*
 * Runs the transfer of initial parameters as one polled state machine per channel, so that a slow
 * drive does not hold up the others. A step first collects the outstanding answer, if there is
 * one, and then advances through the states until another request is under way or the transfer has
 * finished. The channel's configuration table comes first; then the objects are taken in turn,
 * each with its own list of XML tables, and before each table the encoder is awaited. The state
 * also decides who sends a request and where an error is entered, so it has to be right before
 * either happens.
 */
#include "network/startup/initial_parameters.hpp"

#include "core/channels/cyclic.hpp"
#include "core/config/module_search.hpp"
#include "core/errors/error_records.hpp"
#include "core/parameters/segmenter.hpp"
#include "core/platform/log.hpp"
#include "core/text/text.hpp"
#include "network/services/config_par_table.hpp"
#include "network/services/xml_par_table.hpp"
#include "network/startup/waits.hpp"

namespace kvx10::nc {
namespace {

// Counted anew for each table, so a channel with two tables may wait this long twice.
constexpr Ticks encoder_timeout = ticks_of_seconds(90);

/// Walks through the XML tables that the objects of one channel name.
class DeployedTables {
 public:
  explicit DeployedTables(const Channel& channel) : objects_{channel.objects()} {}

  /// Moves to the next table; false when there is none.
  bool next() {
    // Repeats because an object may have no deployment, or a list with nothing but empty items;
    // neither may end the walk while other objects remain.
    for (;;) {
      while (!names_.empty()) {
        name_ = take_list_item(names_);
        // An empty item is not counted, so it does not shift the index that error records give.
        if (name_.empty()) continue;
        ++count_;
        return true;
      }
      if (!next_object()) return false;
    }
  }

  // With no names left, the following call of next() moves on to the next object.
  void skip_rest_of_object() { names_ = {}; }

  // Valid only once next() has returned true: before that `objects_begun_` is 0 and there is no
  // object to name.
  NcObj& object() const { return *objects_[objects_begun_ - 1]; }
  std::string_view name() const { return name_; }

  /// Says in the logger and in the object which table an error is about, then enters the error.
  void report(const ErrorRecord& error) const {
    // Counts from zero within the object: at its second table `count_` is 2 and the index 1.
    const std::uint32_t index = count_ - 1;
    log_error(name_, index);
    log_error("Korvex Parameter table:", object().mod().node);
    // The first record tells which table is concerned, the second what went wrong.
    write_err_rec(object(), error_of(ErrorCode::DeployedParTableFailed, index));
    write_err_rec(object(), error);
  }

 private:
  bool next_object() {
    if (objects_begun_ == objects_.size()) return false;
    ++objects_begun_;
    const DeploymentRecord* deployment = object().deployment;
    names_ = deployment != nullptr ? deployment->drive_parameter_tables : std::string_view{};
    count_ = 0;
    return true;
  }

  std::array<NcObj*, 3> objects_;
  std::size_t objects_begun_ = 0;
  std::string_view names_;  ///< The object's names behind the current one.
  std::string_view name_;
  std::uint32_t count_ = 0;  ///< Of the object's tables so far.
};

/// The transfer on one channel. Each state either sends a request or passes on to another state.
class ChannelTransfer {
 public:
  explicit ChannelTransfer(Channel& channel)
      : mod_{channel.axis->mod()},
        channel_{channel},
        config_table_{channel.config_parameters},
        tables_{channel} {}

  // Busy means that an answer is outstanding. States that send nothing are passed within the same
  // call, such as a parameter that the system version rules out.
  Progress step() {
    if (waiting_) collect_answer();
    while (!waiting_ && state_ != State::Finished) advance();
    return waiting_ ? Progress::Busy : Progress::Ended;
  }

 private:
  enum class State : std::uint8_t {
    ConfigParameters,
    NextTable,
    AwaitEncoder,  ///< It may bring motor parameters of its own, which the table is to override.
    TableParameters,
    LongValue,
    Finished,
  };

  void advance() {
    switch (state_) {
      case State::ConfigParameters: return KvxParInit_get_next_cfg_par();
      case State::NextTable: return open_next_table();
      case State::AwaitEncoder: return send(RequestKind::Read, ParId::GeneralStatus);
      case State::TableParameters: return KvxParInit_get_next_kvx_par();
      case State::LongValue: return send_segment();
      case State::Finished: return;
    }
  }

  // A parameter meant for a later system is passed over without an error: with `version_from` 1200
  // and system version 1100 nothing is sent, the state stays, and advance() fetches the next one.
  void KvxParInit_get_next_cfg_par() {
    const auto parameter = config_table_.next();
    if (!parameter) {
      // Reported before the state changes, because report() chooses the axis only in
      // ConfigParameters.
      if (const Result<> table = config_table_.outcome(); !table) report(table.error());
      state_ = State::NextTable;
    } else if (parameter->version_from <= system_version()) {
      send(RequestKind::Write, parameter->par_id, parameter->data);
    }
  }

  void open_next_table() {
    if (!tables_.next()) {
      state_ = State::Finished;
      return;
    }
    const auto table = search_nc_mod(mod_.list->functions, tables_.name(),
                                     NcModuleType::ParameterTable, par_table_errors);
    if (!table) return abandon_object(table.error());
    xml_table_ = KvxParXmlReader{table->data};
    encoder_deadline_.restart();
    state_ = State::AwaitEncoder;
  }

  // While the encoder initialises and time remains, the state stays as it is and step() sends the
  // next status read. After the timeout an error is entered, but the table is sent all the same.
  void take_encoder_status(std::uint32_t status) {
    constexpr std::uint32_t initialising = general_status::encoder_initialising;
    note_general_status(mod_, status, initialising, tables_.object().addressee());
    if ((status & initialising) != 0) {
      if (!encoder_deadline_.passed()) return;
      write_err_rec_all(mod_, error_of(ErrorCode::EncoderInitTimeout));
    }
    state_ = State::TableParameters;
  }

  void KvxParInit_get_next_kvx_par() {
    const auto parameter = xml_table_.rd_next_xml_kvx_par();
    if (!parameter) {
      // A table that ends normally leaves the object's further tables to come; one that ends with
      // a read error costs them too.
      state_ = State::NextTable;
      if (const Result<> table = xml_table_.outcome(); !table) abandon_object(table.error());
    } else if (parameter->applies_to(system_version())) {
      send_table_parameter(*parameter);
    }
  }

  void send_table_parameter(const TableParameter& parameter) {
    const auto data = parameter.convert(mod_.list->config.settings.allow_reserved_par_ids);
    if (!data) return abandon_object(data.error());
    if (!data->is_long()) return send(RequestKind::Write, parameter.par_id, data->bytes());

    long_value_ = parameter.value_bytes();
    segments_ = BlockSegmenter::for_write(data->length, cyclic_segment_size);
    // Set before send(), because a failed send sets Finished, which a later assignment would
    // overwrite. The drive's answer to the length is thus already judged as part of the long
    // value.
    state_ = State::LongValue;
    send(RequestKind::Write, parameter.par_id, bytes_of(static_cast<std::uint32_t>(data->length)));
  }

  void send_segment() {
    if (segments_.done()) {
      state_ = State::TableParameters;
      return;
    }
    ParValue segment{};
    copy_bytes(segment, segments_.part_of(long_value_));
    send(RequestKind::Write, segments_.par_id(), segment);
    // Comes last, since part_of() and par_id() above refer to the current segment.
    segments_.advance();
  }

  void send(RequestKind kind, ParId par_id, Bytes data = {}) {
    // Before the first table there is no current object, so the module part stands as the sender.
    const NcObj& sender = in_xml_table() ? tables_.object() : *channel_.module_part;
    ErrorRecord error;
    waiting_ = cyc_par_requ(mod_, error, {kind, par_id, data, sender.addressee()});
    if (!waiting_) give_up(error);
  }

  void collect_answer() {
    ErrorRecord error;
    if (cyc_par_resp(mod_, error, channel_.number) == Progress::Busy) return;
    waiting_ = false;
    if (!error.empty()) {
      // Any response ID but None shows that the drive did answer, so only this parameter is lost.
      // Without an answer the rest of the channel's transfer is given up.
      const bool refused = channel_.cyclic.last_response != ParId::None;
      return refused ? skip_parameter(error) : give_up(error);
    }
    if (state_ == State::AwaitEncoder) {
      take_encoder_status(load_le<std::uint32_t>(channel_.from_drive.response.data));
    }
  }

  // What follows from an error: it costs a parameter, an object's tables, or all the rest.

  void skip_parameter(const ErrorRecord& error) {
    report(error);
    // A warning lets the remaining segments follow; an error drops them and goes on with the next
    // parameter. A refused status read also leads on to the table, without further waiting.
    const bool block_goes_on = state_ == State::LongValue && is_warning(error.number);
    if (in_xml_table() && !block_goes_on) state_ = State::TableParameters;
  }

  void abandon_object(const ErrorRecord& error) {
    report(error);
    tables_.skip_rest_of_object();
    state_ = State::NextTable;
  }

  void give_up(const ErrorRecord& error) {
    write_err_rec(in_xml_table() ? tables_.object() : *channel_.axis, error);
    state_ = State::Finished;
  }

  void report(const ErrorRecord& error) const {
    if (in_xml_table()) return tables_.report(error);
    write_err_rec(*channel_.axis, error);
  }

  // NextTable counts as well, so that a table that cannot be found is reported with its object and
  // index.
  bool in_xml_table() const { return state_ != State::ConfigParameters; }
  std::uint16_t system_version() const { return mod_.net.startup.operating_system.version; }

  NcMod& mod_;
  Channel& channel_;
  State state_ = State::ConfigParameters;
  bool waiting_ = false;

  ConfigParReader config_table_;
  DeployedTables tables_;
  KvxParXmlReader xml_table_;
  Deadline encoder_deadline_{encoder_timeout};
  // Set together with `segments_` and used only in LongValue.
  Bytes long_value_;
  BlockSegmenter segments_;
};

}  // namespace

void KvxParInit_transfer_par(const Drives& drives) {
  std::vector<std::reference_wrapper<Channel>> channels;
  for (NcMod& mod : drives) {
    for (Channel& channel : present_channels(mod)) channels.emplace_back(channel);
  }
  run_side_by_side<ChannelTransfer>(channels);
}

}  // namespace kvx10::nc
