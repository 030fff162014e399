#include "support/drive_bench.hpp"

#include <kvx10/actions.hpp>

namespace kvx10::gdv {

void PrintTo(const DriveError& error, std::ostream* out) {
  *out << "error " << to_underlying(error.code) << " with information " << error.info;
}

}  // namespace kvx10::gdv

namespace kvx10::test {
namespace {

constexpr std::size_t list_header_size = 12;
constexpr int encoder_settling_cycles = 3;

const gdv::ParameterTable& standard_parameters() {
  static const gdv::ParameterTable table;
  return table;
}

std::uint32_t word_of(ParType type, double value) {
  if (type == ParType::R4) return gdv::to_word(static_cast<float>(value));
  return gdv::to_word(saturate<std::int64_t>(value));
}

double number_of(ParType type, std::uint32_t word) {
  switch (type) {
    case ParType::R4: return gdv::from_word<float>(word);
    case ParType::I1: return gdv::from_word<std::int8_t>(word);
    case ParType::I2: return gdv::from_word<std::int16_t>(word);
    case ParType::I4: return gdv::from_word<std::int32_t>(word);
    default: return word;
  }
}

std::size_t segment_size(Channel channel) {
  return channel == Channel::Service ? CycParSlot::max_data_size : AcycFrame::max_data_size;
}

BenchAxis::Answer answer_of(bool is_error, Bytes data) {
  if (is_error) return {{load_le<ErrorCode>(data), load_le<std::uint32_t>(data, 2)}};
  return {ok, {data.begin(), data.end()}};
}

}  // namespace

gdv::GdvAxis& BenchAxis::state() { return bench_.kernel.axis(index_); }

ParType BenchAxis::type_of(ParId id, std::size_t index) {
  const gdv::ParRef parameter = bench_.parameters.find(state(), id);
  return parameter ? parameter.row->types.at(index) : ParType::UI4;
}

Block BenchAxis::encode(ParId id, const std::vector<double>& values) {
  Block data(values.size() * sizeof(std::uint32_t));
  ByteWriter writer{data};
  for (std::size_t i = 0; i < values.size(); ++i) {
    store_le(writer.take(size_of(type_of(id, i))), 0, word_of(type_of(id, i), values[i]));
  }
  return data;
}

BenchAxis::Answer BenchAxis::service_request(RequestKind kind, ParId id, Bytes data) {
  CycParSlot& slot = to_drive.request;
  slot.par_id = id;
  copy_padded(slot.data, data);
  slot.code = static_cast<std::uint8_t>((slot.code & ~CycParSlot::write_bit) | to_underlying(kind));
  ++slot.counter;
  bench_.run();
  EXPECT_EQ(from_drive.response.counter, slot.counter);
  return answer_of(from_drive.response.is_error(), from_drive.response.data);
}

BenchAxis::Answer BenchAxis::mailbox_request(RequestKind kind, ParId id, Bytes data) {
  AcycFrame& frame = mailbox.request.frame;
  frame = {static_cast<std::uint8_t>(frame.sequence + 1), AcycFrame::make_code(kind, 0), id};
  mailbox.request.post(AcycFrame::header_size + copy_bytes(frame.data, data));
  bench_.run();
  const AcycFrame& answer = mailbox.response.frame;
  EXPECT_TRUE(mailbox.response.is_full() && answer.sequence == frame.sequence);
  mailbox.response.release();
  return answer_of(answer.is_error(),
                   slice(Bytes{answer.data}, 0, mailbox.response.length - AcycFrame::header_size));
}

BenchAxis::Answer BenchAxis::request(RequestKind kind, ParId id, Bytes data, Channel channel) {
  return channel == Channel::Service ? service_request(kind, id, data)
                                     : mailbox_request(kind, id, data);
}

DriveError BenchAxis::write_numbers(ParId id, const std::vector<double>& values) {
  return request(RequestKind::Write, id, encode(id, values)).error;
}

double BenchAxis::read(ParId id) {
  const Answer answer = request(RequestKind::Read, id);
  EXPECT_EQ(answer.error, ok) << "reading ParID " << to_underlying(id);
  const Bytes value = slice(Bytes{answer.data}, 0, size_of(type_of(id)));
  return number_of(type_of(id), load_le<std::uint32_t>(value));
}

DriveError BenchAxis::poke_numbers(ParId id, const std::vector<double>& values) {
  gdv::ParWrite write{id};
  for (std::size_t i = 0; i < values.size(); ++i)
    write.slots[i] = word_of(type_of(id, i), values[i]);
  return gdv::write_parameter(state(), write);
}

double BenchAxis::peek(ParId id) {
  std::uint32_t word = 0;
  EXPECT_EQ(gdv::read_parameter(state(), id, word), ok) << "reading ParID " << to_underlying(id);
  return number_of(type_of(id), word);
}

DriveError BenchAxis::download(ParId id, Bytes data, Channel channel,
                               std::initializer_list<double> leading) {
  std::vector<double> values{leading};
  values.push_back(static_cast<double>(data.size()));
  Block announcement = encode(id, values);
  ByteReader rest{data};
  if (channel == Channel::Mailbox && leading.size() != 0) {
    const Bytes first = rest.take(AcycFrame::max_data_size - list_header_size);
    announcement.resize(list_header_size);
    announcement.insert(announcement.end(), first.begin(), first.end());
  }
  DriveError error = request(RequestKind::Write, id, announcement, channel).error;
  while (!error && rest.remaining() != 0) {
    const Bytes segment = rest.take(segment_size(channel));
    const ParId next = rest.remaining() != 0 ? ParId::WriteSegment : ParId::WriteLastSegment;
    error = request(RequestKind::Write, next, segment, channel).error;
  }
  return error;
}

Block BenchAxis::upload(ParId id, Channel channel) {
  Answer answer = request(RequestKind::Read, id, {}, channel);
  const std::size_t length = load_le<std::uint32_t>(answer.data);
  Block data;
  while (!answer.error && data.size() < length) {
    const bool last = length - data.size() <= segment_size(channel);
    answer =
        request(RequestKind::Read, last ? ParId::ReadLastSegment : ParId::ReadSegment, {}, channel);
    data.insert(data.end(), answer.data.begin(), answer.data.end());
  }
  EXPECT_EQ(answer.error, ok) << "uploading ParID " << to_underlying(id);
  if (channel == Channel::Service && data.size() > length) data.resize(length);
  return data;
}

void BenchAxis::switch_on() {
  set(ParId::ChangeBootState, start_operating_system);
  if (!has_plant_) set(ParId::SimulationCommand, Action::SwitchOn);
  set(ParId::ControllerCommand, Action::SwitchOn);
  bench_.run_until([&] { return has(StatusBit::ControllerOn); }, 5000);
}

void BenchAxis::make_ready() {
  set(ParId::SoftwareEndMode, 1);
  set(ParId::LagErrorStopLimit, 1000);
  switch_on();
}

std::vector<DriveError> BenchAxis::take_errors(ParId record, ParId number, ParId info) {
  std::vector<DriveError> errors;
  for (;;) {
    std::uint32_t unused = 0;
    EXPECT_EQ(bench_.parameters.find(state(), record).read(state(), record, unused), ok);
    if (peek(number) == 0) return errors;
    errors.emplace_back(static_cast<ErrorCode>(peek(number)), saturate(peek(info)));
  }
}

std::vector<DriveError> BenchAxis::take_errors() {
  return take_errors(ParId::ErrorRecord, ParId::ErrorNumber, ParId::ErrorInfo);
}

std::vector<DriveError> BenchAxis::take_virtual_errors() {
  return take_errors(ParId::VirtualErrorRecord, ParId::VirtualErrorNumber, ParId::VirtualErrorInfo);
}

BenchServices::Allocation BenchServices::allocate(std::size_t size, MemoryUse use) {
  constexpr std::int32_t out_of_memory = 3004;
  allocations.push_back(size);
  if (refused_allocation == allocations.size() - 1) return {out_of_memory};
  return HeapServices::allocate(size, use);
}

BenchServices::ProcessVariable BenchServices::find_variable(const char* name) {
  const auto found = variables.find(name);
  if (found == variables.end()) return {};
  const host::Variable& variable = found->second;
  return {0,
          {static_cast<std::uint8_t*>(variable.address), variable.size},
          static_cast<std::uint32_t>(variable.element_count)};
}

DriveBench::DriveBench(const BenchOptions& options)
    : BenchAxis{*this},
      parameters{options.parameters ? *options.parameters : standard_parameters()},
      plants_{options.plants} {
  for (std::size_t index = 0; index < options.axes; ++index) add_axis(index);
  interface_ = {1, axis_configs_, interface_memory};
  config = {.task_class = 1,
            .cycle_us = options.cycle_us,
            .time_us = &time_us,
            .interfaces = {&interface_, 1},
            .axis_count = static_cast<std::uint16_t>(options.axes)};
  if (!options.start) return;
  EXPECT_EQ(start(), gdv::StartResult::Started);
  if (!plants_.empty()) run(encoder_settling_cycles);
}

void DriveBench::add_axis(std::size_t index) {
  BenchAxis& added = index == 0 ? *this : other_axes_.emplace_back(*this);
  added.index_ = index;
  added.has_plant_ = index < plants_.size();

  const std::string hardware = "Axis" + std::to_string(index + 1) + "_HW";
  axis_configs_.push_back({.node = static_cast<std::uint16_t>(index + 1),
                           .to_drive = &added.to_drive,
                           .from_drive = &added.from_drive,
                           .mailbox = &added.mailbox,
                           .data_to_drive = added.to_drive.user_data,
                           .data_from_drive = added.from_drive.user_data});
  set_text(axis_configs_.back().hardware_variable, hardware);
  if (!added.has_plant_) return;
  for (const host::Variable& variable : plants_[index]->connect(hardware)) {
    services.variables[variable.name] = variable;
  }
}

gdv::StartResult DriveBench::start() { return kernel.start(config); }

void DriveBench::run(int count) {
  for (; count > 0; --count) {
    time_us += config.cycle_us;
    if (before_cycle) before_cycle();
    for (host::Plant* plant : plants_) {
      plant->step(host::Duration{time_us}, host::Duration{config.cycle_us});
    }
    kernel.cycle();
    if (after_cycle) after_cycle();
  }
}

int DriveBench::run_until(const std::function<bool()>& condition, int limit) {
  int cycles = 0;
  for (; !condition(); ++cycles) {
    if (cycles == limit) {
      ADD_FAILURE() << "the condition did not come true within " << limit << " cycles";
      break;
    }
    run();
  }
  return cycles;
}

}  // namespace kvx10::test
