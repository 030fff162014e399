/*
 * Checks how init parameter modules reach an axis at power-on and how the axis saves and loads
 * them by command. A module holds blocks, each an offset into the axis structure with the bytes
 * for that place. Tests either store modules and power on, or name a module in the axis and run an
 * action, then look at the axis's module name, its error records and one speed value that shows
 * which blocks were applied.
 */
#include "support/manager_bench.hpp"

namespace kvx10::test {
namespace {

using host::InitParameters;

constexpr std::uint16_t speed_offset = offsetof(KVX10AXIS_typ, limits.maximum.positive_speed);

host::InitBlock speed_block(float speed) {
  return {speed_offset, host::to_buffer(bytes_of(speed))};
}

// The axis is set to expect a module named "own", so a test decides by the content of that module
// what start-up finds.
struct InitModules : ManagerTest {
  InitModules() { machine.axis("Ax1").with_init_module("own"); }

  float& speed() { return ax1.limits.maximum.positive_speed; }

  // Replaces all stored modules and powers on anew. Taking the errors empties them, so the next
  // start in the same test is judged on its own.
  ErrorRecords start_with_bytes(const host::ModuleBytes& module) {
    machine.modules = {module};
    power_on();
    return take_errors(ax1);
  }
  ErrorRecords start_with(const InitParameters& parameters) {
    return start_with_bytes(host::make_init_module("own", parameters));
  }

