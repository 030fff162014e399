// The one engine of the shift blocks: a profile generator (MPGEN) on the slave's drive makes the
// shift, and its output runs into an additive input of the cam automat. The engine creates and
// links the generator, reads its status and output in every cycle, starts each shift with a new
// target, stops the generator when the block is disabled, and sets the shift back to 0 when the
// coupling ends (unless it is to be kept).
//
//   Idle ─> Link ─> AwaitList ─> Register ─> Supervise ─┬─> SendShift ─> AwaitList ─> Supervise
//                                                        ├─> CouplingEnded ─> AwaitList ─>
//                                                        AwaitIdle └─> StopGenerator ─> AwaitList
//                                                        ─> Idle
#pragma once

#include <kvx10/mc/gear.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {

/// What one shift block is: which shift it makes and where the generator's output goes.
struct ShiftVariant {
  FbId id;                    ///< Also the key of the generator that its blocks share.
  AxisPar link;               ///< The automat's additive input that the generator drives.
  ErrorCode locked;           ///< When another block makes this kind of shift.
  bool in_master_units;       ///< The shift is of the master position: in the master's units.
  bool shadows_limits;        ///< Its limits are those that the offset-zone block keeps shadows of.
  bool accepts_along_master;  ///< Modes 258 and 259.
};

inline constexpr ShiftVariant offset_shift{.id = FbId::Offset,
                                           .link = AxisPar::AutomatAdditiveSlave,
                                           .locked = ErrorCode::OffsetShiftInProgress,
                                           .in_master_units = false,
                                           .shadows_limits = true,
                                           .accepts_along_master = true};
inline constexpr ShiftVariant phase_shift{.id = FbId::QxPhasing,
                                          .link = AxisPar::AutomatAdditiveMaster,
                                          .locked = ErrorCode::PhaseShiftInProgress,
                                          .in_master_units = true,
                                          .shadows_limits = false,
                                          .accepts_along_master = false};

/// One call of `MC_QX_Offset` or `MC_QX_Phasing`.
void ShiftFunction(MC_QX_Offset_typ& fb, const ShiftVariant& variant);

}  // namespace kvx10::mc
