/// The actions that move a data block or a parameter table. They leave the axis free, as the module
/// part of its channel carries them out.
#pragma once

#include "core/actions/action_call.hpp"

namespace kvx10::nc {

constexpr bool is_transfer_subject(Subject subject) {
  using enum Subject;
  return is_one_of(subject, DataBlock, CamProfile, AxisParameterTable, ParameterSequence,
                   ParameterTable);
}

[[nodiscard]] Verdict serve_transfer_action(const ActionCall& call);

}  // namespace kvx10::nc
