/*
 * Supplies what the fuzz targets share: splitting the input, moving the axes, sending diagnostics
 * requests and running the controller. In each cycle of the task that run sets up, both axes are
 * switched on, homed and moved, and then the target's own program is called. The function blocks
 * are called every cycle and each takes its start from the state of the one before, so the order
 * of calls matters.
 */
#include "rig.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <kvx10/nc_services.hpp>
#include <kvx10/platform/address_windows.hpp>
#include <kvx10/platform/nc_service.hpp>

namespace kvx10::fuzz {

Bytes Input::until(std::string_view separator) {
  const std::size_t start = position();
  const Bytes left = rest();
  const std::size_t end = text_view(left).find(separator);
  // Without a separator, everything left is returned. Otherwise seek counts from the position
  // saved before rest was called: from position 4, a separator of two bytes found at 3 gives three
  // bytes and goes on at 9.
  if (end == std::string_view::npos) return left;
  seek(start + end + separator.size());
  return slice(left, 0, end);
}

Motion::Motion(KVX10AXIS_typ& axis)
    : power_{.Axis = &axis},
      home_{.Axis = &axis, .HomingMode = HomingMode::Direct},
      move_{.Axis = &axis,
            .Position = 500,
            .Velocity = 2000,
            .Acceleration = 1e4F,
            .Deceleration = 1e4F},
      errors_{.Axis = &axis, .Enable = true},
      reset_{.Axis = &axis} {}

void Motion::operator()() {
  power_.Enable = true;
  MC_Power(&power_);
  home_.Execute = power_.Status;
  MC_Home(&home_);
  move_.Execute = home_.Done;
  MC_MoveAbsolute(&move_);
  MC_ReadAxisError(&errors_);
  // Execute drops for a cycle once the reset is done, so that errors still present get a new
  // rising edge.
  reset_.Execute = errors_.AxisErrorCount != 0 && !reset_.Done;
  MC_Reset(&reset_);
}

void DiagnosticsHost::operator()() {
  if (frame_ == nullptr) {
    constexpr NcallocRequest request = ncalloc_requests::diagnostics;
    void* entry = nullptr;
    if (platform::ncalloc(request.interface_word, request.node_word, request.type, request.code,
                          entry) != platform::status::ok) {
      return;
    }
    frame_ = reinterpret_cast<DiagnosticsEntry>(entry);
  }
  if (waiting_) {
    // The record belongs to the request under way until its status changes, so nothing is sent
    // before then.
    if (record_.status == DgxStatus::Busy) return;
    read_answer();
  }
  if (next_ < actions.size()) send(actions[next_++]);
}

void DiagnosticsHost::send(const Action& action) {
  record_ = {.status = DgxStatus::Busy};
  // The record holds only the address of the text, so the strings in actions must stay in place
  // until the answer has come.
  record_.request = action.request.empty() ? 0 : platform::encode_address(action.request.data());
  record_.request_length = static_cast<std::uint32_t>(action.request.size());
  // Ident 1 stands for the one found in an earlier answer, which the input could not know
  // beforehand.
  frame_(action.ident == 1 ? known_ident_ : action.ident, action.number, &record_);
  waiting_ = true;
}

void DiagnosticsHost::read_answer() {
  waiting_ = false;
  if (!record_.answer) return;
  const std::string_view answer{record_.answer.get(), record_.answer_length};
  constexpr std::string_view attribute = "Ident=\"";
  const std::size_t at = answer.find(attribute);
  if (at == std::string_view::npos) return;
  std::string_view digits = answer.substr(at + attribute.size());
  std::uint32_t ident = 0;
  for (; !digits.empty() && std::isxdigit(static_cast<unsigned char>(digits.front()));
       digits.remove_prefix(1)) {
    const char digit = static_cast<char>(std::tolower(static_cast<unsigned char>(digits.front())));
    // Lower case leaves one range for the letters: "1A" gives 1, then 1 * 16 + 10 = 26.
    ident = ident * 16 + static_cast<std::uint32_t>(digit <= '9' ? digit - '0' : digit - 'a' + 10);
  }
  known_ident_ = ident;
}

void run(TwoAxes& rig, host::Duration duration, const std::function<void()>& program,
         const std::function<void(host::Controller&)>& prepare) {
  host::Controller plc{rig.machine};
  // Called before the programs are added and the time starts, so faults set here act from the
  // start-up on.
  if (prepare) prepare(plc);
  Motion first{rig.ax1};
  Motion second{rig.ax2};
  plc.add_program(host::TaskClass{1}, [&] {
    first();
    second();
    if (program) program();
  });
  plc.run_for(duration);
  if (std::getenv("KVX10_FUZZ_LOG") != nullptr) {
    std::printf("%s\nAx1 at %u, Ax2 at %u\n", plc.log_text().c_str(),
                static_cast<unsigned>(rig.ax1.monitor.position),
                static_cast<unsigned>(rig.ax2.monitor.position));
  }
}

void load_libraries() {
  TwoAxes rig;
  run(rig, 10ms);
}

}  // namespace kvx10::fuzz
