/*
 * Runs MC_QX_PowerMeter against an emulated drive whose part the tests play: they set its
 * parameters and look at the requests it has received. enable() brings a block to State 2, in
 * which the meter runs, and measure() then raises the drive's cycle counter, the sign by which the
 * block takes over new results. What the block configures is read from the recorded writes, so
 * tests clear the requests before the phase they examine. The fixtures at the end change the cycle
 * time or the drive.
 */
#include <gmock/gmock.h>

#include <kvx10/dfb.hpp>
#include <kvx10/mc/power_meter.hpp>

#include "frame/locks.hpp"
#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

using testing::ElementsAre;

/// The emulated drive of a hardware class that has a power meter.
struct PowerMeter : AxisRig {
  PowerMeter() {
    use_emulated_drive();
    machine.powerlink().drive(1).korvex_id = 5;
  }

  MC_QX_PowerMeter_typ& enable(MC_QX_PowerMeter_typ inputs = {.Mode = 1, .IntervalTime = 100}) {
    inputs.Enable = true;
    // An error ends the wait as well, so a test that depends on a running meter checks State
    // itself.
    auto& meter = add(MC_QX_PowerMeter, inputs);
    EXPECT_TRUE(run_until([&] { return meter.State == 2 || meter.Error; }))
        << to_underlying(meter.ErrorID);
    return meter;
  }

  /// The drive ends a measurement.
  void measure(std::uint16_t counter, MC_QX_PowerMeter_typ& meter) {
    // Set the results before calling this, because the new count is what makes the block show
    // them. A count that is already shown ends the wait at once and proves nothing.
    drive().set(ParId::PowerMeterCycleCounter, counter);
    EXPECT_TRUE(run_until([&] { return meter.CycleCounter == counter; }));
  }

  // DfbIndex counts from the first instance that the library uses, so it has to be added to that.
  // The answer only means something once the block has configured its instance.
  static ParId variable_of(const MC_QX_PowerMeter_typ& meter) {
    return dfb_par_id(DfbPar::VarShort0, first_library_dfb_instance + meter.DfbIndex);
  }

  // Collects the writes that configure the meter, in the order in which the drive got them.
  std::vector<std::pair<ParId, std::uint32_t>> meter_writes() {
    std::vector<std::pair<ParId, std::uint32_t>> found;
    for (const host::DriveRequest& request : drive().requests) {
      const auto number = to_underlying(request.par_id);
      if (!request.is_write() || !is_one_of(number, 777, 1139, 1140, 1141)) continue;
      std::uint32_t value = 0;
      // Joins up to four bytes with the lowest first: A0 86 01 00 becomes 0x186A0, or 100000.
      // Shorter values are filled up with zeros.
      for (std::size_t byte = 0; byte < std::min<std::size_t>(request.data.size(), 4); ++byte) {
        value |= std::uint32_t{request.data[byte]} << (8 * byte);
      }
      found.emplace_back(request.par_id, value);
    }
    return found;
  }
};

TEST_F(PowerMeter, ShowsEachMeasurementThatTheDriveHasEnded) {
  plc();
  drive().requests.clear();
  auto& meter = enable();
  ASSERT_EQ(meter.State, 2);
  const ParId variable = variable_of(meter);
  const auto created = static_cast<std::uint32_t>(
      to_underlying(dfb_par_id(DfbPar::VarInteger0, first_library_dfb_instance + meter.DfbIndex)));
  // The order is part of the check: the function block comes first, since its variable becomes the
  // trigger source, and the mode comes last, when everything else is set. The interval of 100 ms
  // is written as 100000 microseconds.
  EXPECT_THAT(meter_writes(), ElementsAre(std::pair{ParId::CreateFunctionBlock, created},
                                          std::pair{ParId::PowerMeterTriggerSource,
                                                    std::uint32_t{to_underlying(variable)}},
                                          std::pair{ParId::PowerMeterPeriod, 100000U},
                                          std::pair{ParId::PowerMeterMode, 1U}));
  EXPECT_FALSE(meter.Valid);

  drive().set(ParId::MeanActivePower, std::int32_t{1500});
  drive().set(ParId::ConsumedEnergy, 5.0F);
  drive().set(ParId::ProducedEnergy, 2.0F);
  measure(1, meter);
  EXPECT_TRUE(meter.Valid);
  EXPECT_EQ(meter.MeanActivePower, 1500);
  // Consumed less produced energy: 5 - 2 = 3.
  EXPECT_FLOAT_EQ(meter.NetEnergy, 3.0F);
  EXPECT_EQ(meter.MissedCycles, 0);
  // The count jumps from 1 to 4, so measurements 2 and 3 were never shown, which makes two missed
  // cycles.
  measure(4, meter);
  EXPECT_EQ(meter.MissedCycles, 2);

  meter.Trigger = true;
  run_cycles(5);
  ASSERT_FALSE(drive().writes_of(variable).empty());
  EXPECT_EQ(drive().writes_of(variable).back().value<std::uint16_t>(), 1);

  // An axis has one meter. The second instance must fail without disturbing the first, which goes
  // on to show measurement 5.
  auto& second = add(MC_QX_PowerMeter, {.Mode = 1, .IntervalTime = 100});
  EXPECT_EQ(execute(second), Outcome::failed(ErrorCode::InstanceAlreadyActive));
  measure(5, meter);
  EXPECT_TRUE(meter.Valid);

  meter.Enable = false;
  ASSERT_TRUE(run_until([&] { return !meter.Busy; }));
  // Disabling has to write mode 0, or the drive would go on measuring after the block has let go.
  EXPECT_EQ(drive().writes_of(ParId::PowerMeterMode).back().value<std::uint8_t>(), 0);
  EXPECT_EQ(Outcome::of(meter), Outcome::none());
}

