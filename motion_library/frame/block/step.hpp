// What a state of a block answers: where the block goes from here, and what it shows meanwhile.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include <kvx10/error_code.hpp>
#include <kvx10/fb_id.hpp>

namespace kvx10::mc {

/// The number of any block's `enum class State`.
struct StateNumber {
  constexpr StateNumber() = default;
  template <class State>
    requires std::is_enum_v<State>
  constexpr StateNumber(State state) : value{static_cast<std::uint16_t>(state)} {}

  std::uint16_t value = 0;
};

/// The states that every block has. `None` is a number that no block uses.
enum class CommonState : std::uint16_t { Idle = 0, Failed = 255, None = 0xFFFF };

/// Made by the functions below.
struct [[nodiscard]] Step {
  enum class Kind : std::uint8_t { Stay, GoTo, NextCall, Rest, Idle, Done, Aborted, Failed };

  Kind kind = Kind::Stay;
  bool has_event = false;
  StateNumber state = CommonState::None;  ///< Where to go; `None` keeps the state.
  ErrorCode error{};
  FbId by{};  ///< Of an abort: who has taken the axis; else the axis's owner, when not its present.

  /// Also writes the block's start event into the network trace.
  constexpr Step traced() const { return with_event(true); }
  /// For an error or an abort that is to stay out of the trace and the axis's error records.
  constexpr Step untraced() const { return with_event(false); }
  /// For an error or an abort whose trace names `owner` as the axis's owner: one that the block
  /// gives back in the same pass.
  constexpr Step owned_by(FbId owner) const {
    Step step = *this;
    step.by = owner;
    return step;
  }

  [[nodiscard]] constexpr bool is_waiting() const { return kind == Kind::Stay; }
  [[nodiscard]] constexpr bool is_idle() const { return kind == Kind::Idle; }
  [[nodiscard]] constexpr bool is_abort() const { return kind == Kind::Aborted; }
  [[nodiscard]] constexpr bool is_failure() const { return kind == Kind::Failed; }
  [[nodiscard]] constexpr bool is_busy() const { return kind <= Kind::NextCall; }
  [[nodiscard]] constexpr bool is_end() const { return kind >= Kind::Done; }

 private:
  constexpr Step with_event(bool event) const {
    Step step = *this;
    step.has_event = event;
    return step;
  }
};

// The block is busy.

/// Keeps the state: what it waits for has not happened yet.
constexpr Step stay() { return {}; }
/// Keeps the state: something that it needs is taken, or the NC manager has refused.
constexpr Step retry() { return stay(); }
/// Goes on in `state` in the same call, if the block has a pass left.
constexpr Step go_to(StateNumber state) { return {.kind = Step::Kind::GoTo, .state = state}; }
/// Goes on in `state` in the next call, as after a request to the NC manager.
constexpr Step next_call(StateNumber state) {
  return {.kind = Step::Kind::NextCall, .state = state};
}
/// Gives back the locks and starts afresh with the current inputs.
constexpr Step restart() { return go_to(CommonState::Idle); }

// The block is not busy.

/// Keeps the state, or enters one that the block holds by itself.
constexpr Step rest(StateNumber state = CommonState::None) {
  return {.kind = Step::Kind::Rest, .state = state};
}

// The block ends and gives back its locks.

/// With nothing to show.
constexpr Step idle() { return {.kind = Step::Kind::Idle, .state = CommonState::Idle}; }
/// With `Done`.
constexpr Step done() { return {.kind = Step::Kind::Done}; }
/// With `CommandAborted`. The trace names `by`, or else the owner of the axis.
constexpr Step aborted(FbId by = FbId::None) {
  return {.kind = Step::Kind::Aborted, .has_event = true, .by = by};
}
/// With `Error`.
constexpr Step fail(ErrorCode error) {
  return {
      .kind = Step::Kind::Failed, .has_event = true, .state = CommonState::Failed, .error = error};
}

/// The answer of a check or of a job that the frame does for a block: nothing when the block may go
/// on, else the step to take in place of that. A block that has something to undo first looks at
/// the step instead of returning it.
///
///     if (const auto obstacle = initDone(axis)) return *obstacle;
using Obstacle = std::optional<Step>;

/// An obstacle unless `error` is `ErrorCode::None`.
constexpr Obstacle fail_on(ErrorCode error) {
  return error != ErrorCode::None ? Obstacle{fail(error)} : std::nullopt;
}

}  // namespace kvx10::mc
