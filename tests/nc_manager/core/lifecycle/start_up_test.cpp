// The manager's start from the data modules of a machine.

#include <gmock/gmock.h>

#include <kvx10/host/modules.hpp>

#include "support/manager_bench.hpp"

namespace kvx10::test {
namespace {

using host::Buffer;

/// The smallest configuration of one software-drive interface "If1", field by field.
Buffer configuration_bytes() {
  // The buffer begins as zeros, and only the fields that differ from zero are written.
  Buffer data(476);
  ByteWriter{data}.le<std::uint16_t>(0xFFFE).le<std::uint16_t>(1000);
  for (const std::size_t flag : {7, 12, 13, 18, 35}) data[flag] = 1;
  // The deployment refers to the interface by this name, so both must change together.
  copy_bytes(slice(MutableBytes{data}, 37), bytes_of_text("If1"));
  data[68] = 96;
  return data;
}

// The first name goes to node 1 and the second to node 2. Equal names produce the duplicate that
// the manager must refuse.
std::string deployment_text(const std::string& first_name = "Ax1",
                            const std::string& second_name = "Ax2") {
  const auto object = [](const std::string& name, int node) {
    return R"(<NcObject Name=")" + name +
           R"(" Type="ncAXIS" InterfaceType="GDV" InterfaceName="If1" NodeNumber=")" +
           std::to_string(node) + R"(" InitParameterModule="axinit" KorvexSimulation="STANDARD"/>)";
  };
  return "<NcDeployment>" + object(first_name, 1) + object(second_name, 2) + "</NcDeployment>";
}

// Builds the start values of an axis as a header and a run of blocks, each of which is copied to
// an offset in the axis structure.
Buffer init_bytes() {
  Buffer data;
  const auto put = [&](auto value) {
    const auto bytes = bytes_of(value);
    data.insert(data.end(), bytes.begin(), bytes.end());
  };
  put(std::uint32_t{12});
  for (const std::uint8_t byte : {128, 0, 0x31, 0x40, 0, 0, 255, 0, 1, 255, 0, 0}) put(byte);
  // Writes the byte length, the offset and then the values. Six floats at 364 give a length of 24
  // and fill 364 to 387. The C++ type of each argument sets its width, so an int in place of a
  // uint16_t would shift all that follows.
  const auto block = [&](std::uint16_t offset, auto... values) {
    put(static_cast<std::uint16_t>((sizeof values + ...)));
    put(offset);
    (put(values), ...);
  };
  block(324, std::uint16_t{1}, std::uint16_t{1}, std::uint16_t{1}, std::uint16_t{1},
        std::uint16_t{1});
  block(352, 10000, 1);
  block(364, 1e5F, 1e5F, 1e6F, 1e6F, 1e6F, 1e6F);
  block(396, 8000000, -8000000);
  block(408, 1e3F, 1e3F, 1e30F);
  block(624, 20, 20);
  block(704, 1e4F, 1e4F, 5e4F, 5e4F, 5e4F, 5e4F);
  // A length of zero ends the blocks.
  put(std::uint16_t{0});
  return data;
}

struct StartUp : ManagerTest {
  StartUp() { machine.add_task_class(host::TaskClass{1}, 2ms, 0ms); }

  // Must run before power-on, as the manager reads the modules while it starts. The names "axinit"
  // and "If1" tie the three modules together.
  void use_hand_written_modules(const std::string& first_name = "Ax1",
                                const std::string& second_name = "Ax2") {
    machine.add_module(
        host::make_data_module("kvx10cfg", NcModuleType::Configuration, configuration_bytes()));
    machine.add_module(host::make_data_module("KVX10MAP", NcModuleType::Deployment,
                                              deployment_text(first_name, second_name)));
    machine.add_module(
        host::make_data_module("axinit", NcModuleType::InitParameters, Bytes{init_bytes()}));
  }

  // Shared by the generated and the hand-written machine, which must lead to the same objects.
  void expect_two_axes() {
    EXPECT_EQ(nc_list().module_count, 2);
    EXPECT_EQ(nc_list().object_count, 19);
    EXPECT_EQ(ax2.size, sizeof(KVX10AXIS_typ));
    EXPECT_EQ(ax2.identity.interface_kind, InterfaceKind::SoftwareDrive);
    EXPECT_EQ(ax2.identity.node, 2);
    // A few of the INIT values, where the INIT module put them.
    const Bytes structure = bytes_of(ax2);
    EXPECT_EQ(load_le<float>(structure, 364), 1e5F);
    // The third float of the block at 408 lies at 408 + 2 * 4 = 416. In the same way the second
    // values at 396 and 624 are read at 400 and 628.
    EXPECT_EQ(load_le<float>(structure, 416), 1e30F);
    EXPECT_EQ(load_le<std::int32_t>(structure, 400), -8000000);
    EXPECT_EQ(load_le<std::int32_t>(structure, 628), 20);

    void* found = nullptr;
    EXPECT_EQ(ncalloc({0x8081, 2, 1, 1}, found), NcStatus::Ok);
    EXPECT_EQ(found, &ax2);
    // The second number of the request selects the axis, and with two axes 3 finds none.
    EXPECT_EQ(ncalloc({0x8081, 3, 1, 1}, found), NcStatus::NotFound);
  }
};

TEST_F(StartUp, BuildsTheObjectsOfTheMachine) {
  start();
  expect_two_axes();
}

TEST_F(StartUp, TheSameMachineStartsFromModulesWrittenByHand) {
  // Takes the library module off the list of those left out, so that this machine has it too.
  machine.omitted_modules.erase(host::module_names::library);
  use_hand_written_modules();
  start();
  expect_two_axes();
  EXPECT_EQ(take_errors(ax1), ErrorRecords{});
}

TEST_F(StartUp, ANameUsedTwiceStopsIt) {
  use_hand_written_modules("Ax1", "Ax1");
  power_on();
  plc().run_for(100ms);
  const host::LogEntry* twice = plc().logged("AccessName multiple used");
  ASSERT_NE(twice, nullptr) << plc().log_text();
  const host::LogEntry* aborted = plc().logged(10530);
  ASSERT_NE(aborted, nullptr);
  // Compares the places of the two entries in the log by address: the reason must stand ahead of
  // the abort.
  EXPECT_LT(twice, aborted);
  void* found = nullptr;
  EXPECT_EQ(ncalloc({0x8081, 2, 1, 1}, found), NcStatus::NoManager);
}

TEST_F(StartUp, ALongNameIsCutInTheStructure) {
  const std::string name(60, 'N');
  use_hand_written_modules(name);
  power_on();  // Its drive will not start: the name of its hardware variable is too long.
  const auto* structure = allocate<KVX10AXIS_typ>({0x8081, 1, 1, 1});
  ASSERT_NE(structure, nullptr);
  // One byte of the field is kept for the terminator, so a name of 60 characters loses its end.
  EXPECT_EQ(text_of(structure->identity.name), name.substr(0, sizeof structure->identity.name - 1));
}

}  // namespace
}  // namespace kvx10::test