TEST_F(PowerMeter, AgainItFindsItsSlotsAndItsVariable) {
  auto& meter = enable();
  meter.Enable = false;
  ASSERT_TRUE(run_until([&] { return !meter.Busy; }));
  drive().requests.clear();
  meter.Enable = true;
  ASSERT_TRUE(run_until([&] { return meter.State == 2; }));
  // The function block and the cyclic slots from the first run are still there. Setting them up
  // again each time would use up more of them with every Enable.
  EXPECT_TRUE(drive().writes_of(ParId::CreateFunctionBlock).empty());
  EXPECT_TRUE(drive().writes_of(ParId::FromDriveParId).empty());
  measure(1, meter);
  EXPECT_TRUE(meter.Valid);
}

TEST_F(PowerMeter, WaitsForTheDriveResourcesWithTheMeterInHand) {
  run_cycles();
  mc::McObj& library_axis = *axis.nc_object->mc_obj;
  // The test plays another user of the drive's function blocks. The meter has to wait in State 1
  // without an error and go on by itself after the unlock.
  ASSERT_TRUE(mc::lockMcModDfb(library_axis));
  auto& meter = add(MC_QX_PowerMeter, {.Mode = 1, .IntervalTime = 100, .Enable = true});
  run_cycles(10);
  EXPECT_TRUE(meter.Busy);
  EXPECT_EQ(meter.State, 1) << "configuring";
  mc::unlockMcModDfb(library_axis);
  EXPECT_TRUE(run_until([&] { return meter.State == 2 || meter.Error; }));
  EXPECT_EQ(meter.ErrorID, ErrorCode::None);
}

TEST_F(PowerMeter, ATriggerParIdGetsAComparatorAndNoResultsAreReadInMode4) {
  plc();
  drive().requests.clear();
  auto& meter = enable({.Mode = 4,
                        .IntervalTime = 20,
                        .TriggerInput = {.ParID = ParId::UserInteger1, .ModeSelect = 1}});
  // With a parameter as trigger, the instance serves as a comparator: the parameter is its input,
  // and its result, not the variable, becomes the trigger source.
  const unsigned instance = first_library_dfb_instance + meter.DfbIndex;
  EXPECT_EQ(drive().writes_of(dfb_par_id(DfbPar::CmpMode, instance)).at(0).value<std::uint16_t>(),
            2);
  EXPECT_EQ(drive().writes_of(dfb_par_id(DfbPar::CmpInput, instance)).at(0).value<ParId>(),
            ParId::UserInteger1);
  EXPECT_EQ(drive().writes_of(ParId::PowerMeterTriggerSource).at(0).value<ParId>(),
            dfb_par_id(DfbPar::CmpResult, instance));
  EXPECT_TRUE(drive().writes_of(ParId::FromDriveParId).empty());
  // Set directly and not through measure(), which would wait for the block to show the count. In
  // this mode no results are read, so Valid has to stay off.
  drive().set(ParId::PowerMeterCycleCounter, std::uint16_t{3});
  run_cycles(10);
  EXPECT_FALSE(meter.Valid);
}

TEST_F(PowerMeter, InputsOutsideTheModesAreRefused) {
  // An unknown mode, an interval one below the 20 ms accepted elsewhere, and one just above 60000
  // ms.
  const MC_QX_PowerMeter_typ refused[] = {
      {.Mode = 3, .IntervalTime = 100},
      {.Mode = 1, .IntervalTime = 19},
      {.Mode = 5, .IntervalTime = 60001},
  };
  for (const MC_QX_PowerMeter_typ& inputs : refused) {
    EXPECT_EQ(execute(MC_QX_PowerMeter, inputs), Outcome::failed(ErrorCode::InvalidInput));
  }
  drive().requests.clear();
  // Mode 9 ignores the interval, so even 1 passes. The period written is fixed at 600000000
  // microseconds, or ten minutes.
  auto& fixed = enable({.Mode = 9, .IntervalTime = 1});
  EXPECT_EQ(drive().writes_of(ParId::PowerMeterPeriod).at(0).value<std::uint32_t>(), 600'000'000U);
  EXPECT_EQ(fixed.State, 2);
}

/// At 10 ms a cycle, the results in three records are renewed every 30 ms.
struct SlowPowerMeter : PowerMeter {
  SlowPowerMeter() { machine.cycle = 10ms; }
};

TEST_F(SlowPowerMeter, AnIntervalThatTheCyclicDataCannotFollowSwitchesTheMeterOffFirst) {
  // 20 ms passes the check of the inputs but is shorter than the 30 ms that the results need, so
  // the error comes later, and the last mode written must be 0.
  auto& meter = add(MC_QX_PowerMeter, {.Mode = 1, .IntervalTime = 20, .Enable = true});
  EXPECT_EQ(await(meter), Outcome::failed(ErrorCode::IntervalTimeTooSmall));
  EXPECT_EQ(drive().writes_of(ParId::PowerMeterMode).back().value<std::uint8_t>(), 0);
}

// Leaves out the emulated drive of the other fixtures, so the same inputs that work there are
// refused for the type of axis.
struct PowerMeterOnSoftwareDrive : AxisRig {};

TEST_F(PowerMeterOnSoftwareDrive, IsRefused) {
  EXPECT_EQ(execute(MC_QX_PowerMeter, {.Mode = 1, .IntervalTime = 100}),
            Outcome::failed(ErrorCode::NotForThisAxisType));
}

}  // namespace
}  // namespace kvx10::test
