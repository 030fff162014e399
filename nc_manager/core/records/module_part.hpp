/// What the manager keeps of the module part of a drive channel, whose commands (transfers and the
/// drive's own trace) the idle task carries out.
#pragma once

#include <cstdint>

#include <kvx10/error_record.hpp>
#include <kvx10/flags.hpp>
#include <kvx10/module_structure.hpp>

#include "core/records/axis_extension.hpp"
#include "core/records/command.hpp"

namespace kvx10::nc {

struct NcObj;

struct ModulePart {
  /// What is left of a command when the idle task is through with it.
  struct Outcome {
    ErrorRecord error;
    NcObj* requester = nullptr;  ///< Gets the error. Also the axis that a transfer is for.
  };

  /// Commands that wait for their turn. Their set lies in the channel, which the NC task tests in
  /// every cycle.
  enum class Waiting : std::uint8_t {
    TraceStatus = 0x01,  ///< Read it periodically.
    TraceData = 0x02,    ///< Fill the current buffer once it is free.
    AxisTransfer = 0x04,
    VirtualAxisTransfer = 0x08,
    SetupSave = 0x10,
  };

  Outcome normal;
  Outcome high_priority;
  TransferRecord* transfer = nullptr;  ///< Of the high-priority command.

  std::uint32_t status_countdown = 0;
  TraceUpload upload;
  std::uint32_t upload_remaining = 0;
  std::uint8_t upload_buffer = 0;  ///< The one being filled.
};

}  // namespace kvx10::nc
