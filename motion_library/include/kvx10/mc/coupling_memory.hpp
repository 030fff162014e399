// What a coupling block keeps between its calls for the library's coupling engine. Its instance
// holds one `CouplingRecord` among its internal members; an application only zeroes it.
#pragma once

#include <cstdint>

#include <kvx10/par_id.hpp>

namespace kvx10::mc {

/// How a list, a single access or any other accepted request stands.
enum class Transfer : std::uint8_t { Running, Done, Failed, Cancelled };

/// How a master's value reaches the slave's drive.
struct MasterLink {
  bool same_channel = false;  ///< Master and slave share a drive channel, so nothing travels.
  std::uint8_t send_index = 0;
  std::uint8_t receive_index = 0;
  ParId slave_par_id{};  ///< Where the slave's drive finds the value.
};

enum class HaltPhase : std::uint8_t { Send = 0, AwaitList = 1, AwaitStandstill = 2 };

/// How far a stop of the coupling has come. Set it to `{}` when the stop begins.
struct HaltProgress {
  HaltPhase phase{};
  Transfer list = Transfer::Running;  ///< How the stop list has ended.
};

/// The engine's memory in a block's instance. Zero at the block's start.
struct CouplingRecord {
  std::uint8_t command = 0;  ///< The block's command number, from the claim on.
  MasterLink link;
  ParId master_on_slave{};      ///< The automat's master parameter, from the transfer on.
  std::uint8_t fresh_from = 0;  ///< The frame count from which the status is the program's.
  bool awaits_fresh = false;    ///< The status still predates the last list.
  bool lock_in_flight = false;  ///< The list under way sets the online-change lock.
  bool lock_left_set = false;   ///< A failed list has left the lock set on the drive.
  HaltProgress halt;            ///< Of `Coupling::halt`.
};

}  // namespace kvx10::mc
