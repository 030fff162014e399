/// The work that other tasks hand to the idle task. Nothing comes back through its FIFO: each
/// handler leaves its outcome in the records that the message names.
#pragma once

#include <variant>

#include <kvx10/error_record.hpp>
#include <kvx10/nc_services.hpp>
#include <kvx10/platform/status.hpp>

#include "network/startup/basis_init.hpp"
#include "network/startup/state.hpp"

namespace kvx10::nc {

struct NcList;
struct NcMod;
struct NcObj;

namespace idle {

struct BasisInit {
  BasisInitKind kind;
};
struct NetworkInit {
  NcMod* mod;
  InitStep first_step;
};
struct ReadBootState {
  NcMod* mod;
};
struct ReadHardwareInfo {};

/// Makes the text of `copy` and puts the result words into `request`; without a copy, of `request`.
struct MakeText {
  MessageBlock* request;
  MessageBlock* copy;
};

// For the normal command of an axis. They leave an error in `NcObj::idle_error`.
struct LoadInitParameters {
  NcObj* object;
};
struct SaveInitParameters {
  NcObj* object;
};
struct ReadSetupTable {
  NcObj* object;
};

/// The normal command of a module part.
struct DriveService {
  NcObj* part;
};
/// Empties `NcList::high_priority`.
struct HighPriorityCommands {};
/// A high-priority command that takes too long to stand in that queue.
struct Upload {
  NcObj* part;
};
struct ParameterTrace {
  NcObj* object;
};

struct SaveNetworkTrace {};
struct ResetNetworkTrace {};
struct CreateDataModule {
  DataModuleRequest* request;
  NcObj* object;  ///< That asked for it; may be null.
};
struct InstallTaskClassHook {
  TaskClassHookRequest* request;
  ErrorRecord* error;
};
struct SuspendObject {
  NcObj* object;
  bool suspended;
};

struct InitLink {};
struct LinkCommand {};
struct ReadSafetyLogbook {};

}  // namespace idle

using NcMessage =
    std::variant<idle::BasisInit, idle::NetworkInit, idle::ReadBootState, idle::ReadHardwareInfo,
                 idle::MakeText, idle::LoadInitParameters, idle::SaveInitParameters,
                 idle::ReadSetupTable, idle::DriveService, idle::HighPriorityCommands, idle::Upload,
                 idle::ParameterTrace, idle::SaveNetworkTrace, idle::ResetNetworkTrace,
                 idle::CreateDataModule, idle::InstallTaskClassHook, idle::SuspendObject,
                 idle::InitLink, idle::LinkCommand, idle::ReadSafetyLogbook>;

inline constexpr std::size_t idle_messages_per_module = 10;

/// Never waits. Returns the status of the platform's FIFO, which fails when that is full.
[[nodiscard]] platform::Status post(const NcList& list, const NcMessage& message);

}  // namespace kvx10::nc
