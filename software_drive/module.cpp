// The loadable module: one kernel on the controller's platform, started and run by the NC manager.

#include <optional>

#include <kvx10/arithmetic.hpp>
#include <kvx10/gdv/kernel.hpp>
#include <kvx10/nc_services.hpp>
#include <kvx10/platform/io_scheduler.hpp>
#include <kvx10/platform/logger.hpp>
#include <kvx10/platform/memory.hpp>
#include <kvx10/platform/module_entries.hpp>
#include <kvx10/platform/nc_service.hpp>
#include <kvx10/platform/process_variables.hpp>

namespace kvx10::gdv {
namespace {

using namespace platform;

constexpr int binding_phase = 1;
constexpr std::uint16_t binding_error = 10560;

class PlatformServices final : public KernelServices {
 public:
  // Binding may fail without consequence for the drive: time_stamp() then returns 0, the computing
  // time stays 0 and no overload is logged.
  PlatformServices() { time_stamp_.bind(); }

  Allocation allocate(std::size_t size, MemoryUse use) override {
    void* memory = nullptr;
    const auto flags = use == MemoryUse::Records ? memory_flags::cleared : memory_flags::ordinary;
    const Status result = RtkAllocateMemory(flags, size, memory);
    return {result, memory};
  }

  ProcessVariable find_variable(const char* name) override {
    platform::ProcessVariable found;
    const Status result = PVx_access(name, found);
    return {result, {static_cast<std::uint8_t*>(found.address), found.size}, found.element_count};
  }

  void log(const char* text, std::uint32_t info) override {
    ER_write_string(0, info, Severity::Error, 0, text);
  }

  std::uint32_t time_stamp() override { return time_stamp_ ? time_stamp_() : 0; }

 private:
  Bound<symbols::siosGetTimeStamp> time_stamp_;
};

// The kernel is built from the two members before it, so it must stay last: members are
// constructed in this order and destroyed in reverse.
struct Drive {
  PlatformServices services;
  ParameterTable parameters;
  Kernel kernel{services, parameters};
};

// The state shared by the module's entries. The configuration record belongs to the NC manager,
// and `drive` is empty until ncGdvStart fills it.
struct Module {
  GdvNcCfg* config = nullptr;
  std::optional<Drive> drive;
} module;

// Dereferences the drive untested. That holds because ncGdvStart installs this function only after
// a successful start, and unbind() removes it before the drive goes.
void gdv_cyclic() { module.drive->kernel.cycle(); }

/// A second copy of the module is started without its init entry having run.
std::int32_t ncGdvStart(GdvNcCfg* config) {
  // Stored here too, as bind_to_manager may not have run; otherwise unbind() could not take the
  // function pointers back.
  module.config = config;
  if (!config) return to_underlying(StartResult::NoConfiguration);
  // emplace() destroys a drive left from an earlier start before it builds the new one.
  const StartResult result = module.drive.emplace().kernel.start(*config);
  if (result == StartResult::Started) config->cyclic = gdv_cyclic;
  return to_underlying(result);
}

/// Nothing when the controller offers no way to ask.
std::optional<Status> request_configuration(void*& record) {
  constexpr NcallocRequest request = ncalloc_requests::software_drive;
  // The second way is tried only if the first function does not exist. If it exists and fails, its
  // status is the answer.
  if (Bound<symbols::wmcGetGdvCfgPtr> framework; framework.bind() == status::ok) {
    return framework(request.type, request.code, record);
  }
  if (Bound<symbols::ncalloc> manager; manager.bind() == status::ok) {
    return manager(request.interface_word, request.node_word, request.type, request.code, record);
  }
  return std::nullopt;
}

GdvNcCfg* gdvCfgPtr() {
  void* record = nullptr;
  const std::optional<Status> result = request_configuration(record);
  // An empty optional compares unequal to any status, so "no way to ask" falls through to the next
  // test. A controller without an NC manager gets no message, only the null result.
  if (result == status::ok) return static_cast<GdvNcCfg*>(record);
  if (!result) {
    ER_write_string(binding_error, 0, Severity::Error, 0,
                    "KvxGdv: pGDV_NcCfg access function not available");
  } else if (result != status::no_nc_manager) {
    ER_write_string(binding_error, *result, Severity::Error, 0, "KvxGdv: pGDV_NcCfg access error");
  }
  return nullptr;
}

void bind_to_manager() {
  module.config = gdvCfgPtr();
  if (!module.config) return;
  module.config->marker = GdvNcCfg::loaded_marker;
  module.config->start = ncGdvStart;
}

void unbind() {
  if (module.config) {
    // The pointers go before the drive is destroyed; a cycle called in between would otherwise use
    // an empty optional.
    module.config->start = nullptr;
    module.config->cyclic = nullptr;
  }
  module.config = nullptr;
  module.drive.reset();
}

}  // namespace
}  // namespace kvx10::gdv

// Returns 0 in every phase, even if no configuration was found; ncGdvStart is then not entered in
// any record.
int KVX10GDV_init(int phase) {
  if (phase == kvx10::gdv::binding_phase) kvx10::gdv::bind_to_manager();
  return 0;
}

int KVX10GDV_exit() {
  kvx10::gdv::unbind();
  return 0;
}
