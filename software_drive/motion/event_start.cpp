/*
 * Writes a prepared start command when an event value leaves 0. `arm` runs when the mode is
 * written and puts `evmove_cyc_fct` into the cyclic list; that function compares the event with
 * its last value and calls `fire`, which writes the chosen command as a parameter.
 * `event_start_status` is shared with the generator: `show_started` sets it to 0 at a start, so
 * `fire` has to set it again to stay armed.
 */
#include "motion/event_start.hpp"

#include <utility>

#include "axis.hpp"

namespace kvx10::gdv {
namespace {

/// Both generators are told their command by the ParID that the axis has for it.
struct Command {
  ParId of_axis;
  ParId of_virtual_axis;
  bool takes_speed;
};

constexpr Command commands[] = {
    {ParId::StartAbsoluteMove, ParId::VirtualStartAbsoluteMove, false},
    {ParId::StartRelativeMove, ParId::VirtualStartRelativeMove, false},
    {ParId::StartPeriodicMove, ParId::VirtualStartPeriodicMove, false},
    {ParId::StartPositiveMove, ParId::VirtualStartPositiveMove, true},
    {ParId::StartNegativeMove, ParId::VirtualStartNegativeMove, true},
};

// `id` is the axis's own ParID for both generators; the virtual axis stores its counterpart. A
// ParID outside the table is refused and leaves the earlier choice in place.
DriveError choose_command(Generator& generator, ParId id) {
  for (const Command& command : commands) {
    if (command.of_axis != id) continue;
    generator.event_start.command = generator.is_virtual ? command.of_virtual_axis : id;
    generator.event_start.command_takes_speed = command.takes_speed;
    return {};
  }
  return ErrorCode::ParameterOutOfRange;
}

DriveError run_command(GdvAxis& axis, const EventStart& start) {
  if (start.command == ParId::None) return {};
  return write_parameter(axis, start.command_takes_speed
                                   ? make_write(start.command, start.speed.get())
                                   : make_write(start.command, start.position.get()));
}

void fire(GdvAxis& axis, Generator& generator) {
  EventStart& start = generator.event_start;
  if (const DriveError error = run_command(axis, start)) {
    errors_of(axis, generator).enter(error);
    // After an error the event start stays disarmed until the mode is written again.
    generator.event_start_status = 0;
    return;
  }
  // Like every start, this one has disarmed the event start.
  if (start.mode != EventStartMode::Once) generator.event_start_status = 1;
  // Set only in WhenIdle, where it blocks further events until the movement has ended; in Always
  // it stays false, so an event fires even while moving.
  start.fired = start.mode == EventStartMode::WhenIdle;
}

void evmove_cyc_fct(GdvAxis& axis, Generator& generator) {
  if (generator.event_start_status == 0) return;
  EventStart& start = generator.event_start;
  const std::int32_t event = start.event.get();
  // The last value is updated even if the event is then ignored, and only a change from 0 counts:
  // 0 to 5 fires, 5 to 7 does not.
  const bool began = std::exchange(start.last_event, event) == 0 && event != 0;
  if (began && (generator.movement_active.none() || !start.fired)) fire(axis, generator);
}

void arm(GdvAxis& axis, Generator& generator) {
  EventStart& start = generator.event_start;
  if (start.mode == EventStartMode::Off) {
    generator.event_start_status = 0;
    axis.cyclic.delete_cycsysfct(start.element);
    return;
  }
  generator.event_start_status = 1;
  start.fired = false;
  // An event that is already nonzero at arming must first return to 0.
  start.last_event = start.event.get();
  axis.cyclic.enter_cycsysfct<evmove_cyc_fct>(start.element, generator);
}

using Row = ParRow<Generator>;
constexpr auto start = &Generator::event_start;

constexpr Row rows[] = {
    Row::parameter<start, &EventStart::mode>({ParId::EventStartMode, ParId::VirtualEventStartMode})
        .write_only()
        .at_most<to_underlying(EventStartMode::Always)>()
        .then<arm>(),
    Row::input<start, &EventStart::event>(
        {ParId::EventStartEventSource, ParId::VirtualEventStartEventSource})
        .write_only(),
    Row::input<start, &EventStart::position>(
        {ParId::EventStartPositionSource, ParId::VirtualEventStartPositionSource})
        .write_only(),
    Row::input<start, &EventStart::speed>(
        {ParId::EventStartSpeedSource, ParId::VirtualEventStartSpeedSource})
        .write_only(),
    Row::command<choose_command>({ParId::EventStartCommand, ParId::VirtualEventStartCommand}),
    Row::reading<&Generator::event_start_status>(
        {ParId::EventStartStatus, ParId::VirtualEventStartStatus}),
};

}  // namespace

void add_event_start_parameters(ParameterTable& table) {
  table.add<&GdvAxis::generator>(rows, 0);
  table.add<&GdvAxis::virtual_axis>(rows, 1);
}

}  // namespace kvx10::gdv
