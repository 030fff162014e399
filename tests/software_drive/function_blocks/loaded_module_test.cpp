// Drive function blocks on a controller that has loaded the NC manager, the motion library and the
// software drive. Every parameter travels as an application's ParID write would, and what happens
// on the drive is seen in the axis structure or in other blocks. Each test runs on instance 0 and
// on instance 15, which the configuration must allow an application to write (else 32191).
#include <cmath>
#include <utility>

#include <kvx10/actions.hpp>
#include <kvx10/dfb_catalogue.hpp>
#include <kvx10/host/plants.hpp>
#include <kvx10/nc_records.hpp>
#include <kvx10/nc_status.hpp>
#include <kvx10/par_catalogue.hpp>
#include <kvx10/par_list.hpp>

#include "block_fixture.hpp"
#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

using enum DfbPar;

class LoadedDrive : public AxisRig, public testing::WithParamInterface<unsigned> {
 public:
  LoadedDrive() { machine.manager.allow_reserved_par_ids = true; }

  static constexpr ParId input = ParId::UserInteger1;

  ParId id(DfbPar par) const { return dfb_par_id(par, GetParam()); }
  /// For a second block of one type.
  ParId other(DfbPar par) const { return dfb_par_id(par, GetParam() ^ 1); }

  static ParType type_of(ParId id) {
    const auto address = decode_dfb_par_id(id);
    return address ? find_dfb_parameter(address->par)->type : find_par(id)->type;
  }

  void put(ParId id, BlockValue value) {
    const double number = value.par ? to_underlying(this->id(*value.par)) : value.number;
    if (type_of(id) == ParType::R4) {
      write_par(id, static_cast<float>(number));
    } else {
      write_par(id, static_cast<std::int32_t>(number));
    }
  }

  double get(ParId id) {
    if (type_of(id) == ParType::R4) return read_par<float>(id);
    return read_par<std::int32_t>(id);
  }
  double get(DfbPar par) { return get(id(par)); }

  /// Creates each block as it is first named. `of` gives the ParID of each parameter.
  void set(std::initializer_list<std::pair<DfbPar, BlockValue>> writes,
           ParId (LoadedDrive::*of)(DfbPar) const = &LoadedDrive::id) {
    for (const auto& [par, value] : writes) {
      const ParId id = (this->*of)(par);
      put(ParId::CreateFunctionBlock, id);
      put(id, value);
    }
  }

  /// An MPGEN whose output will run from 0 at `speed`, reached in one cycle.
  void prepare_input(double speed) {
    set({{MpgenMaxSpeed, speed}, {MpgenMaxAcceleration, speed * 1000}, {MpgenTargetSpeed, speed}});
  }
  void start_input() { put(id(MpgenMode), 4); }

  void start_automat(ParId additive_slave) {
    put(ParId::AutomatAdditiveSlave, additive_slave);
    put(ParId::AutomatStartState, 0);
    put(ParId::AutomatCommand, to_underlying(gdv::AutomatCommand::Start));
  }

  /// The axis's set position in every cycle from now on [drive units].
  std::vector<std::int32_t>& record_positions() {
    auto& positions = *recordings_.emplace_back(std::make_shared<std::vector<std::int32_t>>());
    each_cycle([&] { positions.push_back(axis.monitor.position); });
    return positions;
  }

  /// Sends the NC manager the action that downloads `profile` as cam profile `index`.
  void download(const CamProfileData& profile, std::uint16_t index) {
    static_cast<void>(plc());  // which gives the axis its object
    const auto bytes = bytes_of(profile).first(cam_profile_size(profile.PolynomialCount));
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    DatBlockUser request{.length = static_cast<std::uint32_t>(data.size()), .index = index};
    request.data = data.data();
    axis.service.data = &request;
    NcObj* object = axis.nc_object.get();
    NcStatus status{};
    ASSERT_TRUE(run_until([&] {
      status = object->entries->action(object, actions::download_cam_profile);
      return status != NcStatus::Busy;
    }));
    ASSERT_EQ(status, NcStatus::Ok);
    ASSERT_TRUE(run_until([&] { return request.done || request.error; }));
    ASSERT_TRUE(request.done);
  }

 private:
  std::vector<std::shared_ptr<std::vector<std::int32_t>>> recordings_;
};

INSTANTIATE_TEST_SUITE_P(Dfb, LoadedDrive, testing::Values(0u, 15u));

/// The index of the first cycle in which `positions` reach `value`.
std::ptrdiff_t reaching(const std::vector<std::int32_t>& positions, std::int32_t value) {
  return std::ranges::find_if(positions, [&](std::int32_t each) { return each >= value; }) -
         positions.begin();
}

TEST_P(LoadedDrive, MpgenMovesTheAxisAsTheAdditiveSlaveOfAWaitingAutomat) {
  make_ready();
  set({{MpgenMaxSpeed, 10}, {MpgenMaxAcceleration, 10}, {MpgenMode, 1}});
  start_automat(id(MpgenOutput));
  const auto& positions = record_positions();
  put(id(MpgenTarget), 100);
  run_for(12s);
  // Its set position is a whole number, which reaches 1 after 0.448 s, 5 after 1 s, 50 after 5.5 s
  // and 100 after 11 s.
  const std::ptrdiff_t at_5 = reaching(positions, 5);
  EXPECT_NEAR(at_5 - reaching(positions, 1), 552, 1);
  EXPECT_NEAR(reaching(positions, 50) - at_5, 4500, 1);
  EXPECT_NEAR(reaching(positions, 100) - at_5, 10000, 1);
  EXPECT_EQ(positions.back(), 100);
  EXPECT_EQ(get(MpgenStatus), 1);
}

