// Brings drive parameters into the cyclic data. A block calls one of these from one state, with the
// same arguments, until there is no obstacle:
//
//     const CycInitRecord request{kind.id, fb.CyclicKey, fb.ListKey};
//     const CycReadEntry torque{ParId::MotorTorque, sizeof(float), &fb.ReadPosition};
//     return CyclicReadInit(axis, request, {torque}).value_or(go_to(State::Reading));
//
// How far the work has come is kept with the cyclic-data lock, which the block holds meanwhile.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include <kvx10/mc/cyclic_data.hpp>

#include "frame/block/step.hpp"
#include "frame/cyclic/slots.hpp"
#include "frame/records/mc_obj.hpp"

namespace kvx10::mc {

struct CycInitRecord {
  FbId fb;
  std::uint8_t& cyclic_key;
  std::uint8_t& list_key;
  /// The block no longer wants to read: it goes `idle()` as soon as no list is under way.
  bool released = false;
  /// It has seen a new edge: it gets `restart()` unless the work has begun.
  bool restarted = false;
  /// The number of the command that it has announced: it is `aborted()` when another has followed,
  /// and fails in `ErrorStop`. For reading only.
  std::optional<std::uint8_t> command;
  bool movement = false;  ///< The list belongs to that command, so a stop cancels it.
  CyclicReadMode mode = CyclicReadMode::OneRecord;
  /// For the one ParID that an application names: the type of its variable, which is checked. The
  /// entry's size is then the parameter's own.
  std::optional<ParTypeWord> application_type;
  ErrorCode when_refused = ErrorCode::ParListTransferFailed;  ///< By the drive.
};

/// An entry whose ParID is `ParId::None` ends the entries.
struct CycReadEntry {
  ParId par_id;
  std::uint8_t size = 0;              ///< 1, 2 or 4 bytes.
  std::uint16_t* position = nullptr;  ///< Result: for `cyclic_value`.
  std::uint8_t* record = nullptr;     ///< Result.
  std::uint8_t* slot = nullptr;       ///< Result.
  void* destination = nullptr;        ///< A variable that is to get the value in every cycle.
};

struct CycWriteEntry {
  ParId par_id;
  std::uint8_t size = 0;         ///< 1, 2 or 4 bytes.
  std::uint8_t* slot = nullptr;  ///< Result: for `set_cyclic_value`.
  const void* source = nullptr;  ///< A variable that is to be sent in place of that value.
};

/// Ends when all values have arrived once; at once if others read them already.
[[nodiscard]] Obstacle CyclicReadInit(McObj& axis, const CycInitRecord& request,
                                      std::initializer_list<CycReadEntry> entries);

/// Ends when the drive takes all values.
[[nodiscard]] Obstacle CyclicWriteInit(McObj& axis, const CycInitRecord& request,
                                       std::initializer_list<CycWriteEntry> entries);

}  // namespace kvx10::mc
