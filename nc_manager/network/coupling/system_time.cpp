#include "network/coupling/system_time.hpp"

#include <optional>

#include "core/platform/log.hpp"
#include "core/records/records.hpp"
#include "core/trace/net_trace.hpp"
#include "network/setup.hpp"

namespace kvx10::nc {
namespace {

std::optional<std::uint32_t> class_1_output_displacement_us(const PlatformFunctionSet& functions) {
  if (!functions.TcInfoGetCycleOutputReleaseDisplacement) {
    if (!functions.YRRegDirectGetLong) return std::nullopt;
    return functions.YRRegDirectGetLong(platform::class_1_output_displacement_key, 0);
  }
  std::array<char, 32> name{};
  if (!functions.TcNo2Name || !functions.TcGetHandle ||
      functions.TcNo2Name(1, name.data(), name.size()) == nullptr) {
    return std::nullopt;
  }
  const platform::TaskClassHandle handle = functions.TcGetHandle(name.data());
  if (handle == platform::TaskClassHandle::None) return std::nullopt;
  return functions.TcInfoGetCycleOutputReleaseDisplacement(handle);
}

bool bind_system_time(NcList& list) {
  const PlkFunctionTable& stack = list.net.powerlink.functions;
  platform::PlTaskClassInfo probe;
  if (stack.ask(PlIdent::None, probe) == platform::status::action_not_supported) return false;

  PlDataPoint point{};
  const platform::Status status =
      stack.plCECreate(system_time_point, &list.cycle_time_stamp_us, list.task_class, point);
  if (status != platform::status::ok && !list.simulation_target) {
    log_info(formatted("plCECreate(%s)=%u", system_time_point, status));
  }
  return status == platform::status::ok;
}

}  // namespace

void nwc_init_global_timing_conditions(NcList& list) {
  list.net.coupling.system_time_unavailable = !bind_system_time(list);
}

void nwc_init_tc1_output_synchron(NcList& list) {
  const std::uint32_t tick_us =
      list.functions.siosGetTickUsec ? list.functions.siosGetTickUsec() : 0;
  std::uint32_t cycle_us = 0;
  if (tick_us == 0 || platform::GetTaskclassCycleTime(1, cycle_us) != platform::status::ok) return;
  const auto displacement_us = class_1_output_displacement_us(list.functions);
  if (!displacement_us) return;

  const bool synchronous = tick_us >= cycle_us - *displacement_us;
  list.net.coupling.class_1_outputs_synchronous = synchronous;
  trace_global_info(list, TraceInfo::OutputDisplacement, *displacement_us);
  trace_global_info(list, TraceInfo::OutputSynchronous, synchronous);
}

}  // namespace kvx10::nc
