// Blocks that move an axis's INIT parameters: from the axis structure to the drive, all of them or
// one subject, and between the axis structure and an INIT parameter module.
//
// After an initialisation the library takes the new limits and basis-movement parameters over, so
// that `MC_ReadParameter` and the movement blocks see them. A load changes the axis structure only;
// the drive keeps its values until they are initialised. Why one of these failed stands in the
// axis's error records.
#pragma once

#include <kvx10/actions.hpp>
#include <kvx10/mc/instance.hpp>

/// Sends every parameter group of the axis structure to the drive. The axis must be disabled, a
/// virtual one at a standstill.
struct MC_QX_InitAxisPar_typ {
  kvx10::AxisRef Axis;

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  std::uint8_t State{}, ListKey{};
  kvx10::ErrorCode InternalErrorID{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_InitAxisPar_typ, 24, (ErrorID, 4), (StoredAxis, 8), (Execute, 16));

/// Sends one parameter group. What it needs of the axis depends on the group:
///
///   Limits                                    no movement
///   Global (all groups)                       controller off, no movement
///   DigitalInputs, Encoder                    a real axis, controller off, no movement
///   Controller, TriggerStop                   a real axis
///   Homing                                    a real axis that is not homing
///   BasisMove                                 nothing
///   StopConfiguration                         controller off, no movement
struct MC_QX_InitAxisSubjectPar_typ {
  kvx10::AxisRef Axis;
  kvx10::Subject Subject{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::Subject SubjectValue{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{}, ListKey{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_InitAxisSubjectPar_typ, 24, (ErrorID, 6), (StoredAxis, 8), (Execute, 18));

/// Saves the INIT parameters of the axis structure into an INIT parameter module, which it creates
/// or replaces; one that exists must be of the same kind of axis.
struct MC_QX_SaveAxisPar_typ {
  kvx10::AxisRef Axis;
  char DataObjectName[13]{};  ///< Of the module, at most 11 characters.

  kvx10::ErrorCode ErrorID{};
  std::uint32_t DataObjectIdent{};  ///< Of the module saved, while `Done` is true; else 0.

  // Internal
  kvx10::AxisRef StoredAxis;
  char DataObjectNameValue[13]{};
  std::uint8_t State{}, ListKey{};
  kvx10::ErrorCode InternalErrorID{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_SaveAxisPar_typ, 52, (ErrorID, 18), (DataObjectIdent, 20),
                    (StoredAxis, 24), (Execute, 46));

/// Loads an INIT parameter module into the INIT parameters of the axis structure.
struct MC_QX_LoadAxisPar_typ {
  kvx10::AxisRef Axis;
  char DataObjectName[13]{};  ///< Of the module, at most 11 characters.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  char DataObjectNameValue[13]{};
  std::uint8_t State{}, ListKey{};
  kvx10::ErrorCode InternalErrorID{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_LoadAxisPar_typ, 48, (ErrorID, 18), (StoredAxis, 20), (Execute, 42));

extern "C" {
KVX10_EXPORT void MC_QX_InitAxisPar(MC_QX_InitAxisPar_typ* fb);
KVX10_EXPORT void MC_QX_InitAxisSubjectPar(MC_QX_InitAxisSubjectPar_typ* fb);
KVX10_EXPORT void MC_QX_SaveAxisPar(MC_QX_SaveAxisPar_typ* fb);
KVX10_EXPORT void MC_QX_LoadAxisPar(MC_QX_LoadAxisPar_typ* fb);
}
