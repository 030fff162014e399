#include "services/trace/configuration.hpp"

#include <span>

#include "core/records/records.hpp"
#include "services/trace/trace_drives.hpp"

namespace kvx10::nc {
namespace {

constexpr std::uint8_t max_points_per_drive = 10;

/// What taking a drive reports, for the trigger and for a test data point.
struct TakeErrors {
  ErrorCode channel_absent;
  ErrorCode already_tracing;
  ErrorCode taken;
};

constexpr TakeErrors trigger_errors{ErrorCode::TraceTriggerObjectNotEnabled,
                                    ErrorCode::TraceTriggerAlreadyActive,
                                    ErrorCode::TraceTriggerCommandsDisabled};
constexpr TakeErrors point_errors{ErrorCode::TracePointObjectNotEnabled,
                                  ErrorCode::TracePointAlreadyActive,
                                  ErrorCode::TracePointCommandsDisabled};

TraceState& trace_status_of(NcObj& part) { return part.module_structure().trace.state; }

/// Takes a drive for the trace: its busy byte, and its trace status 20.
Result<> mutrc_allocate_trace_obj(NcObj& part, const TakeErrors& errors, std::uint32_t info) {
  if (!part.drive_channel().present) return error_of(errors.channel_absent, info);
  const TraceState status = trace_status_of(part);
  if (status != TraceState::Idle && status != TraceState::Finished) {
    return error_of(errors.already_tracing, info);
  }
  if (!sem_alloc(part.command.busy, part.list().locks)) return error_of(errors.taken, info);
  const CriticalSection section{part.list().locks.variables};
  part.command.state = NcCmdState::None;
  trace_status_of(part) = TraceState::Running;
  return {};
}

class ConfigurationCheck {
 public:
  ConfigurationCheck(NcList& list, ParTraceRecord& record, TakeDrives take)
      : list_{list}, record_{record}, run_{record.run}, take_{take == TakeDrives::Yes} {}

  Result<> run() {
    run_ = {};
    record_.poll_period = list_.pseudo_module.cycles_per_half_second();
    if (const auto trigger = check_trigger(); !trigger) return trigger;
    const auto& channels = record_.shared.configuration.Channel;
    for (std::uint32_t index = 0; index < channels.size(); ++index) {
      if (const auto point = check_point(index, channels[index]); !point) return point;
    }
    const bool has_points = run_.drive_count > 0 || run_.trigger_drive.channel_count > 0;
    return has_points ? Result<>{} : ErrorCode::TraceNoTestPoint;
  }

 private:
  Result<> check_trigger() {
    const ParTraceTrigger& trigger = record_.shared.configuration.Trigger;
    const bool in_use =
        trigger.NcObject && trigger.ParID != ParId::None && trigger.Event != TraceEvent::Off;
    if (!in_use) return {};
    NcObj* part = ptr_trace_obj_list_for_nc_object(list_, trigger.NcObject.get());
    if (part == nullptr) return ErrorCode::TraceTriggerObjectInvalid;
    if (take_) {
      if (const auto taken = mutrc_allocate_trace_obj(*part, trigger_errors, 0); !taken)
        return taken;
    }
    run_.trigger_drive.object = part;
    return {};
  }

  Result<> check_point(std::uint32_t index, const ParTraceChannel& point) {
    if (!point.NcObject) return {};
    NcObj* part = ptr_trace_obj_list_for_nc_object(list_, point.NcObject.get());
    if (part == nullptr) return error_of(ErrorCode::TracePointObjectInvalid, index);
    if (point.ParID == ParId::None) return {};

    TraceDriveEntry* drive = find_drive(part);
    if (drive == nullptr) {
      if (take_) {
        if (const auto taken = mutrc_allocate_trace_obj(*part, point_errors, index); !taken)
          return taken;
      }
      drive = &run_.drives[run_.drive_count++];
      drive->object = part;
    }
    return count_point(*drive, index);
  }

  TraceDriveEntry* find_drive(const NcObj* part) {
    for (TraceDriveEntry& drive : trace_drives(run_)) {
      if (drive.object.get() == part) return &drive;
    }
    return nullptr;
  }

  static Result<> count_point(TraceDriveEntry& drive, std::uint32_t index) {
    if (drive.channel_count == max_points_per_drive) {
      return error_of(ErrorCode::TraceTooManyTestPoints, max_points_per_drive);
    }
    if (drive.channel_count++ == 0) drive.first_channel = static_cast<std::uint8_t>(index);
    return {};
  }

  NcList& list_;
  ParTraceRecord& record_;
  TraceRun& run_;
  bool take_;
};

}  // namespace

NcObj* find_configured_object(NcList& list, const void* structure) {
  if (structure == nullptr) return nullptr;
  for (NcMod& mod : list.modules) {
    for (NcObj& object : mod.objects) {
      if (object.structure == structure) return object.is_attached() ? &object : nullptr;
    }
  }
  return nullptr;
}

std::string_view object_name(const NcObj& object) {
  // An axis structure and the header of every other structure begin alike.
  const ObjectIdentity& identity =
      object.is_axis() ? object.axis().identity
                       : static_cast<const ObjectHeader*>(object.structure)->identity;
  return text_of(identity.name);
}

NcObj* ptr_trace_obj_list_for_nc_object(NcList& list, const void* structure) {
  NcObj* object = find_configured_object(list, structure);
  return object != nullptr ? object->drive_channel().module_part : nullptr;
}

Result<> rzt_cmd_mutrc_init_ncman_config(NcList& list, ParTraceRecord& record, TakeDrives take) {
  return ConfigurationCheck{list, record, take}.run();
}

bool is_taken(const TraceDriveEntry& drive) {
  const NcObj* part = own(drive.object.get());
  return part != nullptr && part->command.busy;
}

void free_trace_object(NcList& list, TraceDriveEntry& drive) {
  NcObj* part = own(drive.object.get());
  if (part == nullptr) return;
  const CriticalSection section{list.locks.variables};
  trace_status_of(*part) = TraceState::Idle;
  if (!part->command.reset_requested) part->command.busy = false;
}

}  // namespace kvx10::nc
