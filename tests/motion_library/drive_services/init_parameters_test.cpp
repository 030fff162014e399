// The blocks that send, save and load an axis's INIT parameters, on a whole controller.

#include <algorithm>
#include <array>
#include <string_view>

#include "frame/records/mc_obj.hpp"
#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

// The library shows limits in the axis's own units, a tenth of this scale: 100000 here is read
// back as a MaxVelocity of 10000.
constexpr float configured_speed = 100000;  // [drive units/s]

struct InitParameters : AxisRig {
  // The value becomes part of the axis's description before the controller starts, so it is what
  // the axis structure holds at first and what a save at that point stores.
  InitParameters() {
    described.with_parameters(
        [](KVX10AXIS_typ& p) { p.limits.maximum.positive_speed = configured_speed; });
  }

  // Follows `nc_object` and `mc_obj` without a check, so it may be used only once the controller
  // has run far enough to set them.
  mc::McObj& object() { return *axis.nc_object->mc_obj; }

  bool was_written(ParId par_id) const {
    return std::ranges::any_of(writes,
                               [&](const DriveWrite& each) { return each.par_id == par_id; });
  }
};

// The speed limit lives in the axis structure, the drive and the library, and the steps pull these
// apart. The save keeps 100000, the subject sends 50000, and the load puts 100000 back into the
// structure while the drive stays at 50000. Only the full initialisation brings the drive to
// 100000 again.
TEST_F(InitParameters, ASubjectGoesToTheDriveAndALoadOnlyToTheAxisStructure) {
  auto& save = add(MC_QX_SaveAxisPar, {.DataObjectName = "ipar1"});
  EXPECT_EQ(execute(save), Outcome::done());
  EXPECT_NE(save.DataObjectIdent, 0U);
  save.Execute = false;
  run_cycles();
  EXPECT_EQ(save.DataObjectIdent, 0U) << "only while Done";

  // Changed after the save, so the saved module and the structure now differ.
  axis.limits.maximum.positive_speed = 50000;
  EXPECT_EQ(execute(MC_QX_InitAxisSubjectPar, {.Subject = Subject::Limits}), Outcome::done());
  EXPECT_EQ(read_par<float>(ParId::MaxPositiveSpeed), 50000);
  // 50000 drive units per second are 5000 in the axis's units, whereas the copy checked next is
  // not converted.
  EXPECT_EQ(parameter(Parameter::MaxVelocity), 5000);
  EXPECT_EQ(object().positive_speed_limit, 50000) << "the movement blocks' copy, in drive units";

  EXPECT_EQ(execute(MC_QX_LoadAxisPar, {.DataObjectName = "ipar1"}), Outcome::done());
  EXPECT_EQ(axis.limits.maximum.positive_speed, configured_speed);
  EXPECT_EQ(read_par<float>(ParId::MaxPositiveSpeed), 50000);

  EXPECT_EQ(execute(MC_QX_InitAxisPar), Outcome::done());
  EXPECT_EQ(read_par<float>(ParId::MaxPositiveSpeed), configured_speed);
  EXPECT_EQ(parameter(Parameter::MaxVelocity), 10000);
}

TEST_F(InitParameters, TheLibraryTakesOverWhatASubjectHasSent) {
  plc();
  axis.limits.maximum.positive_acceleration = 40000;
  axis.limits.jolt_time = 0.0001F;  // Shorter than the shortest that counts.
  EXPECT_EQ(execute(MC_QX_InitAxisSubjectPar, {.Subject = Subject::Limits}), Outcome::done());
  // The library counts the jolt time as 0.0004 s instead of 0.0001 s. The jerk is then 40000 /
  // 0.0004 = 100,000,000 in drive units, divided by the units factor for the axis.
  EXPECT_FLOAT_EQ(parameter(Parameter::MaxJerk), 40000 / 0.0004F / units_factor);

  axis.basis.trigger_stop.distance = 1234;
  axis.basis.trigger_stop.event = 21;  // Trigger 1, falling.
  EXPECT_EQ(execute(MC_QX_InitAxisSubjectPar, {.Subject = Subject::TriggerStop}), Outcome::done());
  // The distance comes first, low byte first: 1234 is 0x04D2, which gives D2 04 00 00. The event,
  // 21, is the fifth byte.
  const std::array<std::uint8_t, 5> shadow{0xD2, 0x04, 0, 0, 21};
  EXPECT_EQ(object().shadows.trigger_stop, shadow) << "a trigger stop sends only what differs";
}

