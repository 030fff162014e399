/*
 * Sends initial parameters to the drives during start-up and checks which of them arrive, and in
 * what order. An axis has single parameters and named tables, and the single ones go first. The
 * tests differ in how far an error reaches: a refusal costs one parameter, a bad table entry the
 * remaining tables of that axis, and silence the rest of the transfer on the channel.
 */
#include "../network_bench.hpp"

namespace kvx10::test {
namespace {

constexpr ParId first = ParId::UserInteger1;
constexpr ParId second = ParId::UserInteger2;
constexpr std::uint16_t future_version = 0x4000;

struct InitialParameters : NetworkTest {
  // A reference into machine, which belongs to the base class and therefore exists before this
  // member is set.
  host::AxisDescription& axis = machine.axis("Ax1");

  // Lists each write of the parameter in the order received, so repeated values show the sequence
  // of the sources.
  std::vector<std::int32_t> values_of(ParId par_id, unsigned node = 1) {
    std::vector<std::int32_t> values;
    for (const auto& each : drive(node).writes_of(par_id)) values.push_back(each.value<int>());
    return values;
  }
};

// The values 2 and 4 carry a version newer than the drive's and are left out, which gives 1, 3, 5.
// The empty name between the two commas is passed over without an error.
TEST_F(InitialParameters, TheConfiguredOnesGoFirstAndNewerOnesAreSkipped) {
  axis.with_initial_parameter(first, 1).with_initial_parameter(first, 2);
  axis.initial_parameters.back().version_from = future_version;
  axis.with_parameter_table("a", {{first, "3"}, {first, "4", future_version}});
  axis.with_parameter_table("b", {{first, "5"}});
  axis.with_attribute("KorvexParameterModule", "a,,b");
  start();
  EXPECT_THAT(values_of(first), ElementsAre(1, 3, 5));
  EXPECT_THAT(take_errors(ax1), IsEmpty());
}

// Ten characters need two segments of six bytes, "012345" and "6789". The parameter after the text
// must still arrive.
TEST_F(InitialParameters, ALongTextTravelsInSegmentsOfTheSlot) {
  axis.with_parameter_table("a", {{host::EmulatedDrive::text_par_id, "0123456789"}, {first, "3"}});
  start();
  const auto segments = drive().writes_of(ParId::WriteSegment);
  EXPECT_EQ(text_of(Bytes{segments.at(0).data}.first(6)), "012345");
  EXPECT_EQ(text_of(Bytes{segments.at(1).data}.first(6)), "6789");
  EXPECT_THAT(drive().writes_of(ParId::WriteLastSegment), SizeIs(1));
  EXPECT_THAT(values_of(first), ElementsAre(3));
  EXPECT_THAT(take_errors(ax1), IsEmpty());
}

TEST_F(InitialParameters, ARefusedParameterCostsOnlyItself) {
  axis.with_initial_parameter(second, 1).with_initial_parameter(first, 2);
  axis.with_parameter_table("a", {}).with_parameter_table("b", {{second, "3"}, {first, "4"}});
  power_on();
  drive().refuse(second, ErrorCode::InvalidParId);
  ASSERT_TRUE(plc().run_until_axes_ready());

  EXPECT_THAT(values_of(first), ElementsAre(2, 4));
  // The first error comes from the single parameter. The other two belong to table b: its position
  // 1, counted from 0, and then the reason.
  EXPECT_THAT(take_errors(ax1), ElementsAre(Error(ErrorCode::InvalidParId),
                                            Error(ErrorCode::DeployedParTableFailed, 1),
                                            Error(ErrorCode::InvalidParId)));
  EXPECT_TRUE(plc().logged("Korvex Parameter table:"));
}

TEST_F(InitialParameters, AnErrorInATableCostsTheRestOfItsObjectsTables) {
  axis.with_parameter_table("a", {{first, "1"}, {first, "one"}, {first, "2"}});
  axis.with_parameter_table("b", {{first, "3"}});
  use_virtual_axis();
  machine.axis("VAx1").with_parameter_table("c", {{first, "4"}});
  machine.axis("Ax2").with_attribute("KorvexParameterModule", "nowhere");
  start();

  // Ax1 sends 1 and stops at "one", so 2 and the whole of table b are dropped. The 4 comes from
  // VAx1, which shares the drive but has its own list of tables.
  EXPECT_THAT(values_of(first), ElementsAre(1, 4));
  EXPECT_THAT(take_errors(ax1), ElementsAre(Error(ErrorCode::DeployedParTableFailed, 0),
                                            Error(ErrorCode::ParTableValueNotConvertible, 584)));
  EXPECT_THAT(take_error_numbers(ax2),
              ElementsAre(ErrorCode::DeployedParTableFailed, ErrorCode::ParTableMissing));
}

TEST_F(InitialParameters, SilenceEndsTheChannelsTransferButNotItsStart) {
  axis.with_initial_parameter(second, 1).with_initial_parameter(first, 2);
  power_on();
  // One unanswered write is enough. Unlike a refusal it ends the transfer, so the next parameter
  // is not sent, yet the axis still becomes ready.
  drive().ignore(second, 1);
  ASSERT_TRUE(plc().run_until_axes_ready());
  EXPECT_THAT(values_of(first), IsEmpty());
  EXPECT_THAT(take_errors(ax1), ElementsAre(Error(ErrorCode::CyclicWriteTimeout, 16'000)));
}

}  // namespace
}  // namespace kvx10::test
