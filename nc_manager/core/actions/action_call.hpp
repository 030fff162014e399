/// An NC action on its way through the dispatcher, and the rows of the tables that serve it.
#pragma once

#include <cstdint>
#include <span>

#include "core/commands/queues.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {

/// What an entry knows of its caller.
enum class Origin : std::uint16_t {
  Framework = 0x0010,           ///< May use the axes that a motion framework has not taken.
  OutsideTaskClasses = 0x1000,  ///< Its commands never start at once.
  CncSetup = 0x2000,            ///< Its setups and data blocks lie in the axis's `setup_owner`.
  InNcTaskClass = 0x4000,
};

struct ActionCall {
  NcObj& object;
  NcAction action;
  Flags<Origin> origin;

  /// The task class in which the caller is taken to run.
  std::uint8_t serving_task_class() const;

  StartTime start_time() const {
    return serving_task_class() == object.list().task_class ? StartTime::AtOnce
                                                            : StartTime::NextCycle;
  }

  /// The structure whose setup area and data-block part the action is about.
  KVX10AXIS_typ& subject_structure() const;
};

/// What a handler makes of an action.
class Verdict {
 public:
  /// The action has been answered, and nothing is left to do.
  constexpr Verdict(NcStatus status) : status_{status} {}
  /// The action has been accepted, and becomes this command.
  constexpr Verdict(NcCmdState command, std::uint16_t parameter = 0)
      : command_{command}, parameter_{parameter} {}

  /// The action counts as accepted, and its command reports an error.
  static constexpr Verdict reporting(NcCmdState command, ErrorCode error) {
    return {command, to_underlying(error)};
  }

  constexpr NcStatus status() const { return status_; }
  constexpr NcCmdState command() const { return command_; }
  constexpr std::uint16_t parameter() const { return parameter_; }

 private:
  NcStatus status_ = NcStatus::Ok;
  NcCmdState command_ = NcCmdState::None;
  std::uint16_t parameter_ = 0;
};

/// The kinds of object that a row is for.
enum class For : std::uint8_t { Any, Axes, RealAxis, NetworkTrace };

struct ActionRow {
  NcAction action;
  Verdict (*handler)(const ActionCall&);
  For objects = For::Any;
  NcStatus for_others = NcStatus::InvalidSubject;  ///< The answer of any other object.

  Verdict serve(const ActionCall& call) const;
};

using ActionTable = std::span<const ActionRow>;

[[nodiscard]] const ActionRow* find_row(ActionTable table, NcAction action);

/// Serves the call by the row for `key`; without one, says whether the subject is known at all.
[[nodiscard]] Verdict serve(ActionTable table, NcAction key, const ActionCall& call);

/// The handler of an action that only needs its command queued.
template <NcCmdState state>
Verdict run_command(const ActionCall&) {
  return state;
}

}  // namespace kvx10::nc
