/*
 * Downloads XML parameter tables to the drive and uploads the drive's values back into the same
 * table. The table is a data module addressed by a DatBlockUser, or a file named in the axis
 * structure. On an upload the table serves as the template: its IDs say what to read, and just the
 * values are replaced.
 */
#include "../network_bench.hpp"
#include "support/temporary_folder.hpp"

namespace kvx10::test {
namespace {

using host::EmulatedDrive;

/// A KORVEX parameter table in XML, stored as a data module under the name "table".
struct ParTable : NetworkTest {
  void offer(std::string_view xml) {
    machine.add_module(host::make_data_module("table", NcModuleType::ParameterTable, xml));
  }

  bool run(NcAction action, DatBlockUser& request) {
    set_text(request.name, "table");
    return submit(ax1, action, request);
  }

  // Reads the copy in the running PLC, which is the one an upload changes, and not the module in
  // the machine description.
  std::string stored_table() { return std::string{text_of(plc().module("table")->data())}; }
};

TEST_F(ParTable, AnUploadWritesTheDrivesValuesIntoTheTable) {
  offer(R"(<KorvexParameters><Axis><Parameter ID="584" Value="7"/>
<Parameter ID="1498" Value="first words"/></Axis></KorvexParameters>)");
  start();
  DatBlockUser download{};
  ASSERT_TRUE(run(actions::download_table, download));
  // The count is one of parameters and not of bytes.
  EXPECT_EQ(download.transferred, 2U);
  EXPECT_EQ(read<std::int32_t>(ax1, ParId::UserInteger1), 7);
  // A text goes in segments, padded to the length of its type.
  const auto text = drive().writes_of(EmulatedDrive::text_par_id).at(0);
  EXPECT_EQ(text.value<std::uint32_t>(), 32U);
  // The text announces 32 bytes, and still the segment has its full 252 bytes.
  EXPECT_EQ(drive().writes_of(ParId::WriteLastSegment).at(0).data.size(), 252U);

  // The drive now differs from the table, so the 9 expected below can only come from the drive.
  // The text and the line break between the parameters have to survive.
  write<std::int32_t>(ax1, ParId::UserInteger1, 9);
  DatBlockUser upload{};
  ASSERT_TRUE(run(actions::upload_table, upload));
  EXPECT_EQ(upload.transferred, 2U);
  EXPECT_EQ(upload.data_object_id, plc().module("table")->id);
  EXPECT_EQ(stored_table(), R"(<KorvexParameters><Axis><Parameter ID="584" Value="9"/>
<Parameter ID="1498" Value="first words"/></Axis></KorvexParameters>)");

  // Values longer than those in the table have all the room that they need.
  const std::string long_text = "thirty-two characters, no less!";
  // The old table is taken out first, so that the next start finds one module of this name.
  std::erase_if(machine.modules,
                [](const auto& each) { return host::ModuleView{each}.name() == "table"; });
  offer(R"(<KorvexParameters><Parameter ID="1498" Value=")" + long_text +
        R"("/><Parameter ID="584" Value="-2000000000"/></KorvexParameters>)");
  start();
  DatBlockUser long_values{};
  ASSERT_TRUE(run(actions::download_table, long_values));
  // The values are emptied, so the upload has to make room for 31 characters and for a number of
  // 11.
  offer(R"(<KorvexParameters><Parameter ID="1498" Value=""/><Parameter ID="584" Value=""/>)"
        "</KorvexParameters>");
  // The new table goes into the running PLC without another start, so the drive still has the
  // values just downloaded.
  plc().install_module(machine.modules.back());
  ASSERT_TRUE(run(actions::upload_table, upload));
  EXPECT_EQ(stored_table(), R"(<KorvexParameters><Parameter ID="1498" Value=")" + long_text +
                                R"("/><Parameter ID="584" Value="-2000000000"/>)"
                                "</KorvexParameters>");
  EXPECT_THAT(take_errors(ax1), IsEmpty());
}

TEST_F(ParTable, SkipsWhatDoesNotApplyAndStopsAtTheFirstError) {
  // Eleven levels that are never closed. The depth is reported while reading, before the missing
  // end tags matter.
  std::string nested;
  for (int level = 0; level < 11; ++level) nested += "<G>";
  // A disabled parameter and one for a later version than the drive's are skipped without an
  // error. An error ends the download, but what was written before it stays: in the third case 585
  // has been written when the second parameter turns out to have no ID. The info is the place of
  // the parameter counted from 1, the depth limit of 10, or the ID whose value cannot be
  // converted.
  const struct {
    std::string body;
    std::uint32_t written;
    ErrorRecord error;
  } cases[] = {
      {R"(<Parameter ID="584" Value="7" Disabled="True"/><Parameter ID="585" Value="3"/>)", 1, {}},
      {R"(<Parameter ID="584" Value="7" VersionFrom="0x3150"/>)", 0, {}},
      {R"(<Parameter ID="585" Value="3"/><Parameter Value="7"/>)",
       1,
       {{}, ErrorCode::ParTableIdMissing, 2}},
      {R"(<Parameter ID="584"/>)", 0, {{}, ErrorCode::ParTableValueMissing, 1}},
      {nested + R"(<Parameter ID="584" Value="7"/>)",
       0,
       {{}, ErrorCode::ParTableNestedTooDeep, 10}},
      {R"(<Parameter ID="584" Value="seven"/>)",
       0,
       {{}, ErrorCode::ParTableValueNotConvertible, 584}},
  };
  for (const auto& [body, written, error] : cases) {
    SCOPED_TRACE(body);
    std::erase_if(machine.modules,
                  [](const auto& each) { return host::ModuleView{each}.name() == "table"; });
    // The root element has another name than in the other tests, and is accepted as well.
    offer("<KorvexParameterTable>" + body + "</KorvexParameterTable>");
    start();
    DatBlockUser download{};
    EXPECT_EQ(run(actions::download_table, download), error.empty());
    // The cases use no other IDs than 584 and 585, so these two counts cover what was written.
    EXPECT_EQ(drive().writes_of(ParId::UserInteger1).size() +
                  drive().writes_of(ParId::UserInteger2).size(),
              written);
    EXPECT_EQ(take_errors(ax1), error.empty() ? ErrorRecords{} : ErrorRecords{error});
  }
}

TEST_F(ParTable, OneInAFileIsNamedInTheAxisStructureAndWrittenBackThere) {
  TemporaryFolder folder;
  machine.add_file_device("Disk", folder.path());
  folder.write("table.xml",
               R"(<KorvexParameters><Parameter ID="584" Value="7"/></KorvexParameters>)");
  start();
  DataBlockService& block = ax1.data_block;
  set_text(block.device, "Disk");
  set_text(block.name, "table.xml");
  block.source = DataSource::File;
  ASSERT_TRUE(
      complete(ax1, {Subject::AxisParameterTable, Action::Download}, block.done, block.error));
  // One parameter was transferred; the length does not give the size of the file.
  EXPECT_EQ(block.length, 1U);
  EXPECT_EQ(read<std::int32_t>(ax1, ParId::UserInteger1), 7);

  // The device, name and source are still set from the download, so the upload goes back to the
  // same file.
  write<std::int32_t>(ax1, ParId::UserInteger1, -3);
  ASSERT_TRUE(
      complete(ax1, {Subject::AxisParameterTable, Action::Upload}, block.done, block.error));
  EXPECT_EQ(folder.read("table.xml"),
            R"(<KorvexParameters><Parameter ID="584" Value="-3"/></KorvexParameters>)");
  EXPECT_THAT(take_errors(ax1), IsEmpty());
}

}  // namespace
}  // namespace kvx10::test
