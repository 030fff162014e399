/*
 * Sets up a simulated axis and programs its cam automat, or that of its virtual axis, through
 * ParID writes. The constructor homes the axis and hooks into the end of the cycle to record the
 * slave's movement; start() adds the hook that moves the master. States are programmed before
 * start(), and run_to() then lets cycles pass until the master arrives.
 */
#include "software_drive/cam/automat_bench.hpp"

#include <algorithm>
#include <cmath>

#include <kvx10/par_catalogue.hpp>

#include "homing/homing.hpp"

namespace kvx10::test {

DriveError download_profile(BenchAxis& axis, int index, const CamProfileData& profile) {
  // Sends just the part that the polynomial count calls for, with the profile's index as an extra
  // argument.
  return axis.download(ParId::CamProfileIndexAndData,
                       bytes_of(profile).first(cam_profile_size(profile.PolynomialCount)),
                       Channel::Mailbox, {static_cast<double>(index)});
}

AutomatBench::AutomatBench(Slave slave_kind, std::int32_t first_master)
    : master{first_master}, kind_{slave_kind} {
  switch_on();
  set(ParId::StartHoming, 0, gdv::HomingMode::Direct, 0);
  run_until([&] { return has(StatusBit::Homed); }, 1000);
  set(ParId::UserInteger1, master);
  put(ParId::AutomatMaster, ParId::UserInteger1);

  const ParId output = kind_ == Slave::Axis ? ParId::InputSetPosition : ParId::VirtualPosition;
  EXPECT_EQ(output_.bind(state(), output), ok);
  after_cycle = [this, previous = output_.get()]() mutable {
    // The difference is taken by long_distance between raw positions. It must be compared with
    // slave_speed before that is overwritten, as it still holds the speed of the cycle before.
    const double speed = gdv::long_distance(previous, output_.get());
    largest_speed_change = std::max(largest_speed_change, std::abs(speed - slave_speed));
    previous = output_.get();
    slave = gdv::widened(previous);
    slave_speed = speed;
  };
}

ParId AutomatBench::own(ParId id) const {
  if (kind_ == Slave::Axis) return id;
  // The virtual axis's parameter is found by its text, which is the axis's text behind "VAX ". The
  // ID must be in the catalogue; without a twin the result is ParId::None.
  const std::string text = "VAX " + std::string{find_par(id)->text};
  const auto twin = std::ranges::find(par_catalogue, text, &ParDescription::text);
  return twin == std::ranges::end(par_catalogue) ? ParId::None : twin->id;
}

void AutomatBench::program(int state, const StateSetup& setup) {
  // Comes first because it selects the state that the writes below apply to.
  program_slots(state, setup.slots);
  put(ParId::AutomatCamIndex, setup.cam);
  put(ParId::AutomatMasterFactor, setup.master_factor);
  put(ParId::AutomatSlaveFactor, setup.slave_factor);
  put(ParId::AutomatCompensationMode, setup.mode);
  put(ParId::AutomatCompensationMasterDistance, setup.master_distance);
  put(ParId::AutomatCompensationSlaveDistance, setup.slave_distance);
}

void AutomatBench::program_slots(int state, const std::vector<Slot>& slots) {
  put(ParId::AutomatStateIndex, state);
  for (int index = 0; const auto& [type, attribute, next] : slots) {
    // Selects the slot before its three fields are written.
    put(ParId::AutomatEventIndex, index++);
    put(ParId::AutomatEventType, type);
    put(ParId::AutomatEventAttribute, attribute);
    put(ParId::AutomatNextState, next);
  }
}

void AutomatBench::start(int state) {
  put(ParId::AutomatStartState, state);
  put(ParId::AutomatCommand, gdv::AutomatCommand::Start);
  before_cycle = [this] {
    master = wrapping_add(master, master_speed);
    EXPECT_EQ(poke(ParId::UserInteger1, master), ok);
  };
}

void AutomatBench::run_to(std::int32_t position) {
  // Waits for equality, so the master must land exactly on the position: from 0 at speed 3 it
  // would step past 10.
  run_until([&] { return master == position; });
}

std::vector<DriveError> AutomatBench::errors() {
  return kind_ == Slave::Axis ? take_errors() : take_virtual_errors();
}

}  // namespace kvx10::test
