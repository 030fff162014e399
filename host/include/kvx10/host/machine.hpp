// A machine as its builder describes it: task classes, axes, networks, variables and modules.
//
//     KVX10AXIS_typ feeder;
//     host::Machine machine{.cycle = 1ms};
//     machine.add_axis("Feeder", feeder).on_software_drive(1).with_servo_plant();
//     host::Controller plc{machine};
//
// A machine only writes the data modules that an engineering tool would, and declares variables.
// The references that it hands out stay valid as it grows.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <kvx10/export.hpp>
#include <kvx10/host/axis_description.hpp>
#include <kvx10/host/modules.hpp>
#include <kvx10/host/plant.hpp>
#include <kvx10/host/powerlink_description.hpp>
#include <kvx10/host/time.hpp>
#include <kvx10/platform/anchor.hpp>
#include <kvx10/platform/calendar.hpp>

namespace kvx10::host {

namespace module_names {
inline constexpr const char* manager = "kvx10man";
inline constexpr const char* library = "kvx10_mc";
inline constexpr const char* software_drive = "kvx10gdv";
inline constexpr const char* configuration = "kvx10cfg";
inline constexpr const char* deployment = "KVX10MAP";
inline constexpr const char* boot_loader = "kvx10bsl";
inline constexpr const char* operating_system = "kvx10sys";
}  // namespace module_names

struct TaskClassDescription {
  Duration cycle{};
  Duration tolerance{};
};

struct SoftwareInterfaceDescription {
  std::string name;
  TaskClass task_class{};          ///< 0: the NC task class.
  std::uint16_t memory_size = 96;  ///< Of the interface's broadcast block, in bytes.
  bool wide_slots = false;
  std::vector<std::uint16_t> listed_nodes;  ///< Nodes to start although no axis is on them.
};

enum class NetworkStart : std::uint8_t {
  Off = 0,  ///< Drives take no part in the basis initialisation unless they ask to.
  AtStartUp = 1,
  WaitForDrives = 2,  ///< As `AtStartUp`, and it waits until at least one drive answers.
  OnRequest = 3,      ///< Only after the NC action that asks for it.
};

/// The NC manager's own settings in the configuration module and the deployment table.
struct ManagerSettings {
  std::uint16_t trace_records_per_node = 1000;
  std::uint16_t max_segment_length = 0;
  bool link_variables = true;
  bool reset_after_download = false;
  bool report_boot_delays = false;
  bool import_safety_logbook = false;
  NetworkStart network_start = NetworkStart::AtStartUp;
  bool automatic_init = true;
  bool broadcast_download = false;
  bool live_sign = false;
  bool allow_reserved_par_ids = false;
  bool trace_action_calls = false;
  bool trace_from_start = true;
  bool long_trace_ring = false;
  bool parallel_cam_transfer = false;
  TaskClass cam_transfer_task_class{};
  bool ignore_cnc_manager = false;

  std::uint32_t control_flags = 0;    ///< `NcManCtrl`
  std::vector<Attribute> attributes;  ///< Further attributes of the manager's object.
};

/// What the controller says about itself.
struct PlatformSettings {
  std::array<char, 4> runtime_version{'V', '3', '1', '0'};
  platform::TargetKind target_kind = platform::TargetKind::Controller;
  bool start_suppressed = false;
  Duration tick{};  ///< Of the I/O scheduler; 0: the shortest cycle of any task class or bus.
  platform::DTStructure date_at_power_on{.year = 2024, .month = 3, .day = 1, .hour = 8};
};

struct KVX10_EXPORT Machine {
  /// The cycle of the NC task class, and of class 1 unless `task_classes` has it.
  Duration cycle = std::chrono::milliseconds{1};
  TaskClass nc_task_class{1};

  /// Class 3, which the NC manager needs, runs every 10 ms unless it is given here.
  std::map<TaskClass, TaskClassDescription> task_classes;

  ManagerSettings manager;
  PlatformSettings platform;

  std::deque<AxisDescription> axes;
  std::deque<SoftwareInterfaceDescription> software_interfaces;
  std::deque<BusDescription> buses;

  std::vector<Variable> variables;
  std::map<std::string, std::string> file_devices;  ///< The folder of each device.
  std::vector<std::string> logbooks;                ///< Of other software, such as "$safety".

  /// Each takes the place of a module of the same name that the machine would write itself.
  std::vector<ModuleBytes> modules;

  /// Modules that the controller lacks, be they the three libraries or data modules.
  std::set<std::string> omitted_modules;

  /// The version under which a library is stored, where it is not the package's.
  std::map<std::string, std::uint16_t> library_versions;

  /// A controller and nothing else: none of the three libraries and no configuration.
  [[nodiscard]] static Machine bare(Duration cycle = std::chrono::milliseconds{1});

  /// Deploys an axis and declares its structure as a variable of the same name.
  AxisDescription& add_axis(std::string name, KVX10AXIS_typ& structure);

  /// Likewise the virtual axis of a drive channel; place it like an axis.
  AxisDescription& add_virtual_axis(std::string name, KVX10AXIS_typ& structure);

  [[nodiscard]] AxisDescription& axis(const std::string& name);

  /// The interface of this name; it is added when it is new, here or through an axis.
  SoftwareInterfaceDescription& software_interface(const std::string& name = default_interface);
  BusDescription& powerlink(const std::string& name = default_interface);

  Machine& add_task_class(TaskClass task_class, Duration class_cycle, Duration tolerance = {});
  Machine& add_module(ModuleBytes module);
  Machine& add_file_device(std::string device, std::string folder);
  Machine& without_module(std::string name);

  template <class T>
    requires std::is_trivially_copyable_v<T>
  Machine& add_variable(std::string name, T& variable, Retention retention = Retention::Volatile) {
    const std::size_t elements = sizeof(T) / sizeof(std::remove_all_extents_t<T>);
    variables.push_back({std::move(name), &variable, sizeof(T), elements, retention});
    return *this;
  }

  /// The data of the configuration module, and the text of the deployment table.
  [[nodiscard]] Buffer configuration_data() const;
  [[nodiscard]] std::string deployment_xml() const;

  /// Every data module of the machine, in the order in which the controller stores them. Like the
  /// two functions above, it throws `std::invalid_argument` when the description cannot work.
  [[nodiscard]] std::vector<ModuleBytes> data_modules() const;
};

}  // namespace kvx10::host
