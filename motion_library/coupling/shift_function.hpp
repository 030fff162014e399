// The one engine of the shift blocks: a profile generator (MPGEN) on the slave's drive makes the
// shift, and its output runs into an additive input of the cam automat. The engine creates and
// links the generator, reads its status and output in every cycle, starts each shift with a new
// target, stops the generator when the block is disabled, and sets the shift back to 0 when the
// coupling ends (unless it is to be kept).
//
//   Idle ─> Link ─> AwaitList ─> Register ─> Supervise
//   Supervise ─┬─> SendShift ─> AwaitList ─> Supervise   (a first link or a new shift)
//              ├─> SendShift ─> AwaitList ─> VelocityRun ─> AwaitList ─> Supervise (Mode 4)
//              ├─> CouplingEnded ─> AwaitList ─> AwaitIdle ─> Supervise
//              └─> StopGenerator ─> AwaitList ─> Idle, or Failed after an error
#pragma once

#include <kvx10/mc/gear.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {

/// How a block writes the generator's limits (k7, k8, k9).
enum class LimitWrites : std::uint8_t {
  Always,
  Shadowed,     ///< Always, and kept in the shadows of the offset zone.
  WhenChanged,  ///< Only when they differ from those shadows.
};

/// What one shift block is: which shift it makes and where the generator's output goes.
struct ShiftVariant {
  FbId id;
  FbId generator_key;    ///< The generator is shared by all blocks that claim it in this name.
  FbId variable_key;     ///< The same for the variable that holds the target.
  AxisPar link;          ///< The automat's additive input that the generator drives.
  ErrorCode locked;      ///< When another block makes this kind of shift.
  bool in_master_units;  ///< The shift is of the master position: in the master's units.
  LimitWrites limits;
  bool accepts_along_master;  ///< Modes 258 and 259.
};

inline constexpr ShiftVariant offset_shift{.id = FbId::Offset,
                                           .generator_key = FbId::Offset,
                                           .variable_key = FbId::Offset,
                                           .link = AxisPar::AutomatAdditiveSlave,
                                           .locked = ErrorCode::OffsetShiftInProgress,
                                           .in_master_units = false,
                                           .limits = LimitWrites::Shadowed,
                                           .accepts_along_master = true};
inline constexpr ShiftVariant phase_shift{.id = FbId::QxPhasing,
                                          .generator_key = FbId::QxPhasing,
                                          .variable_key = FbId::QxPhasing,
                                          .link = AxisPar::AutomatAdditiveMaster,
                                          .locked = ErrorCode::PhaseShiftInProgress,
                                          .in_master_units = true,
                                          .limits = LimitWrites::Always,
                                          .accepts_along_master = false};
/// Its generator is the offset generator, in the zone mode.
inline constexpr ShiftVariant zone_shift{.id = FbId::OffsetZone,
                                         .generator_key = FbId::Offset,
                                         .variable_key = FbId::OffsetZone,
                                         .link = AxisPar::AutomatAdditiveSlave,
                                         .locked = ErrorCode::OffsetShiftInProgress,
                                         .in_master_units = false,
                                         .limits = LimitWrites::WhenChanged,
                                         .accepts_along_master = true};

/// One call of `MC_QX_Offset` or `MC_QX_Phasing`.
void ShiftFunction(MC_QX_Offset_typ& fb, const ShiftVariant& variant);
/// One call of `MC_QX_OffsetZone`.
void ShiftFunction(MC_QX_OffsetZone_typ& fb, const ShiftVariant& variant);

}  // namespace kvx10::mc
