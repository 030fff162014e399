/*
 * Saves parameter trace configurations to data modules and files, loads them back and compares the
 * result with what was saved. The fixture holds one configuration to save and one to load into,
 * and run() passes either to a new block and keeps that block's error record. A load packs the
 * channels in use to the front, so a loaded configuration is compared with the packed form of the
 * saved one. The last test switches, reads and saves the network trace instead.
 */
#include <cstring>
#include <filesystem>

#include "support/trace_rig.hpp"

namespace kvx10::test {
namespace {

struct TraceConfig : TraceRig {
  ParTraceConfigurationData saved{};
  ParTraceConfigurationData loaded{};

  TraceConfig() {
    ParTraceConfiguration& config = saved.Configuration;
    config = configuration(ax1, ax2);
    config.Delay = -0.01F;
    config.NetTriggerDelay = 0.002F;
    config.Trigger.Window = 25;
    config.Trigger.Event = TraceEvent::EnteringAbove;
    // Leaves a gap at 1 with used entries behind it, so that packing shows: the entry at 4 has to
    // move to 3 or lower.
    config.Channel[1] = {};
    config.Channel[4] = {&ax2, ParId::SetPosition};
    config.Channel[7] = {&ax1, ParId::ActualPosition};
  }

  // For many failures the outcome is only SeeErrorRecord, so the record is copied for the test,
  // which does not get to see the block.
  Outcome run(ParTraceConfigCommand command, ParTraceConfigurationData& data, const DatObj& from) {
    auto& block =
        add(MC_QX_ParTraceConfig, {.Command = command, .Configuration = &data, .DatObj = from});
    const Outcome outcome = execute(block);
    last_error_ = block.ErrorRecord;
    return outcome;
  }

  /// The entries in use, packed as a load packs them.
  static ParTraceConfiguration packed(ParTraceConfiguration config) {
    ParTraceConfiguration result = config;
    // Emptied first, so that the entries behind the packed ones are blank and do not keep old
    // channels.
    result.Channel = {};
    std::size_t next = 0;
    for (const ParTraceChannel& channel : config.Channel) {
      // An entry counts only with both an object and a parameter, and the order is kept: if just 4
      // and 7 were in use, they would land at 0 and 1.
      if (channel.NcObject && channel.ParID != ParId::None) result.Channel[next++] = channel;
    }
    return result;
  }

  // Compares raw bytes, so floats such as the delay of -0.01 must survive the way through text bit
  // for bit, and unused channels must be blank.
  static bool same(const ParTraceConfiguration& a, const ParTraceConfiguration& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }

