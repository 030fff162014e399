/// The groups in which the drive parameters of an axis structure are sent.
#pragma once

#include <array>
#include <span>

#include <kvx10/par_id.hpp>

#include "core/records/records.hpp"

namespace kvx10::nc {

struct ParameterGroup {
  ParGroup bit;
  Subject subject;   ///< Of the action that sends it.
  NcCmdState state;  ///< Of the command that does so.
  Bool8& (*initialised)(KVX10AXIS_typ&);
  /// Append the group's values. A virtual axis has nothing to send for some groups.
  void (*add_for_axis)(InternalParList&, const NcObj&);
  void (*add_for_virtual_axis)(InternalParList&, const NcObj&);

  bool is_needed_by(const NcObj& object) const {
    return object.is_real_axis() || add_for_virtual_axis != nullptr;
  }
};

/// In the order of a global INIT.
[[nodiscard]] std::span<const ParameterGroup> parameter_groups();

/// The key must be that of a group.
[[nodiscard]] const ParameterGroup& parameter_group(Subject subject);
[[nodiscard]] const ParameterGroup& parameter_group(NcCmdState state);

/// The group has reached the drive. With the last one, the axis is initialised.
void mark_group_done(NcObj& object, const ParameterGroup& group);

void mark_group_not_done(NcObj& object, const ParameterGroup& group);

struct CurrentFilterParIds {
  ParId type;
  std::array<ParId, 5> coefficients;
  std::array<ParId, 2> settings;
};

/// `filter` is 0 to 2.
constexpr CurrentFilterParIds current_filter_par_ids(unsigned filter) {
  // The ParIDs of the three filters follow each other.
  const auto of = [filter](ParId first) {
    return static_cast<ParId>(to_underlying(first) + filter);
  };
  using enum ParId;
  return {of(CurrentFilter1Type),
          {of(CurrentFilter1Coefficient1), of(CurrentFilter1Coefficient2),
           of(CurrentFilter1Coefficient3), of(CurrentFilter1Coefficient4),
           of(CurrentFilter1Coefficient5)},
          {of(CurrentFilter1C0Source), of(CurrentFilter1C1Source)}};
}

}  // namespace kvx10::nc
