// How the library binds to the NC manager, what it refuses, and what it tells the logger.

#include <cstdint>
#include <string>

#include "frame/startup/binding.hpp"
#include "support/bare_axes.hpp"

namespace kvx10::test {
namespace {

struct LibraryStart : AxisRig {
  /// Of any block that checks its axis.
  ErrorCode block_error() {
    std::int32_t value = 0;
    return execute(MC_QX_ReadParID,
                   {.ParID = ParId::UserInteger1, .DataAddress = &value, .DataType = ParType::I4})
        .error;
  }

  // The lookup gives a pointer to the matching entry, null if none was written, so a test can only
  // tell that a text was logged, not how often.
  [[nodiscard]] bool logged(const std::string& text) { return plc().logged(text) != nullptr; }
};

TEST_F(LibraryStart, WithoutAManagerTheLibraryStaysPassiveAndSilent) {
  // The manager is taken out before the controller starts, since the library looks for it while
  // starting up.
  machine.without_module(host::module_names::manager);
  switch_controller_on();
  EXPECT_EQ(block_error(), ErrorCode::AxisInitFailed);
  EXPECT_EQ(plc().logged(to_underlying(ErrorCode::LibraryLogEntry)), nullptr);
  EXPECT_EQ(plc().logged(to_underlying(ErrorCode::LibraryInitFailed)), nullptr);
}

/// The configuration must match the manager's version too, so no whole controller runs another one.
TEST(LibraryBinding, RefusesAManagerOfAnotherVersionOrRevision) {
  // The first row is accepted and each later row departs from it in one field. Version 0x3150 is a
  // mismatch with 0x3141, whereas 0x1100 gets a text of its own.
  const struct {
    std::uint16_t revision, version, modules;
    const char* refusal;  ///< Null: accepted.
  } cases[] = {
      {2, 0x3141, 1, nullptr},
      {2, 0x3150, 1, "NC-Man, MC-Lib version mismatch"},
      {2, 0x1100, 1, "NC-Man not supporting MC-lib"},
      {3, 0x3141, 1, "wrong revision MC_NC_LIST_REV"},
      {2, 0x3141, 0, "no NC-objects found"},
  };
  for (const auto& [revision, version, modules, refusal] : cases) {
    NcList nc_list;
    nc_list.revision = revision;
    nc_list.version = version;
    nc_list.module_count = modules;
    const mc::StartResult result = mc::check_nc_list(platform::status::ok, &nc_list);
    // A result that tests true is a refusal and carries its text; an accepted list gives a result
    // that tests false.
    EXPECT_EQ(result ? std::string{result->text} : "", refusal ? refusal : "")
        << std::hex << version;
  }
  const NcList nc_list;
  EXPECT_TRUE(mc::check_nc_list(to_underlying(NcStatus::StartupError), &nc_list))
      << "a manager with a start-up error has no list for the library";
}

TEST_F(LibraryStart, WithoutAPeriodSoftwareEndsAreKeptWhereAFloatTellsPositionsApart) {
  // Both ends lie beyond 2^23 = 8388608, above which neighbouring floats are at least 1 apart.
  // With no period to bound positions, the library pulls the ends in to 8388607 and -8388608 and
  // logs one line for each.
  described.with_parameters([](KVX10AXIS_typ& parameters) {
    parameters.limits.positive_software_end = 10'000'000;
    parameters.limits.negative_software_end = -10'000'000;
  });
  run_cycles();
  EXPECT_EQ(axis.limits.positive_software_end, 8388607);
  EXPECT_EQ(axis.limits.negative_software_end, -8388608);
  for (const char* text : {"Axis", "PLCopen MC axis period is zero",
                           "POS_SW_END adjusted to 8388607", "NEG_SW_END adjusted to -8388608"}) {
    EXPECT_TRUE(logged(text)) << text;
  }
}

TEST_F(LibraryStart, APeriodBeyondTheRangeOfAFloatCountsAsNone) {
  // 8388608 is one more than the largest software end the library keeps, 8388607. The axis is then
  // treated as having no period, and the drive isn't sent one either.
  described.with_period(8388608, 1);
  run_cycles(10);
  EXPECT_EQ(mc::object_of(axis).modulo.period, 0);
  for (const DriveWrite& write : writes) EXPECT_NE(write.par_id, ParId::PositionPeriod);
}

TEST_F(LibraryStart, AnAxisWithoutPLCopenTakesItsVirtualAxisAlong) {
  // The attribute is given to the described axis alone, yet blocks on either axis must fail, the
  // virtual one included.
  described.with_attribute("PLCopen_Disabled", "1");
  use_virtual_axis();
  switch_controller_on();
  run_cycles(100);
  for (KVX10AXIS_typ* each : {&axis, &virtual_axis}) {
    std::int32_t value = 0;
    EXPECT_EQ(execute(MC_QX_ReadParID, {.Axis = each,
                                        .ParID = ParId::UserInteger1,
                                        .DataAddress = &value,
                                        .DataType = ParType::I4}),
              Outcome::failed(ErrorCode::AxisInvalid));
  }
}

}  // namespace
}  // namespace kvx10::test
