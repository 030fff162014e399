#include "sweeps/sweep_rig.hpp"

#include <cmath>
#include <sstream>

#include <kvx10/host/modules.hpp>

namespace kvx10::test {
namespace {

/// What a cycle may add to the largest step: the rounding to whole drive units, and the float
/// arithmetic of the generator.
constexpr double step_slack = 2;
constexpr unsigned cycles_to_see_a_movement = 3;

}  // namespace

SweepRig::SweepRig() {
  use_emulated_drive();
  use_virtual_axis();
  machine.powerlink().broadcast_block_size = 96;  // The cyclic moves send their set values there.
  // The axis structure counts in drive units.
  const auto limits = [](KVX10AXIS_typ& p) {
    p.limits.maximum.positive_speed = p.limits.maximum.negative_speed = max_speed * units_factor;
    p.homing.search_speed = 2000;
    p.homing.trigger_speed = 200;
    p.homing.acceleration = 50000;
  };
  described.with_parameters(limits);
  machine.axes.back().with_parameters(limits);
}

void SweepRig::watch() {
  watched_.clear();  // Their instances went with the programs of the last run.
  have_last_ = false;
  cycle_ = 0;
  each_cycle([this] { check_cycle(); });
}

void SweepRig::wire_reference_switch(std::int32_t switch_from) {
  each_cycle([this, switch_from] {
    drive().set_input(StatusBit::ReferenceSwitch, view().set_position >= switch_from);
  });
}

void SweepRig::install_line_profile(const char* name, std::uint32_t period, float rise) {
  CamProfileData profile{period, static_cast<std::int32_t>(rise), 1};
  profile.Polynomials[0] = {
      .A0 = 0, .A1 = rise / static_cast<float>(period), .SectionEnd = static_cast<float>(period)};
  const Bytes bytes = bytes_of(profile).first(cam_profile_size(1));
  plc().install_module(
      host::make_data_module(name, NcModuleType::CamProfile, host::to_buffer(bytes)));
}

DriveView SweepRig::view() {
  host::EmulatedDrive& node = drive();
  const DriveStatus status{node.read<std::uint32_t>(ParId::CyclicStatus)};
  return {.set_position = node.read<std::int32_t>(ParId::SetPosition),
          .set_speed = node.read<float>(ParId::SetSpeed),
          .controller_on = status.controller_on(),
          .homed = status.has(StatusBit::Homed),
          .homing = axis.movement.state == MovementState::Homing};
}

void SweepRig::note(const std::string& finding) {
  std::ostringstream line;
  line << "cycle " << cycle_ << ": " << finding;
  findings.push_back(line.str());
}

void SweepRig::check_cycle() {
  ++cycle_;
  const DriveView now = view();
  const double cycle_s = std::chrono::duration<double>(machine.cycle).count();
  const double allowed = max_speed * units_factor * cycle_s + step_slack;
  const bool exempt = std::exchange(reboot_expected_, false) || homing_expected || now.homing ||
                      last_.homing || now.homed != last_.homed;
  if (have_last_ && now.controller_on && last_.controller_on && !exempt) {
    const double step = std::abs(static_cast<double>(now.set_position) - last_.set_position);
    if (step > allowed) {
      note("the set position stepped by " + std::to_string(step) + " drive units");
    }
  }
  const bool shows_rest =
      is_one_of(axis.plcopen_state, PlcopenState::StandStill, PlcopenState::Disabled);
  // While the drive's frames are lost, the controller shows what it saw last: that is no lie.
  const bool blind = drive().faults.lost_cyclic_frames != 0;
  standing_yet_moving_ = shows_rest && now.set_speed != 0 && !blind ? standing_yet_moving_ + 1 : 0;
  if (standing_yet_moving_ == cycles_to_see_a_movement) {
    note("the axis shows rest while the drive moves it at " + std::to_string(now.set_speed));
  }
  last_ = now;
  have_last_ = true;
}

}  // namespace kvx10::test
