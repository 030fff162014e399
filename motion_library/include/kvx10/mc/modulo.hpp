// The block that gives an axis its period and its units.
#pragma once

#include <kvx10/mc/instance.hpp>

/// Sets the period and the units factor, in place of those from the deployment. The axis must be
/// disabled or at a standstill. A period switches the software end positions off, and the axis then
/// moves without having been homed.
struct MC_QX_InitModPos_typ {
  kvx10::AxisRef Axis;
  std::int32_t Period{};   ///< [drive units]; 0 for none. A negative one is refused.
  std::uint32_t Factor{};  ///< [drive units per axis unit]; 0 is taken as 1.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  std::int32_t PeriodValue{};
  std::uint32_t FactorValue{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{}, ListKey{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_InitModPos_typ, 40, (ErrorID, 12), (StoredAxis, 16), (Execute, 32));

extern "C" KVX10_EXPORT void MC_QX_InitModPos(MC_QX_InitModPos_typ* fb);
