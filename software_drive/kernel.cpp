/*
 * Brings the drive kernel up and runs its cycle. Kernel::start builds everything in memory
 * obtained from the services: first the state, then the interface records, the pool sized from
 * them, and last the axes, each constructed in place and bound to its hardware. Kernel::cycle
 * takes the time once, runs each axis and measures its own duration. Both work on the state behind
 * `state_`, so cycle, axis and publish need an earlier start. Records keep pointers into the
 * configuration, which must outlive them.
 */
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <string>

#include <kvx10/gdv/kernel.hpp>

#include "axis.hpp"

namespace kvx10::gdv {
namespace {

constexpr std::size_t pool_base_size = 25600;
constexpr std::size_t pool_size_per_axis = 5120;

/// Room for `count` records, which are yet to be constructed. The platform aligns its memory for
/// any scalar; a record that asks for more, such as an axis that begins on a cache line, gets the
/// room to be moved up to its alignment.
template <class Record>
Record* gdv_alloc_glob_memory(KernelServices& services, std::size_t count) {
  constexpr std::size_t padding =
      alignof(Record) > alignof(std::max_align_t) ? alignof(Record) - 1 : 0;
  // An empty configuration still asks for one record, so a null result means failure and not
  // "nothing to create".
  const std::size_t records_size = std::max<std::size_t>(count, 1) * sizeof(Record);
  std::size_t size = records_size + padding;
  const auto allocation = services.allocate(size, KernelServices::MemoryUse::Records);
  if (!allocation.memory) {
    services.log("Error RtkAllocateMemory", static_cast<std::uint32_t>(allocation.status));
    return nullptr;
  }
  void* memory = allocation.memory;
  // With an alignment of 64 the padding is 63 bytes, enough to move up from any address. The
  // result may therefore differ from the address the platform returned.
  return static_cast<Record*>(std::align(alignof(Record), records_size, memory, size));
}

bool create_interfaces(KernelState& kernel, std::span<const GdvIfCfg> configs) {
  auto* records = gdv_alloc_glob_memory<GdvIfRec>(kernel.services, configs.size());
  if (!records) return false;
  for (std::size_t i = 0; i < configs.size(); ++i) new (&records[i]) GdvIfRec{&configs[i]};
  kernel.interfaces = {records, configs.size()};
  return true;
}

/// The drive runs without a pool too, but cannot create anything then.
void init_kvx_malloc(KernelState& kernel) {
  // Counts axes through the interface records, so create_interfaces must have run. Three axes in
  // all give 25600 + 3 * 5120 = 40960 bytes.
  std::size_t size = pool_base_size;
  for (const GdvIfRec& interface : kernel.interfaces) {
    size += pool_size_per_axis * interface.config->axes.size();
  }
  if (!kernel.pool.init(kernel.services, size)) kernel.services.log("Error init AllocateMemory", 1);
}

void log_tolerance(KernelServices& services, std::uint8_t task_class) {
  std::string text = "Cyclic#x: Tolerance must be zero";
  // The first 'x' in the text is the placeholder. One character is replaced, so the number must
  // have a single digit: 4 gives "Cyclic#4".
  text[text.find('x')] = static_cast<char>('0' + task_class);
  services.log(text.c_str(), task_class);
}

bool gdv_init_function(KernelState& kernel, GdvIfRec& interface) {
  interface.axes = gdv_alloc_glob_memory<GdvAxis>(kernel.services, interface.config->axes.size());
  if (!interface.axes) return false;

  for (const GdvAxisCfg& config : interface.config->axes) {
    // The count is raised before construction, so from here on it is the axis's number, starting
    // at 1.
    GdvAxis& axis = *new (&interface.axes[interface.axis_count++]) GdvAxis{
        .kernel = kernel, .cycle = CycleTime{kernel.cycle_us}, .header = {interface, config}};
    auto& stations = interface.axis_number_of_station;
    if (config.node < stations.size() && interface.axis_count < stations.size()) {
      // Zero in this table means no axis. A third axis at node 7 stores 3, and axis_of_station(7)
      // returns axes[2]. If two axes share a node, the later one is found.
      stations[config.node] = static_cast<std::uint8_t>(interface.axis_count);
    }
    init_enc_first(axis);
    if (!bind_interfaces(axis)) return false;
    init_axis(axis);
  }
  return true;
}

void record_computing_time(KernelState& kernel, std::uint32_t elapsed) {
  kernel.computing_time = elapsed;
  kernel.peak_computing_time = std::max(kernel.peak_computing_time, elapsed);
  // The peak never falls, so without the flag one long cycle would be logged again in each cycle
  // that follows.
  if (kernel.peak_computing_time > kernel.cycle_us && !kernel.overload_logged) {
    kernel.overload_logged = true;
    kernel.services.log("Maximum cycle time exceeded - CPU load too high",
                        kernel.peak_computing_time);
  }
}

}  // namespace

GdvAxis* GdvIfRec::axis_of_station(std::uint32_t station) const {
  if (station >= axis_number_of_station.size()) return nullptr;
  const std::size_t number = axis_number_of_station[station];
  return number != 0 ? &axes[number - 1] : nullptr;
}

StartResult Kernel::start(const GdvNcCfg& config) {
  auto* memory = gdv_alloc_glob_memory<KernelState>(services_, 1);
  if (!memory) return StartResult::NoMemory;
  state_ = new (memory) KernelState{services_, parameters_};
  if (!create_interfaces(*state_, config.interfaces)) return StartResult::NoMemory;
  init_kvx_malloc(*state_);

  if (config.tolerance_us != 0) {
    log_tolerance(services_, config.task_class);
    return StartResult::ToleranceNotZero;
  }
  if (!config.time_us) return StartResult::NoTimeCounter;
  // Cycle and time must be set before the axes are built: gdv_init_function copies the cycle time
  // into each axis.
  state_->cycle_us = config.cycle_us;
  state_->time_counter = config.time_us;
  state_->time_us = *config.time_us;

  for (GdvIfRec& interface : state_->interfaces) {
    if (!gdv_init_function(*state_, interface)) return StartResult::InterfaceFailed;
  }
  return StartResult::Started;
}

void Kernel::cycle() {
  const std::uint32_t begin = services_.time_stamp();
  // Read once, so that all axes of a cycle work with the same time.
  state_->time_us = *state_->time_counter;
  for (const GdvIfRec& interface : state_->interfaces) {
    for (GdvAxis& axis : std::span{interface.axes, interface.axis_count}) run_axis_cycle(axis);
  }
  // The unsigned difference stays right when the time stamp wraps: from 0xFFFFFFF0 to 0x10 is 32.
  record_computing_time(*state_, services_.time_stamp() - begin);
}

GdvAxis& Kernel::axis(std::size_t index, std::size_t interface) {
  return state_->interfaces[interface].axes[index];
}

void Kernel::publish(std::span<const void* const> variables) { state_->published = variables; }

}  // namespace kvx10::gdv
