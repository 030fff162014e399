/*
 * Carries out a service read or write as a small state machine that is called again for as long as
 * it reports Busy. The first request goes out under the parameter's own ParID; a value too long
 * for it then follows in segments, with request and answer steps alternating until the segmenter
 * is done. The command object is rebuilt on every call, so anything that must survive lives in the
 * command's step, the channel record or the service block. send() and receive() hide which of the
 * two channels carries a request. The outcome is published in `service.answer`.
 */
#include "core/parameters/service_command.hpp"

#include <optional>
#include <utility>

#include "core/channels/acyclic.hpp"
#include "core/channels/cyclic.hpp"
#include "core/commands/request.hpp"
#include "core/errors/error_records.hpp"
#include "core/parameters/par_data.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {
namespace {

enum class Step : std::uint8_t { Request, AwaitAnswer, RequestSegment, AwaitSegment };

struct Response {
  ParId par_id;
  ParValue data;

  // An answer without a parameter's name ends the command as failed, even if the channel reported
  // no error.
  [[nodiscard]] bool names_parameter() const {
    return !is_one_of(par_id, ParId::None, error_answer_par_id);
  }
};

class ServiceCommand {
 public:
  explicit ServiceCommand(NcObj& object)
      : object_{object},
        mod_{object.mod()},
        channel_{object.drive_channel()},
        request_{object.extension().service},
        segments_{channel_.service.segments} {}

  Progress run() {
    switch (object_.command.step_as<Step>()) {
      case Step::Request: return request();
      case Step::AwaitAnswer: return await_answer();
      case Step::RequestSegment: return request_segment();
      case Step::AwaitSegment: return await_segment();
    }
    return Progress::Ended;
  }

 private:
  [[nodiscard]] Action action() const { return object_.command.request.action; }
  [[nodiscard]] bool as_text() const { return object_.command.state == NcCmdState::ServiceText; }
  [[nodiscard]] bool is_write() const {
    return without(action(), ActionOption::Library) == Action::Write;
  }

  /// Where a long value lies. One that is longer than a text area goes on with zeros when it is
  /// written, and is cut when it is read.
  [[nodiscard]] MutableBytes long_value() const {
    // Raw segments go straight from or to the application's memory, which must therefore reach as
    // far as the ParID's length. check_request() has already refused a null address.
    if (!as_text()) return {request_.data.as<std::uint8_t>(), len_par_dat(request_.par_id)};
    if (!is_write()) return mutable_bytes_of(object_.axis().service.text);
    return mutable_bytes_of(request_.text).first(text_of(request_.text).size());
  }

  Result<> check_request() const {
    if (request_.par_id == ParId::None) return ErrorCode::ServiceParIdZero;
    const bool allows_reserved = object_.allows_reserved_par_ids(action());
    const auto allowed = check_not_reserved(request_.par_id, ParIdUser::Service, allows_reserved);
    if (!allowed || as_text() || request_.data) return allowed;
    return error_of(ErrorCode::ServiceDataAddressZero, 0, request_.par_id);
  }

  Result<ParData> value_to_write() const {
    if (as_text()) return convert_text_to_wr_dat(request_.par_id, text_of(request_.text));
    ParData data;
    data.length = copy_service_par_dat(request_.par_id, request_.data.get(), data.value.data());
    return data;
  }

  Progress request() {
    // Forgets the segments of an earlier transfer. A default segmenter is already done, so a short
    // value ends with its first answer.
    segments_ = {};
    if (const auto checked = check_request(); !checked) return fail(checked.error());
    if (!is_write()) return send(request_.par_id, {}, Step::AwaitAnswer);

    auto data = value_to_write();
    if (!data) return fail(data.error());
    if (data->is_long()) {
      segments_ = BlockSegmenter::for_write(data->length, cyclic_segment_size);
      // A long write opens with the length of the block in place of the value: 300 bytes are
      // announced as 2C 01 00 00.
      store_le(data->value, 0, static_cast<std::uint32_t>(data->length));
    }
    return send(request_.par_id, data->value, Step::AwaitAnswer);
  }

  Progress await_answer() {
    const auto response = receive();
    if (!response) return Progress::Busy;
    if (!channel_.error.empty()) return fail(channel_.error);
    if (!is_write()) {
      // Must run before the segmenter is tested below, because for a read it is store_answer()
      // that discovers a long value and sets up the segments.
      if (const auto stored = store_answer(response->data); !stored) return fail(stored.error());
    }
    if (!segments_.done()) return request_segment();
    return end(response->names_parameter() ? response->par_id : ServiceBlock::failed);
  }