  AxisError last_error_{};
};

TEST_F(TraceConfig, ASavedConfigurationLoadsBackEqualFromADataModuleAndFromAFile) {
  make_both_ready();
  for (const DatObj& where : {target("cfg"), target("cfg", DatObjType::File)}) {
    ASSERT_EQ(run(ParTraceConfigCommand::Save, saved, where), Outcome::done())
        << to_underlying(last_error_.Number);
    // The 7 shows that a load resets the status, and the blank rest keeps the second round from
    // passing on what the first one loaded.
    loaded = {.Status = 7};
    ASSERT_EQ(run(ParTraceConfigCommand::Load, loaded, where), Outcome::done())
        << to_underlying(last_error_.Number);
    EXPECT_EQ(loaded.Status, 0U);
    EXPECT_TRUE(same(loaded.Configuration, packed(saved.Configuration)));
  }
  const auto module = plc().module("cfg");
  ASSERT_TRUE(module);
  EXPECT_EQ(module->descriptor().type, NcModuleType::ParameterTraceConfiguration);
  // The two targets differ in their head: the module's text has a file description, while the file
  // goes straight to the configuration.
  EXPECT_TRUE(module->text().starts_with("<Trace>\n<FileDescription Name=\"\" />\n"));
  const std::string file = folder.read("cfg.mtc");
  EXPECT_TRUE(file.starts_with("<Trace>\n<Configuration Type=\"PARID\" Active=\"true\">\n"));
  EXPECT_NE(file.find("Condition=\"ncABOVE_WINDOW+ncENTRY\""), std::string::npos);
  EXPECT_TRUE(file.ends_with("</Channels>\n</Configuration>\n</Trace>"));
}

TEST_F(TraceConfig, ADocumentThatNamesAnUnknownObjectLeavesTheConfigurationAsItWas) {
  make_both_ready();
  // The sampling values stand before the channel with the unknown object, so a load that took over
  // values while reading could leave them behind.
  folder.write("bad.mtc",
               "<Trace><Configuration Type=\"PARID\" Active=\"true\">"
               "<Sampling SamplingTime=\"0.002\" TracingTime=\"1\"></Sampling><Channels>"
               "<Channel Traced=\"True\" NcObject=\"Ax9\" ID=\"113\" />"
               "</Channels></Configuration></Trace>");
  ASSERT_EQ(run(ParTraceConfigCommand::Save, saved, target("cfg")), Outcome::done());
  // Starts from the unpacked configuration, gaps included, so even a mere packing by the failed
  // load would be noticed.
  loaded = saved;
  EXPECT_EQ(run(ParTraceConfigCommand::Load, loaded, target("bad", DatObjType::File)),
            Outcome::failed(ErrorCode::SeeErrorRecord));
  EXPECT_EQ(last_error_.Number, ErrorCode::MtcChannelObjectInvalid);
  EXPECT_TRUE(same(loaded.Configuration, saved.Configuration));
  ASSERT_EQ(run(ParTraceConfigCommand::Load, loaded, target("cfg")), Outcome::done());
  EXPECT_TRUE(same(loaded.Configuration, packed(saved.Configuration)));
}

TEST_F(TraceConfig, ATriggerThatIsNoTestDataPointIsSavedUntracedAndPassedOverByALoad) {
  make_both_ready();
  // The trigger must come back with this parameter, while the untraced channel written for it must
  // not turn up as a further entry in Channel.
  saved.Configuration.Trigger.ParID = ParId::ActualSpeed;
  ASSERT_EQ(run(ParTraceConfigCommand::Save, saved, target("cfg", DatObjType::File)),
            Outcome::done());
  EXPECT_NE(folder.read("cfg.mtc").find("<Channel Traced=\"False\" NcObject=\"Ax1\" ID=\""),
            std::string::npos);
  ASSERT_EQ(run(ParTraceConfigCommand::Load, loaded, target("cfg", DatObjType::File)),
            Outcome::done());
  EXPECT_TRUE(same(loaded.Configuration, packed(saved.Configuration)));
}

TEST_F(TraceConfig, BadInputsAndBadTargetsFail) {
  make_both_ready();
  // No configuration is given here, which the block reports directly, as it does an unknown
  // command; a bad target or content is reported through the error record.
  EXPECT_EQ(execute(MC_QX_ParTraceConfig, {.Command = ParTraceConfigCommand::Save}),
            Outcome::failed(ErrorCode::DataAddressInvalid));
  EXPECT_EQ(run(ParTraceConfigCommand{1}, saved, target("cfg")),
            Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(run(ParTraceConfigCommand::Save, saved, target("")),
            Outcome::failed(ErrorCode::SeeErrorRecord));
  EXPECT_EQ(last_error_.Number, ErrorCode::DataObjectNameMissing);
  EXPECT_EQ(run(ParTraceConfigCommand::Save, saved, target("../x", DatObjType::File)),
            Outcome::failed(ErrorCode::SeeErrorRecord));
  // The name points to the parent of the test's folder, so that is where a file would appear if
  // the path were followed.
  EXPECT_FALSE(
      std::filesystem::exists(std::filesystem::path{folder.path()}.parent_path() / "x.mtc"));
  // Spoils the shared configuration, so it comes after the checks that need a good one.
  saved.Configuration.Trigger.Event = TraceEvent{41};
  EXPECT_EQ(run(ParTraceConfigCommand::Save, saved, target("cfg")),
            Outcome::failed(ErrorCode::SeeErrorRecord));
  EXPECT_EQ(last_error_.Number, ErrorCode::TraceTriggerEventInvalid);
}

TEST_F(TraceConfig, TheNetworkTraceIsSwitchedAndSaved) {
  make_both_ready();
  auto& on = add(MC_QX_NetTrace, {.Command = NetTraceCommand::SwitchOn});
  EXPECT_EQ(execute(on), Outcome::done());
  // Stays enabled for the rest of the test, so that the same block shows 1 while the trace is on
  // and 0 after it is switched off.
  auto& status = add(MC_QX_ReadNetTraceStatus, {.Enable = true});
  run_cycles(2);
  EXPECT_TRUE(status.Valid);
  EXPECT_EQ(status.TraceStatus, 1);
  auto& save = add(MC_QX_NetTrace,
                   {.Command = NetTraceCommand::Save, .Parameters = {.DatObj = target("net1")}});
  EXPECT_EQ(execute(save), Outcome::done());
  EXPECT_TRUE(plc().module("net1"));
  EXPECT_EQ(execute(MC_QX_NetTrace, {.Command = NetTraceCommand{999}}),
            Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(execute(MC_QX_NetTrace, {.Command = NetTraceCommand::SwitchOff}), Outcome::done());
  run_cycles(2);
  EXPECT_EQ(status.TraceStatus, 0);
}

}  // namespace
}  // namespace kvx10::test
