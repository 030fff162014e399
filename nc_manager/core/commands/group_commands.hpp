/// The commands that send the parameter groups of an axis structure, or load and save them.
#pragma once

#include "core/commands/internal_list.hpp"
#include "core/records/command.hpp"

namespace kvx10::nc {

struct NcObj;
struct ParameterGroup;

/// Sends one group, as a command or as a stage of one. Its `initialised` byte is the outcome.
[[nodiscard]] Progress send_group(NcObj& object, const ParameterGroup& group,
                                  OnRefusal on_refusal = OnRefusal::Stop);

[[nodiscard]] Progress cmd_init(NcObj& object);
[[nodiscard]] Progress cmd_contr_init_sw_on(NcObj& object);
[[nodiscard]] Progress cmd_global_init(NcObj& object);
[[nodiscard]] Progress cmd_global_save(NcObj& object);

/// Sends the model of a simulated drive, or reads it back.
[[nodiscard]] Progress cmd_simulation_init(NcObj& object);

}  // namespace kvx10::nc