TEST_F(InitParameters, WhatAnAxisMustBeForEachSubject) {
  using enum ErrorCode;
  // None in the second column means that the subject is accepted. Move fails for being no valid
  // subject here, not for the state of the axis.
  const struct {
    Subject subject;
    ErrorCode powered;  ///< On the powered axis at a standstill.
  } cases[] = {
      {Subject::Limits, None},
      {Subject::Global, NotInThisState},
      {Subject::DigitalInputs, NotInThisState},
      {Subject::Controller, None},
      {Subject::BasisMove, None},
      {Subject::StopConfiguration, NotInThisState},
      {Subject::Move, SubjectInvalid},
  };
  // All rows run one after the other on the same powered axis, so no row may change its state.
  make_ready();
  for (const auto& [subject, error] : cases) {
    const Outcome expected = error == None ? Outcome::done() : Outcome::failed(error);
    EXPECT_EQ(execute(MC_QX_InitAxisSubjectPar, {.Subject = subject}), expected)
        << to_underlying(subject);
  }
  // The Limits row above has already written the maximum speed. Without this, `was_written` would
  // find that write and the last check would fail.
  writes.clear();
  EXPECT_EQ(execute(MC_QX_InitAxisPar), Outcome::failed(ErrorCode::NotInThisState));
  EXPECT_FALSE(was_written(ParId::MaxPositiveSpeed)) << "nothing is sent";
}

TEST_F(InitParameters, AVirtualAxisHasNoControllerToInitialise) {
  use_virtual_axis();
  // The controller subject is refused when asked for by itself, yet the complete initialisation
  // further down succeeds on the same axis. It must therefore not fail over the part a virtual
  // axis lacks.
  EXPECT_EQ(
      execute(MC_QX_InitAxisSubjectPar, {.Axis = &virtual_axis, .Subject = Subject::Controller}),
      Outcome::failed(ErrorCode::NotForThisAxisType));
  EXPECT_EQ(
      execute(MC_QX_InitAxisSubjectPar, {.Axis = &virtual_axis, .Subject = Subject::BasisMove}),
      Outcome::done());
  EXPECT_EQ(execute(MC_QX_InitAxisPar, {.Axis = &virtual_axis}), Outcome::done());
}

TEST_F(InitParameters, ASaveOrLoadNeedsANameAndAModuleToLoad) {
  EXPECT_EQ(execute(MC_QX_SaveAxisPar, {}), Outcome::failed(ErrorCode::NoDataObjectName));
  EXPECT_EQ(execute(MC_QX_LoadAxisPar, {}), Outcome::failed(ErrorCode::NoDataObjectName));
  // A name is given this time, so the call gets past the name check and fails on the module that
  // does not exist.
  EXPECT_EQ(execute(MC_QX_LoadAxisPar, {.DataObjectName = "absent"}),
            Outcome::failed(ErrorCode::InitModuleLoadFailed));
}

TEST_F(InitParameters, ANameOfTwelveCharactersEndsInsideItsField) {
  // A module's name has at most ten characters, so no valid name is cut.
  EXPECT_EQ(execute(MC_QX_SaveAxisPar, {.DataObjectName = "twelve_chars"}),
            Outcome::failed(ErrorCode::InitModuleSaveFailed));
  // Eleven characters and the terminator fill the field. Copying all twelve would push the
  // terminator one byte further, into the value checked next.
  EXPECT_EQ(std::string_view{axis.init_module.name}, "twelve_char");
  EXPECT_EQ(axis.network.initialised, 1) << "the byte behind the name is the NC manager's";
}

struct FailedInitialisation : InitParameters {
  // The emulated drive can be told to refuse a parameter, which these tests need.
  FailedInitialisation() { use_emulated_drive(); }
};

TEST_F(FailedInitialisation, LeavesTheBasisShadowsForTheNextMovementToSend) {
  plc();
  // The refusal stays in force for both calls below. The same cause is reported as a subject
  // failure by one block and as a global failure by the other.
  drive().refuse(ParId::MaxPositiveSpeed, ErrorCode::ParameterOutOfRange);
  EXPECT_EQ(execute(MC_QX_InitAxisSubjectPar, {.Subject = Subject::Limits}),
            Outcome::failed(ErrorCode::SubjectInitFailed));
  EXPECT_EQ(execute(MC_QX_InitAxisPar), Outcome::failed(ErrorCode::GlobalInitFailed));
  // -1 is no possible speed limit, so it differs from whatever the next movement wants and that
  // movement sends the value again.
  EXPECT_EQ(object().basis_shadows.positive_speed, -1.0F);
  EXPECT_EQ(object().basis_shadows.negative_deceleration, -1.0F);
}

}  // namespace
}  // namespace kvx10::test