  Result<> store_answer(const ParValue& answer) {
    const ParId par_id = request_.par_id;
    if (as_text()) {
      const auto text = convert_rd_dat_to_text(par_id, answer);
      if (!text) return text.error();
      set_text(object_.axis().service.text, text->text());
    } else {
      copy_service_par_dat(par_id, answer.data(), request_.data.get());
    }
    const std::size_t length = len_par_dat(par_id);
    // For a long value, nothing was copied above in raw mode, and the data arrives only in the
    // segments. A ParID without a description counts as exactly one answer long, so it never gets
    // here.
    if (length > answer.size()) segments_ = BlockSegmenter::for_read(length, cyclic_segment_size);
    return {};
  }

  Progress request_segment() {
    // The step is set before the channel is tested, so a Busy return resumes here and not in the
    // await step, whose answer has already been consumed.
    object_.command.go_to(Step::RequestSegment);
    if (yield_to_high_priority(channel_)) return Progress::Busy;
    ParValue data{};
    if (is_write()) copy_bytes(data, segments_.part_of(long_value()));
    return send(segments_.par_id(), data, Step::AwaitSegment);
  }

  Progress await_segment() {
    const auto response = receive();
    if (!response) return Progress::Busy;
    if (!channel_.error.empty()) return fail(channel_.error);
    // Has to precede advance(), which moves the segmenter on to the next share of the block. Bytes
    // beyond the end of the destination are dropped.
    if (!is_write()) copy_bytes(segments_.part_of(long_value()), response->data);
    segments_.advance();
    if (!segments_.done()) return request_segment();
    // Segments travel under segment ParIDs, so success is reported with the ParID the application
    // asked for.
    return end(response->names_parameter() ? request_.par_id : ServiceBlock::failed);
  }

  /// The cyclic channel exists only while the drive's operating system runs.
  Progress send(ParId par_id, const ParValue& value, Step next) {
    const RequestKind kind = is_write() ? RequestKind::Write : RequestKind::Read;
    const Bytes data = is_write() ? Bytes{value} : Bytes{};
    if (mod_.operating_system_running) {
      if (!cyc_par_requ(mod_, channel_.error, {kind, par_id, data, object_.addressee()})) {
        return fail(channel_.error);
      }
    } else {
      // If another request holds the channel, the step stays as it is, and the next call repeats
      // it from its start, checks and conversion included.
      if (!sem_alloc(mod_.acyclic.busy, object_.list().locks)) return Progress::Busy;
      // Set before the request is made, because abandon_service_request() frees the channel only
      // when it finds this flag.
      channel_.service.acyclic = true;
      if (!acyc_requ(mod_, channel_.error, {kind, par_id, data, {object_.addressee()}})) {
        abandon_service_request(object_);
        return fail(channel_.error);
      }
    }
    // Reached only once the request has been accepted, so an await step always has a request to
    // wait for.
    object_.command.go_to(next);
    return Progress::Busy;
  }

  /// Nothing while the answer is outstanding. A failure is left in the channel's record.
  std::optional<Response> receive() {
    // The flag decides, not the state of the operating system, which may have changed since the
    // request was sent.
    if (!channel_.service.acyclic) {
      if (cyc_par_resp(mod_, channel_.error, channel_.number) == Progress::Busy)
        return std::nullopt;
      return Response{channel_.cyclic.last_response, channel_.from_drive.response.data};
    }
    ParValue data{};
    if (acyc_resp(mod_, channel_.error, data) == Progress::Busy) return std::nullopt;
    // The request is over, with or without an error. Left set, the flag would let a later abandon
    // free a channel that another request may hold by then.
    channel_.service.acyclic = false;
    return Response{mod_.acyclic.response.par_id, data};
  }

  /// The record is there before the answer says so.
  Progress fail(const ErrorRecord& error) {
    // Most callers pass the channel's own record, for which this assignment changes nothing;
    // errors found before sending are copied in here.
    channel_.error = error;
    write_and_clear_ncobj_cmd_err_rec(mod_, object_);
    return end(ServiceBlock::failed);
  }

  Progress end(ParId answer) {
    object_.axis().service.answer = answer;
    return Progress::Ended;
  }

  NcObj& object_;
  NcMod& mod_;
  Channel& channel_;
  ServiceBlock& request_;  ///< As it was when the action was accepted.
  BlockSegmenter& segments_;
};

}  // namespace

Progress cmd_service(NcObj& object) { return ServiceCommand{object}.run(); }

void abandon_service_request(NcObj& object) {
  // Testing and clearing in one go makes a repeated call harmless, and a channel held for some
  // other object is left alone.
  if (!std::exchange(object.drive_channel().service.acyclic, false)) return;
  AcyclicChannel& acyclic = object.mod().acyclic;
  acyclic.exchange.waiting = acyclic.busy = false;
}

}  // namespace kvx10::nc
