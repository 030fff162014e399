// What a model of the hardware behind a software-drive axis has to offer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <kvx10/axis.hpp>
#include <kvx10/export.hpp>
#include <kvx10/host/time.hpp>

namespace kvx10::host {

/// What a restart does to a variable.
enum class Retention : std::uint8_t {
  Volatile,  ///< It gets back the value that it had when the controller was made.
  Retained,  ///< It keeps its value.
};

/// An object of the application that the modules can find by name. It must outlive the controller.
struct Variable {
  std::string name;
  void* address = nullptr;
  std::size_t size = 0;  ///< Of the whole variable, in bytes.
  std::size_t element_count = 1;
  Retention retention = Retention::Volatile;
};

/// Motor, mechanics and I/O modules of one axis. A plant lives on through restarts.
class KVX10_EXPORT Plant {
 public:
  virtual ~Plant() = default;

  /// The plant's process variables: the axis's hardware structure under `hardware_name`, and the
  /// interface variables that it names. Called once by each controller; a restart leaves them
  /// alone.
  virtual std::vector<Variable> connect(const std::string& hardware_name) = 0;

  /// Takes the outputs of the last cycle, moves on to `now` and presents new inputs. Called at the
  /// begin of every cycle of the drive's task class. `now` is also the drive's system time.
  virtual void step(Duration now, Duration cycle) = 0;

  /// Completes the parameters of an axis that gets this plant with what the plant needs to run,
  /// where they leave it at 0.
  virtual void suit(KVX10AXIS_typ& /*parameters*/) const {}
};

}  // namespace kvx10::host
