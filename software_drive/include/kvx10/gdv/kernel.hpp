// The drive kernel: every axis of one configuration record, and the cycle that runs them.
//
// A kernel knows nothing of the loader or the controller. The module holds one; an emulated drive
// holds one for each channel and starts afresh by constructing a new one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <kvx10/bytes.hpp>
#include <kvx10/gdv/parameter_table.hpp>
#include <kvx10/gdv_config.hpp>

namespace kvx10::gdv {

/// What a kernel needs of its surroundings.
class KernelServices {
 public:
  enum class MemoryUse : std::uint8_t { Records, PoolSegment };

  struct Allocation {
    std::int32_t status = 0;
    void* memory = nullptr;  ///< Aligned to 8; null when refused.
  };

  struct ProcessVariable {
    std::int32_t status = not_found;
    MutableBytes bytes{};
    std::uint32_t elements = 0;

    static constexpr std::int32_t not_found = 14710;
  };

  /// The kernel never gives memory back: it must last as long as the kernel runs.
  virtual Allocation allocate(std::size_t size, MemoryUse use) = 0;
  virtual ProcessVariable find_variable(const char* name) = 0;
  virtual void log(const char* text, std::uint32_t info) = 0;
  /// A fast counter for measuring the cycle's computing time; 0 where there is none.
  virtual std::uint32_t time_stamp() = 0;

 protected:
  ~KernelServices() = default;
};

enum class StartResult : std::int32_t {
  Started = 0,
  InterfaceFailed = 9,
  NoConfiguration = 11,
  NoTimeCounter = 12,
  NoMemory = 13,
  ToleranceNotZero = 0xFFFF,
};

struct KernelState;

class Kernel {
 public:
  /// Both must outlive the kernel.
  Kernel(KernelServices& services, const ParameterTable& parameters)
      : services_{services}, parameters_{parameters} {}
  Kernel(const Kernel&) = delete;
  Kernel& operator=(const Kernel&) = delete;

  /// Builds the axes. The kernel keeps pointers to the interface records and exchange buffers.
  StartResult start(const GdvNcCfg& config);

  /// One cycle of every axis. This and what follows need a successful start.
  void cycle();

  GdvAxis& axis(std::size_t index = 0, std::size_t interface = 0);

  /// The 32-bit variables that the system variables can be bound to, by their index from 1.
  void publish(std::span<const void* const> variables);

 private:
  KernelServices& services_;
  const ParameterTable& parameters_;
  KernelState* state_ = nullptr;
};

// For whoever embeds a kernel and adds rows of their own.

/// Writes as a message would, with all its access checks. Data blocks cannot be written so.
DriveError write_parameter(GdvAxis& axis, const ParWrite& write);
DriveError read_parameter(GdvAxis& axis, ParId id, std::uint32_t& word);

void enter_error(GdvAxis& axis, DriveError error);

/// The embedder's own record of an axis: set it after the start, and serve rows from it with
/// `table.add<extension<Record>>(rows)`.
void*& extension_slot(GdvAxis& axis);

template <class Record>
Record& extension(GdvAxis& axis) {
  return *static_cast<Record*>(extension_slot(axis));
}

}  // namespace kvx10::gdv
