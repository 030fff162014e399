/// The basis initialisation, which brings all drives up together, step by step.
#pragma once

#include <cstdint>

namespace kvx10::nc {

struct NcList;
struct NcMod;

/// The numbers are those of the global states that request the run.
enum class BasisInitKind : std::uint8_t {
  MissingDrives = 8,  ///< A repeat that leaves running drives alone.
  AllDrives = 9,      ///< A repeat for every drive.
  FirstStart = 10,    ///< Also binds the interfaces.
};

/// NC task, before a repeat: takes the module out of normal operation. True means "call again".
[[nodiscard]] bool BasisInitPrologue(NcMod& mod, BasisInitKind kind);

/// Idle task. Every failure ends up in the init error of the modules concerned.
void BasisInitExecute(NcList& list, BasisInitKind kind);

/// Idle task: hands the modules back to the NC task.
void BasisInitEpilogue(NcList& list, BasisInitKind kind);

/// Any task: the drive takes no further part in the running, or else the next, basis
/// initialisation, which leaves it in phase 0. False when that had been asked for already.
bool withdraw_from_basis_init(NcMod& mod);

}  // namespace kvx10::nc
