/// Stores the network trace and application data. For the idle task and the diagnostics service.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/nc_services.hpp>
#include <kvx10/traces.hpp>

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct NcList;

enum class TraceDataType : std::uint16_t { Network = 1, Parameters = 2 };

/// The start of a recording, little-endian. The buffer of the network trace follows as it is; a
/// parameter trace has the names of its blocks first.
struct TraceDataHeader {
  std::array<char, 16> mark{"MTrcBinDat01"};
  std::uint16_t software_word = nc_software_id << 8;
  std::uint16_t length = 48;
  std::uint16_t manager_version = 0;
  TraceDataType type{};
  std::uint32_t blocks = 1;  ///< Of drives, in a parameter trace.
  std::array<std::uint8_t, 20> reserved{};
};
KVX10_ASSERT_SIZE(TraceDataHeader, 48);

/// Idle message 13. Success sets the request's id and `done`; an error is left to the caller.
Result<> rzt_cmd_create_datmo(NcList& list, DataModuleRequest* request);

/// Idle message 12; the same holds.
Result<> rzt_cmd_save_network_trace(NcList& list, TraceStorage& request);

/// Idle message 14.
void rzt_cmd_reset_network_trace(NcList& list);

}  // namespace kvx10::nc
