// Connects the status trace to its axis: the parameters, the command and the cycle.

#include <cstdint>

#include <kvx10/ptr32.hpp>
#include <kvx10/traces.hpp>

#include "axis.hpp"
#include "trace/status_trace.hpp"

namespace kvx10::gdv {
namespace {

/// In the header, channels that are given by their address count on from this ParID.
constexpr std::uint32_t first_address_channel_id = 0xFFDC;

// Collects what step and stop need from the axis. The network's two signals are single bits of the
// exchange's request code and are read anew on each call.
TraceCycle cycle_of(const GdvAxis& axis) {
  const std::uint32_t code = axis.exchange.request_code;
  return {axis.kernel.time_us, axis.cycle.us, (code & CycParSlot::trace_start_bit) != 0,
          (code & CycParSlot::trace_trigger_bit) != 0};
}

DriveError check_idle(const StatusTrace& trace) {
  return trace.idle() ? DriveError{} : ErrorCode::TraceSetupWhileRecording;
}

// Stop comes first because it has to be accepted while the trace runs. A start needs an idle
// trace, which exec_cmd_start relies on, so a second start is refused and the running recording
// goes on.
DriveError trac_wr_cmd(const GdvAxis& axis, StatusTrace& trace, TraceCommand command) {
  if (command == TraceCommand::Stop) {
    trace.stop(cycle_of(axis));
    return {};
  }
  if (!trace.idle()) return ErrorCode::TraceStartWhileRecording;
  trace.exec_cmd_start(command);
  return {};
}

// Refused until the trace is idle, since step may still be writing to the ring that the samples
// come from.
DriveError trac_rd_data(const StatusTrace& trace, Upload& upload) {
  if (!trace.idle()) return ErrorCode::TraceUploadWhileRecording;
  trace.upload(upload);
  return {};
}

// Sources

template <class Record>
bool holds_word(std::span<const Record> records, std::uintptr_t address) {
  // The subtraction is unsigned, so an address below the records wraps to a huge offset and one
  // comparison covers both ends. With records at 0x1000, address 0x0FFC is refused for its offset,
  // and 0x1006 because 6 is no multiple of four.
  const std::uintptr_t offset = address - reinterpret_cast<std::uintptr_t>(records.data());
  return offset < records.size_bytes() && offset % sizeof(std::uint32_t) == 0;
}

/// Null unless the word is the address of a variable of this drive.
const void* own_variable(const KernelState& kernel, std::uint32_t word) {
  const void* variable = Ptr32<const void>::from_word(word).get();
  const auto address = reinterpret_cast<std::uintptr_t>(variable);
  bool own = holds_word(std::span{&kernel, 1}, address);
  for (const GdvIfRec& interface : kernel.interfaces) {
    // An interface without axes gives an empty span, which holds no address.
    own = own || holds_word<GdvAxis>({interface.axes, interface.axis_count}, address);
  }
  return own ? variable : nullptr;
}

// Binds a local source first, so that an error leaves the selected channel as it was. ParId::None
// is stored with ParType::None, whatever type the binding gave.
DriveError trac_wr_test_parid(GdvAxis& axis, StatusTrace& trace, ParId id) {
  AnySource source;
  if (auto error = source.bind(axis, id)) return error;
  trace.set_channel(trace.channel_index, source.word, id,
                    id == ParId::None ? ParType::None : source.type);
  return {};
}

DriveError trac_wr_test_addr(GdvAxis& axis, StatusTrace& trace, std::uint32_t address) {
  if (address == 0) return trac_wr_test_parid(axis, trace, ParId::None);
  const void* variable = own_variable(axis.kernel, address);
  if (!variable) return ErrorCode::ParameterOutOfRange;
  // Without a ParID of its own, the channel gets a number made from its index: channel 3 becomes
  // 0xFFDF. Its type is the one last written to address_type, which therefore has to be set before
  // the address.
  trace.set_channel(trace.channel_index, WordPointer{variable},
                    static_cast<ParId>(first_address_channel_id + trace.channel_index),
                    static_cast<ParType>(trace.address_type));
  return {};
}

DriveError trac_wr_trigger_parid(GdvAxis& axis, StatusTrace& trace, ParId id) {
  if (auto error = trace.trigger.source.bind(axis, id)) return error;
  // A refused ParID has returned by now, so has_source and the status change only after a
  // successful binding.
  trace.trigger.has_source = id != ParId::None;
  trace.status = {};
  return {};
}

DriveError trac_wr_trigger_addr(GdvAxis& axis, StatusTrace& trace, std::uint32_t address) {
  if (address == 0) return trac_wr_trigger_parid(axis, trace, ParId::None);
  const void* variable = own_variable(axis.kernel, address);
  if (!variable) return ErrorCode::ParameterOutOfRange;
  // The trigger reads a word as unsigned, real or signed, so a type other than UI4 and R4 is taken
  // as I4.
  const auto type = static_cast<ParType>(trace.address_type);
  trace.trigger.source = {.word = WordPointer{variable},
                          .type = is_one_of(type, ParType::UI4, ParType::R4) ? type : ParType::I4};
  trace.trigger.has_source = true;
  return {};
}

// Settings

/// An unknown event leaves the trace without one.
DriveError trac_wr_trigger_event(StatusTrace& trace, TraceEvent event) {
  using enum TraceEvent;
  const bool known = is_one_of(event, Off, InWindow, EnteringWindow, OutOfWindow, LeavingWindow,
                               AboveWindow, EnteringAbove, BelowWindow, EnteringBelow);
  // Stored even when the answer is an error: an unknown number replaces the earlier event with
  // Off.
  trace.trigger.event = to_underlying(known ? event : Off);
  trace.status = {};
  return known ? DriveError{} : ErrorCode::ParameterOutOfRange;
}

void trac_wr_t_sampling(const GdvAxis& axis, StatusTrace& trace, float time) {
  trace.set_sampling_time(time, axis.cycle);
}

// Written so that a value that is no number is refused too.
DriveError check_window(float window) {
  // Zero is allowed and shrinks the window to the threshold itself. A negative value would swap
  // the limits: threshold 5 and window -1 give 6 as lower and 4 as upper, with no value inside.
  return window >= 0.0f ? DriveError{} : ErrorCode::ParameterOutOfRange;
}

DriveError check_time(float time) {
  return time > epsilon ? DriveError{} : ErrorCode::ParameterOutOfRange;
}

DriveError trac_wr_max_datlen() { return ErrorCode::ParameterReadOnly; }

using Row = ParRow<StatusTrace>;
constexpr auto trigger = &StatusTrace::trigger;

constexpr Row setup(Row row) { return row.guard<check_idle>(); }

// Status, command and upload go without the idle guard of setup: status and stop are needed while
// the trace runs, and the other two functions check for idle themselves, with their own error
// codes. The channel index ends at 9, the last of the ten channels, and is written before a source
// or address, which goes to the channel it selects.
constexpr Row rows[] = {
    Row::reading<&StatusTrace::state>(ParId::TraceStatus),
    Row::command<trac_wr_cmd>(ParId::TraceCommand)
        .one_of<TraceCommand::Start, TraceCommand::Stop, TraceCommand::StartWithNetwork,
                TraceCommand::StartAndTriggerWithNetwork>(),
    Row::data_block(ParId::TraceData).upload<trac_rd_data>(),
    setup(Row::constant<StatusTrace::ring_bytes>(ParId::TraceMaxLength))
        .writer<trac_wr_max_datlen>(),

    setup(Row::parameter<trigger, &TraceTrigger::source, &AnySource::par_id>(
              ParId::TraceTriggerSource))
        .writer<trac_wr_trigger_parid>(),
    setup(Row::command<trac_wr_trigger_addr>(ParId::TraceTriggerAddress)),
    setup(Row::parameter<trigger, &TraceTrigger::event>(ParId::TraceTriggerEvent))
        .writer<trac_wr_trigger_event>(),
    setup(Row::parameter<trigger, &TraceTrigger::threshold>(ParId::TraceTriggerThreshold)),
    setup(Row::parameter<trigger, &TraceTrigger::window>(ParId::TraceTriggerWindow))
        .check<check_window>(),

    setup(Row::parameter<&StatusTrace::channel_index>(ParId::TraceChannelIndex))
        .at_most<max_trace_channels - 1>(),
    setup(Row::command<trac_wr_test_parid>(ParId::TraceChannelSource)),
    setup(Row::command<trac_wr_test_addr>(ParId::TraceChannelAddress)),
    setup(Row::parameter<&StatusTrace::address_type>(ParId::TraceDataType))
        .at_most<to_underlying(ParType::R4)>(),

    setup(Row::parameter<&StatusTrace::recording_time>(ParId::TraceRecordingTime))
        .check<check_time>(),
    setup(Row::parameter<&StatusTrace::requested_sampling_time>(ParId::TraceSamplingTime))
        .check<check_time>()
        .then<trac_wr_t_sampling>(),
    setup(Row::parameter<&StatusTrace::delay_time>(ParId::TraceDelayTime)),
};

}  // namespace

void init_trac_first(GdvAxis& axis) {
  // One sample per drive cycle, until another sampling time is written.
  axis.trace.set_sampling_time(axis.cycle.seconds, axis.cycle);
}

void status_trace_cycle(GdvAxis& axis) {
  if (!axis.trace.idle()) axis.trace.step(cycle_of(axis));
}

void add_trace_parameters(ParameterTable& table) { table.add<&GdvAxis::trace>(rows); }

}  // namespace kvx10::gdv