  bool run(NcAction action, std::string_view name) {
    // The controller has to be there before the name is set, because start-up writes
    // init_module.name itself.
    plc();
    set_text(ax1.init_module.name, name);
    return complete(ax1, action, ax1.init_module.done, ax1.init_module.error);
  }
  bool save(std::string_view name) { return run(actions::save_init_parameters, name); }
  bool load(std::string_view name) { return run(actions::load_init_parameters, name); }
};

TEST_F(InitModules, OneThatDoesNotFitLeavesAnErrorInTheAxis) {
  using enum ErrorCode;
  // The second block covers bytes 1157 to 1159 and still fits. Moved by one, to 1158, its last
  // byte is 1160, and the next start refuses it.
  EXPECT_EQ(start_with({.blocks = {speed_block(5), {1157, {0, 0, 9}}}}), ErrorRecords{});
  EXPECT_STREQ(ax1.init_module.name, "own");
  EXPECT_EQ(ax1.init_module.ident, plc().module("own")->id);

  EXPECT_EQ(start_with({.blocks = {speed_block(6), {1158, {0, 0, 9}}}}),
            only(InitModuleBlockInvalid, 24));
  // Blocks are applied in turn: the speed from the first block stays in the axis although the
  // second is refused. The empty module name shows that the module does not count as loaded.
  EXPECT_EQ(speed(), 6);
  EXPECT_STREQ(ax1.init_module.name, "");
  EXPECT_EQ(start_with({.type = NcObjectType::VirtualAxis}), only(InitModuleObjectType, 4));
  EXPECT_EQ(start_with({.version = 0x3130}), only(InitModuleVersion, 0x3130));
  // A module with another software id is treated as if it were absent, not as a faulty one.
  EXPECT_EQ(start_with({.software_id = 144}), only(InitModuleMissing));
}

TEST_F(InitModules, NoTruncationGoesUnnoticed) {
  const host::ModuleBytes whole = host::make_init_module("own", {{speed_block(1), speed_block(2)}});
  const Bytes data = host::ModuleView{whole}.data();
  for (std::size_t length = 0; length <= 32; length += 4) {
    // The shortened data is packed into a well-formed module again, so the fault lies in the
    // parameter data alone. Every length must give exactly one error.
    const auto cut =
        host::make_data_module("own", NcModuleType::InitParameters, data.first(length));
    EXPECT_EQ(start_with_bytes(cut).size(), 1U) << length;
  }
}

TEST_F(InitModules, OneCanAddressAnObjectByItsPlace) {
  InitParameters placed{.blocks = {speed_block(77)},
                        .interface_word = 0x8081,
                        .interface_index = 0,
                        .node = 1,
                        .channel = 0};
  // Both modules apply to the axis, "own" by its name and "placed" by its position. The 77 below
  // shows that the position wins, and the error reports that there were two.
  machine.add_module(host::make_init_module("own", {{speed_block(11)}}));
  machine.add_module(host::make_init_module("placed", placed));
  // The same place with another object type is a separate target, so this module goes to the
  // virtual axis there and not to ax1.
  placed.type = NcObjectType::VirtualAxis;
  machine.add_module(host::make_init_module("virtual", placed));
  power_on();

  EXPECT_EQ(take_errors(ax1), only(ErrorCode::InitModuleByPositionAndDeployment));
  EXPECT_EQ(speed(), 77);
  EXPECT_STREQ(ax1.init_module.name, "placed");
  auto& other = *allocate<KVX10AXIS_typ>(
      ncalloc_requests::object(InterfaceKind::SoftwareDrive, 0, 1, NcObjectType::VirtualAxis, 1));
  EXPECT_EQ(other.limits.maximum.positive_speed, 77);

  // A module saved from that template belongs to no place.
  ASSERT_TRUE(plc().run_until_axes_ready());
  set_text(other.init_module.name, "copy");
  ASSERT_TRUE(complete(other, actions::save_init_parameters, other.init_module.done,
                       other.init_module.error));
  const Bytes saved = plc().module("copy")->data();
  EXPECT_EQ(load_le<std::uint8_t>(saved, 4 + 6), 255);
  EXPECT_EQ(load_le<std::uint8_t>(saved, 4 + 10), 0);
}

TEST_F(InitModules, ALoadBringsBackWhatWasSaved) {
  // "own" already exists and is overwritten, while "fresh" is created by the save.
  for (const char* name : {"own", "fresh"}) {
    plc();
    speed() = 1234;
    ASSERT_TRUE(save(name));
    EXPECT_EQ(ax1.init_module.ident, plc().module(name)->id);
    // Changes the value after saving, so that 1234 can come only from the load.
    speed() = 1;
    ASSERT_TRUE(load(name));
    EXPECT_EQ(speed(), 1234);
  }
  EXPECT_EQ(plc().module("fresh")->stamp().changed.unpack().month, 3);
  EXPECT_EQ(take_errors(ax1), ErrorRecords{});

  // The axis starts with "own" again, which must now hold the saved 1234, so the save outlasts a
  // restart.
  plc().restart();
  EXPECT_EQ(speed(), 1234);
}

TEST_F(InitModules, SavingAndLoadingReportWhatIsInTheWay) {
  using enum ErrorCode;
  machine.add_module(host::make_init_module("virtual", {.type = NcObjectType::VirtualAxis}));
  machine.add_module(host::make_init_module("overlong", {{{1159, {1, 2}}}}));
  // A save must not overwrite a module that is no init module, belongs to another object type or
  // is damaged. The block of "overlong" covers bytes 1159 and 1160 and so ends one byte too far.
  const std::pair<const char*, ErrorCode> saves[] = {{"kvx10cfg", NotAnInitModule},
                                                     {"kvx10man", NotAnInitModule},
                                                     {"virtual", InitModuleObjectType},
                                                     {"overlong", InitModuleBlockInvalid},
                                                     {"no/name", ModuleNameInvalid}};
  for (const auto& [name, error] : saves) {
    EXPECT_FALSE(save(name));
    // Only the first record is compared. at() also makes the test fail if there is no record at
    // all.
    EXPECT_EQ(take_errors(ax1).at(0).number, error) << name;
  }
  EXPECT_FALSE(load("absent"));
  EXPECT_EQ(take_errors(ax1), only(DataModuleMissing));
  EXPECT_FALSE(load("kvx10cfg"));
  EXPECT_EQ(take_errors(ax1), only(DataModuleWrongType, 12 * 256 + 11));
}

TEST_F(InitModules, WithoutAnyThereIsNoTemplateToSaveInto) {
  // A new module is modelled on an init module that is already known. With none on any axis even a
  // valid new name cannot be saved.
  for (host::AxisDescription& axis : machine.axes) axis.without_init_module();
  EXPECT_FALSE(save("first"));
  EXPECT_EQ(take_errors(ax1), only(ErrorCode::InitTemplateMissing));
}

}  // namespace
}  // namespace kvx10::test