TEST_P(LoadedDrive, CmpSignalsTheAutomatThroughEvwrInTheCycleOfTheCrossing) {
  std::vector<std::ptrdiff_t> delays;
  for (const bool writer_first : {false, true}) {
    if (writer_first) restart();
    make_ready();
    put(input, 100);
    if (writer_first) set({{EvwrEventLevel, 1}});
    set({{CmpInput, input}, {CmpThreshold, 100}, {CmpMode, 4}});
    set({{EvwrEventInput, CmpResult},
         {EvwrInput, ParId::ConstantOne},
         {EvwrTarget, ParId::AutomatSetSignal}});
    // State 1 follows the master, which moves by 1 a cycle. The value that the comparator watches
    // is added to the slave, so that the cycle of the crossing shows too.
    prepare_input(1000);
    start_input();
    put(ParId::AutomatMaster, id(MpgenOutput));
    put(ParId::AutomatStateIndex, 1);
    put(ParId::AutomatCamIndex, cam_index::linear);
    put(ParId::AutomatStateIndex, 0);
    put(ParId::AutomatEventIndex, 0);
    put(ParId::AutomatEventType, Slot::signal1);
    put(ParId::AutomatEventAttribute, Slot::at_once);
    put(ParId::AutomatNextState, 1);
    start_automat(input);
    const auto& positions = record_positions();
    put(input, 101);
    run_cycles(20);
    EXPECT_EQ(get(ParId::AutomatActualState), 1);
    // The step of the watched value moves the slave by 1, and the new state by 1 in each cycle.
    const std::int32_t before = positions.front();
    delays.push_back(reaching(positions, before + 2) - reaching(positions, before + 1));
  }
  // The new state couples the slave from where it and the master stand, so the slave moves from
  // the cycle after the change. A block that reads one created after it sees that one's value of
  // the cycle before.
  EXPECT_EQ(delays, (std::vector<std::ptrdiff_t>{1, 2}));
}

TEST_P(LoadedDrive, CamconSwitchesEarlyByItsDelaysInEveryInterval) {
  make_ready();
  prepare_input(1000);
  set({{CamconInput, MpgenOutput}, {CamconInterval, 360}, {CamconCamCount, 1}});
  set({{CamconCamIndex, 1}, {CamconCamStart, 100}, {CamconCamEnd, 200}});
  set({{CamconOnDelay, 0.01}, {CamconOffDelay, 0.02}, {CamconMode, 2}});
  // Two latches take the input at each edge of the output.
  for (const auto& [instance, edge] : {std::pair{&LoadedDrive::id, 0}, {&LoadedDrive::other, 1}}) {
    set({{LatchInput, MpgenOutput},
         {LatchTriggerInput, CamconOutput},
         {LatchEventType, edge},
         {LatchMode, 4}},
        instance);
  }
  start_input();
  run_for(1s);
  EXPECT_EQ(get(id(LatchStatusCount)), 3);
  EXPECT_EQ(get(other(LatchStatusCount)), 3);
  EXPECT_NEAR(std::fmod(get(id(LatchResult)), 360), 90, 1);
  EXPECT_NEAR(std::fmod(get(other(LatchResult)), 360), 180, 1);
}

TEST_P(LoadedDrive, LatchInterpolatesToTheTimeStampOfATrigger) {
  described.with_servo_plant();
  make_ready();
  prepare_input(10'000);
  for (const auto& [instance, delay_us] :
       {std::pair{&LoadedDrive::id, 0}, {&LoadedDrive::other, 300}}) {
    set({{LatchInput, MpgenOutput},
         {LatchTriggerInput, ParId::Trigger1Status},
         {LatchDelayTime, delay_us},
         {LatchMode, 4}},
        instance);
  }
  start_input();
  run_cycles(100);
  described.plant_as<host::AxisPlant>().set_trigger(1, true, host::Duration{300});
  run_cycles(5);
  // The second latch corrects the time stamp by 300 µs, and takes the input of that cycle.
  EXPECT_EQ(get(LatchStatusCount), 1);
  EXPECT_EQ(get(LatchResult), get(other(LatchResult)) - 3);
}

TEST_P(LoadedDrive, PidIntegratesUpToWhatItsProportionalPartLeaves) {
  put(input, 10);
  set({{PidInput, input}, {PidGain, 2}, {PidIntegralTime, 0.1}, {PidMaxIntegral, 25}});
  set({{PidEnableInput, ParId::ConstantOne}});
  EXPECT_EQ(get(PidProportional), 20);
  const double early = get(PidIntegral);
  EXPECT_GT(early, 0);
  EXPECT_LT(early, 5);
  EXPECT_NEAR(std::remainder(early, 0.2), 0, 1e-5);
  run_cycles(100);
  EXPECT_EQ(get(PidIntegral), 5);
  EXPECT_EQ(get(PidResult), 25);
}

TEST_P(LoadedDrive, CurveRepeatsADownloadedProfile) {
  download(parabola, 20);
  put(input, 0);
  set({{CurveInput, input}, {CurveCamIndex, 20}, {CurveInputFactor, 2}, {CurveOutputFactor, 3}});
  set({{CurveMode, 2}});
  const struct {
    double input, result, offset;
  } way[] = {{1000, 375, 0}, {3000, 1875, 1500}, {5000, 3375, 3000}, {7000, 4875, 4500}};
  for (const auto& [position, result, offset] : way) {
    put(input, position);
    EXPECT_NEAR(get(CurveResultReal), result, 0.01) << position;
    EXPECT_EQ(get(CurveIntervalOffset), offset) << position;
  }
}

}  // namespace
}  // namespace kvx10::test
