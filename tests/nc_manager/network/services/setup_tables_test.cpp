/*
 * Runs a drive setup whose parameters come from an XML table in a data module, and saves the
 * drive's values back into that table. A test offers its tables before the PLC starts, names one
 * in the setup area and runs the start or save action. The emulated drive does not end a setup by
 * itself, so a successful start needs let_the_drive_finish() between the action and the wait for
 * its result.
 */
#include "../network_bench.hpp"

namespace kvx10::test {
namespace {

constexpr NcAction setup_from_table{Subject::Setup, Action::Start};
constexpr NcAction save_setup{Subject::Setup, Action::Save};

/// A setup whose parameters come from a KORVEX parameter table, on an emulated drive.
struct SetupTable : NetworkTest {
  SetupArea& setup() { return ax1.setup; }

  void offer(std::string_view name, std::string_view xml) {
    machine.add_module(host::make_data_module(name, NcModuleType::ParameterTable, xml));
  }

  // Waits for done or error, so it suits a save or a start that is refused. A start that succeeds
  // would wait here for a drive that nobody moves on.
  bool run(NcAction action, std::string_view table) {
    set_text(setup().data_object, table);
    return complete(ax1, action, setup().done, setup().error);
  }

  /// The drive ends the setup well once it has been started.
  void let_the_drive_finish() {
    // The quality is in place before the state goes to 0, so the result is there when the setup
    // ends. The state changes only after the command has arrived, or the end would come before the
    // start.
    drive().set(ParId::SetupQuality, 0.9F);
    EXPECT_TRUE(until([&] { return !drive().writes_of(ParId::SetupCommand).empty(); }));
    drive().set(ParId::SetupState, 0);
  }
};

TEST_F(SetupTable, SendsTheTableBeforeTheStartAndSavesTheDrivesValuesBack) {
  offer("setup", R"(<KorvexParameters><Parameter ID="584" Value="7"/>
<Parameter ID="585" Value="8" VersionFrom="0x3150"/></KorvexParameters>)");
  start();
  set_text(setup().data_object, "setup");
  ASSERT_EQ(execute(ax1, setup_from_table), NcStatus::Ok);
  let_the_drive_finish();
  ASSERT_TRUE(until([&] { return setup().done || setup().error; }));
  EXPECT_TRUE(setup().done);
  const std::vector<ParId> written = drive().written_par_ids();
  const auto value = std::ranges::find(written, ParId::UserInteger1);
  ASSERT_NE(value, written.end());
  // Compares positions in the order the drive received the writes: the table value must come
  // before the start command.
  EXPECT_LT(value - written.begin(),
            std::ranges::find(written, ParId::SetupCommand) - written.begin());
  EXPECT_THAT(drive().writes_of(ParId::UserInteger2), IsEmpty());

  // The drive now holds 11 while the table still says 7, so the saved text shows which of the two
  // was used.
  drive().write(ParId::UserInteger1, 11);
  ASSERT_TRUE(run(save_setup, "setup"));
  EXPECT_EQ(setup().saved_ident, plc().module("setup")->id);
  // The tag and the first entry take 18 + 32 = 50 characters. The line break and the next "<" make
  // 52, so the layout of the table is kept as well.
  EXPECT_EQ(plc().module("setup")->text().substr(0, 52),
            R"(<KorvexParameters><Parameter ID="584" Value="11"/>)"
            "\n<");
  EXPECT_THAT(take_errors(ax1), IsEmpty());
}

TEST_F(SetupTable, ATableThatCannotBeSentStopsTheSetupBeforeItStarts) {
  using enum ErrorCode;
  std::string fifty;
  for (int i = 0; i < 50; ++i) fifty += R"(<Parameter ID="584" Value="1"/>)";
  offer("long", "<KorvexParameters>" + fifty + "</KorvexParameters>");
  offer("text", R"(<KorvexParameters><Parameter ID="1498" Value="x"/></KorvexParameters>)");
  offer("reserved", R"(<KorvexParameters><Parameter ID="32784" Value="1"/></KorvexParameters>)");
  start();
  // The info differs by case: 49 for a table of 50 entries, the parameter number 1498 for the
  // text. The reserved number is reported in the record's parameter field instead.
  const std::pair<const char*, ErrorRecord> cases[] = {
      {"", {{}, DataObjectNameMissing, 0}},
      {"long", {{}, SetupTableTooLong, 49}},
      {"text", {{}, SetupValueTooLong, 1498}},
      {"reserved", {ParId{32784}, ParIdReserved, 3}},
  };
  for (const auto& [table, error] : cases) {
    SCOPED_TRACE(table);
    // Forgets the requests of the previous case, so the check for a start command covers this
    // table alone.
    drive().requests.clear();
    EXPECT_FALSE(run(setup_from_table, table));
    EXPECT_THAT(take_errors(ax1), ElementsAre(error));
    EXPECT_THAT(drive().writes_of(ParId::SetupCommand), IsEmpty());
  }
}

}  // namespace
}  // namespace kvx10::test
