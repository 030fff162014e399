/// Writes the network trace. Any task may call these functions, also before the critical sections
/// exist; while the trace is off they do nothing.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/bytes.hpp>
#include <kvx10/drive_frames.hpp>
#include <kvx10/error_record.hpp>
#include <kvx10/nc_services.hpp>
#include <kvx10/net_trace_record.hpp>

#include "core/trace/trace_ring.hpp"

namespace kvx10::nc {

struct NcList;
struct NcMod;
struct NcObj;

/// An information record for an object of this type is not written.
inline constexpr NcObjectType untraced_object{0xFF};

/// The first data word of a record.
struct TraceCode {
  constexpr TraceCode(TraceInfo info) : word{static_cast<std::uint16_t>(info)} {}
  constexpr TraceCode(ParId par_id) : word{static_cast<std::uint16_t>(par_id)} {}

  std::uint16_t word;
};

/// The three data words behind the code.
using TraceWords = std::array<std::uint16_t, 3>;

/// The last four bytes of a record.
struct TraceTag {
  NcObjectType type = NcObjectType::None;
  unsigned channel = 0;
  std::array<std::uint8_t, 2> frame{};  ///< Code and counter of a request or an answer.
};

/// Phase 0, once the modules have their interface and node: allocates and lays out the buffer, and
/// starts the trace if the configuration says so. False when there is no memory.
[[nodiscard]] bool init_net_trace(NcList& list);

/// Sets the index at which writing goes on after a wrap, and notes it in the trace.
void set_net_trace_start_index(NcList& list, std::uint32_t index);

/// One record: `code`, then up to 6 bytes of `value`.
void wr_net_trace(NcMod& mod, TraceId id, TraceCode code, Bytes value, TraceTag tag = {});

void write_info_net_trace(NcMod& mod, NcObjectType type, unsigned channel, TraceCode code,
                          TraceWords words);
void write_info_net_trace(NcObj& object, TraceCode code, TraceWords words);

void write_info_net_trace_pardat1B(NcMod& mod, TraceScope scope, NcObjectType type,
                                   unsigned channel, TraceCode code, std::uint8_t value);
void write_info_net_trace_pardat4B(NcMod& mod, TraceScope scope, NcObjectType type,
                                   unsigned channel, TraceCode code, std::uint32_t value);
void write_info_net_trace_pardat6B(NcMod& mod, TraceScope scope, NcObjectType type,
                                   unsigned channel, TraceCode code, Bytes value);

/// The short forms, for a record about a whole drive and about the whole manager.
void trace_module_info(NcMod& mod, TraceCode code, std::uint32_t value);
void trace_global_info(NcList& list, TraceCode code, std::uint32_t value);

void write_status4B_net_trace(NcMod& mod, NcObjectType type, unsigned channel, TraceCode code,
                              std::uint32_t value);

/// Without a module the record is `TraceScope::Global`, with one `TraceScope::Interface`.
void write_global_info_net_trace(NcList& list, NcMod* mod, TraceCode code, TraceWords words = {});

/// Traces an error record of any number under the drive's code for errors.
void write_error_net_trace(NcMod& mod, const ErrorRecord& record, NcObjectType type,
                           unsigned channel);

/// Traces a manager error and sends it to the drive; any other record is ignored.
void write_ncman_err_net_trace(NcMod& mod, const ErrorRecord& record, NcObjectType type,
                               unsigned channel);
void write_global_ncman_err_net_trace(NcList& list, const ErrorRecord& record);

/// Traces what stands in the channel's cyclic request and response slots.
void write_last_requ_resp_net_trace(NcMod& mod, RequestKind kind, NcObjectType type,
                                    unsigned channel);

// The entries that `ncalloc` hands out. The first has no argument that leads to the manager.
void NetTraceInfo_pardat6B(const void* handle, TraceScope scope, NcObjectType type,
                           std::uint8_t channel, std::uint16_t code, const std::uint8_t* six_bytes);
void NetTraceInfo_MC_FB(kvx10::NcList* list, const void* handle, TraceScope scope,
                        std::uint16_t event, std::uint16_t word_1, std::uint16_t word_2,
                        std::uint16_t word_3);

}  // namespace kvx10::nc
