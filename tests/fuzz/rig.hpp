// What the fuzz targets share: their input, read from the front, and a machine on which one input
// runs from power-on to power-off. A target fails only through a crash, a sanitizer's report, a
// leak or an exception: every input must leave the controller sound, whatever it does with it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <kvx10/bytes.hpp>
#include <kvx10/diagnostics.hpp>
#include <kvx10/host/controller.hpp>
#include <kvx10/mc.hpp>

namespace kvx10::fuzz {

using namespace std::chrono_literals;
using host::Buffer;

/// The input, read from the front. What is missing reads as 0 or as empty.
class Input : public ByteReader {
 public:
  Input(const std::uint8_t* data, std::size_t size) : ByteReader{Bytes{data, size}} {}
  explicit Input(Bytes bytes) : ByteReader{bytes} {}

  Bytes rest() { return take(remaining()); }
  [[nodiscard]] bool empty() const { return remaining() == 0; }

  /// A piece of at most 255 bytes whose length comes first.
  Bytes piece() { return take(byte()); }

  /// The bytes up to the next `separator`, which is skipped, or up to the end.
  Bytes until(std::string_view separator);
};

/// All the bytes as a text.
[[nodiscard]] inline std::string_view text_view(Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

/// "Ax1" on the software drive (node 1) and "Ax2" on an emulated POWERLINK drive (node 2), with
/// the parameters of `host::default_axis_parameters`. Change it before `run`.
struct TwoAxes {
  KVX10AXIS_typ ax1{};
  KVX10AXIS_typ ax2{};
  host::Machine machine{.cycle = 2ms};
  host::AxisDescription& first = machine.add_axis("Ax1", ax1).on_software_drive(1);
  host::AxisDescription& second = machine.add_axis("Ax2", ax2).on_powerlink(2);
};

/// What an application does with one axis every cycle: it powers the axis, homes it where it
/// stands, moves it, reads its errors and resets it after one.
class Motion {
 public:
  explicit Motion(KVX10AXIS_typ& axis);
  void operator()();

 private:
  MC_Power_typ power_;
  MC_Home_typ home_;
  MC_MoveAbsolute_typ move_;
  MC_ReadAxisError_typ errors_;
  MC_Reset_typ reset_;
};

/// Plays the controller's web diagnostics: from a task, it sends one action after another to the
/// NC manager's action frame, each once the one before has been answered.
class DiagnosticsHost {
 public:
  struct Action {
    std::uint32_t number = 0;  ///< With `release_answer` or without.
    /// 1 stands for an object of the last object list, when there was one.
    std::uint32_t ident = 0;
    std::string request;
  };

  std::vector<Action> actions;

  /// In every cycle.
  void operator()();

 private:
  void send(const Action& action);
  void read_answer();

  DiagnosticsEntry frame_ = nullptr;
  DgxActionRecord record_{};
  std::size_t next_ = 0;
  bool waiting_ = false;
  std::uint32_t known_ident_ = 0;
};

/// Powers `rig` on, lets `prepare` set up faults, runs `Motion` on both axes and `program` in
/// every cycle for `duration`, and powers off.
void run(TwoAxes& rig, host::Duration duration, const std::function<void()>& program = {},
         const std::function<void(host::Controller&)>& prepare = {});

/// Keeps the libraries loaded between inputs, so that the fuzzer sees their coverage from the
/// first input on. For `LLVMFuzzerInitialize`.
void load_libraries();

}  // namespace kvx10::fuzz
