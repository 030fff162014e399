/*
 * Builds configuration modules and deployment tables in memory, installs them on a simulated
 * controller and checks what read_nc_cfg makes of them. A test edits the module bytes or the
 * machine, then calls read() or read_modules(), which set up a new controller, fill the platform
 * functions and read into an empty configuration. The controller, functions and configuration are
 * shared by the fixture and replaced on each read, so checks always concern the latest one. Faults
 * in the configuration module come back as an error number in the outcome, while faults in a
 * deployment table appear as logger texts. The last test turns NetworkInit texts into
 * configuration words without a controller.
 */
#include "core/config/configuration.hpp"

#include <optional>
#include <string>

#include <gmock/gmock.h>

#include <kvx10/host/controller.hpp>

#include "core/config/network_init_par.hpp"
#include "core/platform/binding.hpp"

namespace kvx10::nc {
namespace {

using host::Buffer;
using testing::ElementsAre;
using testing::ElementsAreArray;
using Status = ConfigOutcome::Status;

// Describes an interface of either kind. With no nodes its list is written as zeros, and task
// class 0 leaves the class to the reader.
struct Interface {
  std::string name;
  std::vector<std::uint16_t> nodes = {};
  std::uint8_t task_class = 0;
};

/// The data of a configuration module, written out field by field.
Buffer configuration(const std::vector<Interface>& powerlink,
                     const std::vector<Interface>& software) {
  // The 36 fixed bytes are 31 of head, the Powerlink count, 3 skipped bytes and the software
  // count. One interface of each kind gives 36 + 544 + 440 = 1020 bytes.
  Buffer data(36 + 544 * powerlink.size() + 440 * software.size());
  ByteWriter writer{data};
  // The first word is the marker that the reader checks. The second, 1000, is the number of trace
  // records per node, from which trace_record_count() is worked out.
  writer.le<std::uint16_t>(0xFFFE).le<std::uint16_t>(1000).le<std::uint16_t>(100).seek(31);
  // Takes the whole node area from the outer writer, however few nodes there are, so the next
  // record starts at its fixed place. Unused slots stay zero.
  const auto write_nodes = [&](const Interface& interface, std::size_t room) {
    ByteWriter nodes{writer.take(room)};
    for (const std::uint16_t node : interface.nodes) nodes.le(node);
  };
  writer.byte(powerlink.size());
  for (const Interface& interface : powerlink) {
    // 32 + 1 + 5 bytes and 506 bytes of nodes make 544. With two bytes to a node there is room for
    // 253.
    writer.text(interface.name, 32).byte(interface.task_class).skip(5);
    write_nodes(interface, 506);
  }
  writer.skip(3);
  writer.byte(software.size());
  for (const Interface& interface : software) {
    // 1 + 34 + 1 + 4 bytes and 400 bytes of nodes make 440, with room for 200 nodes. Unlike in a
    // Powerlink record, the name starts at offset 1.
    writer.byte(0).text(interface.name, 34).byte(interface.task_class).skip(4);
    write_nodes(interface, 400);
  }
  return data;
}

// Offsets into the head of the module data, behind its three 16-bit words in bytes 0 to 5.
// configuration() leaves these bytes zero, and tests set them directly.
constexpr std::size_t task_class_byte = 6;
constexpr std::size_t link_variables_byte = 7;
constexpr std::size_t long_ring_byte = 19;

std::string object(const std::string& attributes) { return "<NcObject " + attributes + "/>"; }

/// Later attributes take the place of earlier ones.
std::string axis(const std::string& more = "") {
  return object(
      "Name='Ax' Type='ncAXIS' InterfaceType='Powerlink' InterfaceName='Bus' "
      "NodeNumber='1' " +
      more);
}
// Relies on later attributes winning: the interface type and name replace those of axis(), the
// node number stays 1, and more can replace any of them again.
std::string software_axis(const std::string& more = "") {
  return axis("InterfaceType='GDV' InterfaceName='If1' " + more);
}
std::string manager(const std::string& more) { return object("Name='M' Type='ncMANAGER' " + more); }

// data and machine, with hidden and simulation_target, are the input that a test may change before
// a read. plc, functions and config hold the result of the last read.
class Configuration : public testing::Test {
 protected:
  void add_table(const std::string& objects, const std::string& name = "KVX10MAP",
                 std::uint8_t software_id = 128) {
    const Buffer text = host::to_buffer("<NcDeployment>" + objects + "</NcDeployment>");
    // The deployment text goes into the second section of the module, and the first is left empty.
    machine.add_module(host::make_nc_module(
        name, {.type = NcModuleType::Deployment, .software_id = software_id}, {{}, text}));
  }

  ConfigOutcome read_modules(const host::Machine& stored) {
    plc.reset();
    // The controller is built without the modules and receives them one by one afterwards, in the
    // order in which they are stored.
    host::Machine empty = stored;
    empty.modules.clear();
    plc.emplace(empty);
    for (const host::ModuleBytes& module : stored.modules) plc->install_module(module);
    // Symbols have to be hidden before InitYrFunct fills the function set, or the set would
    // already hold them.
    for (const char* symbol : hidden) plc->hide_symbol(symbol);
    functions = {};
    EXPECT_TRUE(InitYrFunct(functions));
    config = {};
    return read_nc_cfg({functions, package_version, false, simulation_target}, config);
  }

  // Adds the configuration module and one table, behind any modules the test has already added,
  // for this read alone. The exchange hands over the extended machine and puts the former one
  // back, so reads in a loop do not pile up modules.
  ConfigOutcome read(const std::string& objects = "") {
    const host::Machine before = machine;
    machine.add_module(host::make_data_module("kvx10cfg", NcModuleType::Configuration, data));
    add_table(objects);
    return read_modules(std::exchange(machine, before));
  }

  std::vector<std::string> log() const {
    std::vector<std::string> texts;
    for (const host::LogEntry& entry : plc->log()) texts.push_back(entry.text);
    return texts;
  }

  // The base for most expectations: node 9 already exists on Bus, and the two software interfaces
  // have no nodes until a table adds some.
  Buffer data = configuration({{"Bus", {9}}}, {{"If1"}, {"If2"}});
  host::Machine machine = host::Machine::bare();
  std::vector<const char*> hidden;
  bool simulation_target = false;
  std::optional<host::Controller> plc;
  PlatformFunctionSet functions;
  NcConfig config;
};

TEST_F(Configuration, DeployedAxesJoinTheSortedNodeLists) {
  // Either module interface alone is enough.
  for (const char* missing : {"_SS_get_tab", "_moGetFirst"}) {
    hidden = {missing};
    const auto outcome =
        read(axis("NodeNumber='12'") + axis("Name='V' Type='ncV_ACHSE' NodeNumber='12'") +
             axis("AccessName='Second' NodeNumber='9' Channel='2'") +
             axis("Name='Off' NodeNumber='4' Disabled='true'") +
             axis("Name='On' NodeNumber='3' Disabled='1'") +
             software_axis("Name='Soft' InterfaceName='If2' NodeNumber='200'"));
    ASSERT_EQ(outcome.status, Status::Done) << plc->log_text();
    // Node 9 comes from the module, 12 and 3 from the table. The virtual axis and the second
    // channel add no duplicates of 12 and 9. Disabled='true' keeps node 4 out, but Disabled='1'
    // does not disable node 3.
    EXPECT_THAT(config.powerlink[0].nodes(), ElementsAre(3, 9, 12));
    EXPECT_THAT(config.software[1].nodes(), ElementsAre(200));
    // Six objects were given and the disabled one gets no record, so "Second" is at index 2 and
    // "Soft" at index 4.
    ASSERT_EQ(config.deployment.size(), 5U);
    EXPECT_EQ(config.deployment[2].name, "Second");
    // Channels count from 1 in the table and from 0 in the record, so Channel='2' becomes 1.
    EXPECT_EQ(config.deployment[2].channel, 1);
    EXPECT_EQ(config.deployment[4].interface_index, 1);
    // 1000 records for each of the four nodes 3, 9, 12 and 200.
    EXPECT_EQ(config.trace_record_count(), 4000U);

    // The copy that other software can ask for says the same.
    EXPECT_EQ(load_le<std::uint16_t>(config.data, 4), 252);
    // The first Powerlink record starts at 32 and its nodes at 32 + 38. The two bytes before them
    // hold the count, 3, followed by 3, 9 and 12 as 16-bit words and an empty slot.
    EXPECT_THAT(config.data.subspan(32 + 36, 10), ElementsAre(3, 0, 3, 0, 9, 0, 12, 0, 0, 0));
  }
}

TEST_F(Configuration, OptionsReachTheRecordsInAnyOrder) {
  KVX10AXIS_typ variable{};
  KVX10AXIS_typ array[2]{};
  machine.add_variable("Ax", variable).add_variable("Array", array);
  data[link_variables_byte] = 1;
  // The manager object below puts If1 into class 2, which needs a slower NC class than the
  // default.
  data[task_class_byte] = 3;
  simulation_target = true;
  const auto outcome = read(
      object("PLCopen_ModPos='3600,1' GDV_AX_HwPv='Hw' KorvexSimulation='complete' Name='Ax' "
             "NodeNumber='1' InterfaceName='If1' InterfaceType='GDV' Type='ncAXIS'") +
      axis("Name='Array' PLCopen_CyclicData_TaskClass='2' KorvexSimulation='OFF'") +
      manager("GDV_IF_TaskClass=' If1 ,2' NcManCtrl='10000' PrioNcIdleTask='30' CNC_Enabled='1'"));
  ASSERT_EQ(outcome.status, Status::Done) << plc->log_text();

  const auto records = config.deployment;
  EXPECT_EQ(records[0].modulo.period, 3600U);
  EXPECT_EQ(records[0].modulo.factor, 1U);
  EXPECT_EQ(records[0].hardware_variable, "Hw");
  EXPECT_EQ(records[0].simulation, SimulationMode::Complete);
  // The variable named like the axis is linked. "Array" also exists by name, but it is an array
  // and not a single axis structure, so its record gets none.
  EXPECT_EQ(records[0].variable, &variable);
  EXPECT_EQ(records[1].variable, nullptr);
  EXPECT_EQ(records[1].cyclic_data_task_class, 2U);
  // The simulation target is recorded as the origin although the object itself says OFF.
  EXPECT_EQ(records[1].simulation_origin, SimulationOrigin::SimulationTarget);
  // NcManCtrl is read as hexadecimal even without a prefix, so '10000' is 0x10000 and not ten
  // thousand.
  EXPECT_EQ(read_depl_nc_man_attr(config).flags, 0x10000U);
  EXPECT_EQ(config.idle_task_priority, 30U);
  // If1 is the one software interface with a node, so a single class is in use: 2, from ' If1 ,2'
  // with its blanks ignored. The second place stays 0.
  EXPECT_THAT(config.software_task_classes, ElementsAre(2, 0));
  EXPECT_THAT(log(), ElementsAre("If1: TaskClassNumber = 2", "PrioNcIdleTask: 30"));
}

TEST_F(Configuration, ABadObjectIsLoggedWithItsPlace) {
  const std::string syntax = "GDV_IF_TaskClass=\"<GDV_IF_Name>,<TaskClassNumber>\"";
  // Each element comes with the texts expected ahead of the two closing entries. Some values lie
  // just past a limit, such as software node 201. Node 65537 would turn into 1 if it were cut to
  // 16 bits, so it must be refused by its full value.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"<Other a='1'/>", {"Other", "Element name not 'NcObject'"}},
      {object("Type='ncAXIS'"), {"'AccessName' not defined"}},
      {object("Name='A'"), {"'Type' not defined"}},
      {axis("Type='ncCNC'"), {"ncCNC", "Invalid NC Object Type"}},
      {axis("InterfaceName=''"), {"'InterfaceName' not defined"}},
      {axis("InterfaceType=''"), {"'InterfaceType' not defined"}},
      {axis("InterfaceType='Virtual'"), {"Virtual", "Invalid Interface Type"}},
      {axis("InterfaceType='GDV'"), {"Bus", "IF Type: GDV", "IF not in NC configuration"}},
      {object("Name='A' Type='ncMODULE' InterfaceType='GDV' InterfaceName='If1'"),
       {"'NodeNumber' not defined"}},
      {software_axis("NodeNumber='201'"), {"201", "NodeNr invalid (see info)"}},
      {axis("NodeNumber='65537'"), {"65537", "NodeNr invalid (see info)"}},
      {axis("NodeNumber='9'"), {"Bus", "NodeNr also in HwCfg (see info)"}},
      {axis("Channel='0'"), {"'Channel' invalid"}},
      {axis("Channel='4'"), {"'Channel' invalid"}},
      {axis("NodeNumber='2'"), {"NC object repeatedly defined"}},
      {axis("Name='First'"), {"First", "AccessName multiple used"}},
      {axis("GDV_AX_HwPv='Hw'"), {"GDV_AX_HwPv", "Only for 'ncAXIS' at GDV IF"}},
      {axis("NcManCtrl='1'"), {"NcManCtrl", "Only for 'ncMANAGER'"}},
      {axis("PrioNcIdleTask='1'"), {"PrioNcIdleTask", "Attribute only for 'ncMANAGER'"}},
      {axis("Type='ncV_AXIS' CNC_Enabled='1'"), {"CNC_Enabled", "Only for 'ncAXIS'"}},
      {axis("Type='ncV_AXIS' NetworkInit='x'"), {"NetworkInit", "Only for 'ncAXIS', 'ncMANAGER'"}},
      {axis("Type='ncMODUL' PLCopen_ModPos='1'"),
       {"PLCopen_ModPos", "Only for 'ncAXIS', 'ncV_AXIS'"}},
      {axis("KorvexSimulation='on'"), {"on", "Invalid for 'KorvexSimulation':"}},
      {axis("CNC_Enabled='1' PLCopen_Disabled='1'"),
       {"PLCopen_Disabled", "Not, if also 'CNC_Enabled' is set"}},
      {software_axis("PLCopen_CyclicData_TaskClass='1'"),
       {"PLCopen_CyclicData_TaskClass", "Not for axes at GDV IF"}},
      {manager("GDV_IF_TaskClass='If1'"), {syntax, "Syntax error: TaskClassNumber missing"}},
      {manager("GDV_IF_TaskClass='If1,x'"),
       {syntax, "Syntax error: TaskClassNumber is no decimal digit"}},
      {manager("GDV_IF_TaskClass='If1,0'"), {"\"TaskClassNumber = 0\" is not allowed"}},
      {manager("GDV_IF_TaskClass='If1,1' GDV_IF_TaskClass='If1,2'"),
       {"If1: TaskClassNumber = 1", "Different values for TaskClassNumber for one GDV IF"}},
  };
  // Copied, because the closing entries are appended to expected while the cases are const.
  for (auto [element, expected] : cases) {
    SCOPED_TRACE(element);
    // The valid first object makes the bad one number 2 in its table. It also supplies the node
    // number 2 and the name "First" that the two cases about repeated objects collide with.
    const auto outcome = read(axis("Name='First' NodeNumber='2'") + element);
    EXPECT_EQ(outcome.status, Status::Error);
    // A fault in a table is told through the logger alone, and the outcome carries no error
    // record.
    EXPECT_TRUE(outcome.error.empty());
    expected.insert(expected.end(), {"NC object number (see info)", "NC Mapping table: KVX10MAP"});
    // Must be an ASSERT, since the next check follows the pointer to one of these entries.
    ASSERT_THAT(log(), ElementsAreArray(expected));
    EXPECT_EQ(plc->logged("NC object number")->info, 2U);
  }
}

TEST_F(Configuration, ADamagedTableIsLogged) {
  for (const auto& [text, reason] : {std::pair{"", "DeplSection empty"},
                                     {"<NcDepl", "Error first nc_xmlElOpenNext"},
                                     {"<Other></Other>", "First elem. not 'NcDeployment'"}}) {
    // The broken table stands ahead of the good one that read() adds, and the good one does not
    // rescue the result.
    machine.modules = {host::make_data_module("broken", NcModuleType::Deployment, text)};
    EXPECT_EQ(read(axis()).status, Status::Error);
    // These faults come before any object is reached, so there is no entry with an object number.
    EXPECT_THAT(log(), ElementsAre(reason, "NC Mapping table: broken"));
  }
}

TEST_F(Configuration, ATableCutOffAnywhereGivesItsWholeObjectsOrALoggerEntry) {
  // The closing tag is left out on purpose: a slash then appears only in the "/>" that ends an
  // object, and counting slashes counts whole objects.
  const std::string whole = "<NcDeployment>" + axis() + axis("Name='B' NodeNumber='2'");
  for (std::size_t length = 0; length <= whole.size(); length += 3) {
    machine.modules = {
        host::make_data_module("cut", NcModuleType::Deployment, whole.substr(0, length))};
    if (read().status == Status::Error) {
      EXPECT_TRUE(plc->logged("NC Mapping table: cut")) << length;
    } else {
      // A cut is allowed to succeed, but then just the completed objects may have records. A
      // half-read one would make the sizes differ.
      EXPECT_EQ(config.deployment.size(), std::ranges::count(whole.substr(0, length), '/'))
          << length;
    }
  }
}

TEST_F(Configuration, ACncTableCountsOnlyBesideACncManager) {
  // In the product's own table an interface type of Virtual or Other is an error. Here such
  // objects must not fail the read, and neither must the ncCNCSYS object.
  add_table(axis("Name='Cnc' NodeNumber='5' InitParameterModule='theirs'") +
                axis("Name='Soft' InterfaceType='Virtual' InterfaceName='GDV:If1'") +
                axis("Name='Unreal' InterfaceType='Virtual'") + axis("Type='ncCNCSYS'") +
                axis("InterfaceType='Other'"),
            "YRNC0MAP", 144);
  EXPECT_EQ(read(axis()).status, Status::Done);
  // Without the CNC manager the second table is passed over, and the axis from read() is all there
  // is.
  EXPECT_EQ(config.deployment.size(), 1U);

  machine.add_module(host::make_library_module("yrnc0man", 0x1000));
  ASSERT_EQ(read(axis()).status, Status::Done) << plc->log_text();
  // Two of the five CNC objects count, "Cnc" and "Soft", and the axis from read() is the third
  // record. The CNC records come first.
  ASSERT_EQ(config.deployment.size(), 3U);
  EXPECT_TRUE(config.deployment[0].belongs_to_cnc());
  // The module name 'theirs' given in the CNC table is not taken over.
  EXPECT_EQ(config.deployment[0].init_parameter_module, "");
  // A Virtual interface named 'GDV:If1' is resolved to the software interface If1, which gets the
  // default node 1.
  EXPECT_THAT(config.software[0].nodes(), ElementsAre(1));
}

TEST_F(Configuration, AModuleThatDoesNotFitGivesItsErrorNumber) {
  // Works on a copy of the machine, so the module of one check is not there in the next.
  const auto error_for = [&](const host::ModuleBytes& module) {
    host::Machine stored = machine;
    return read_modules(stored.add_module(module)).error;
  };
  const auto with_data = [&](const Buffer& bytes, std::uint16_t version = package_version) {
    return error_for(
        host::make_data_module("kvx10cfg", NcModuleType::Configuration, bytes, version));
  };
  using enum ErrorCode;
  EXPECT_EQ(read_modules(machine).error, error_of(ConfigMissing));
  EXPECT_EQ(error_for(host::make_library_module("kvx10cfg", 0x3140)),
            error_of(ConfigNotDataModule));
  EXPECT_EQ(error_for(host::make_data_module("kvx10cfg", NcModuleType::CamProfile, data)),
            error_of(ConfigWrongType, 11 * 256 + 27));
  EXPECT_EQ(with_data({}), error_of(ConfigEmpty, 2));
  EXPECT_EQ(with_data(data, 0x3130), error_of(ConfigVersion));
  EXPECT_EQ(with_data(data, 0x3149), ErrorRecord{});
  // The 36 bytes are enough for the head, but the first word is 0x1111 in place of 0xFFFE. The
  // marker is judged before the interface counts, which would be nonsense here too.
  EXPECT_EQ(with_data(Buffer(36, 0x11)), error_of(ConfigMarkerInvalid, 0x1111));
  // The full data has 36 + 544 + 2 * 440 = 1460 bytes. The cuts fall after the Powerlink count,
  // after the fixed bytes, after the Powerlink record, after the software count and 4 bytes before
  // the end.
  for (const std::size_t length : {32, 36, 576, 580, 1456}) {
    EXPECT_EQ(with_data({data.begin(), data.begin() + length}), error_of(ConfigTooShort, 2));
  }
  // The info is the interface index times 256 plus the node: 1 * 256 + 5 = 261. The repeated 5 is
  // found although the two are not next to each other.
  EXPECT_EQ(with_data(configuration({{"A"}, {"B", {5, 3, 5}}}, {})),
            error_of(PowerlinkNodeRepeated, 261));
  // One past the highest valid Powerlink node, 253. With interface index 0 the info is simply the
  // node number.
  EXPECT_EQ(with_data(configuration({{"A", {254}}}, {})), error_of(PowerlinkNodeInvalid, 254));
  EXPECT_EQ(with_data(configuration({}, {{"A", {201}}})), error_of(GdvNodeInvalid, 201));
  EXPECT_EQ(with_data(configuration({}, {{"A", {7, 7}}})), error_of(GdvNodeRepeated, 7));
  // A Powerlink name beginning with "GDV." stands for a software interface, which is refused when
  // the module also has software interfaces of its own.
  EXPECT_EQ(with_data(configuration({{"GDV.A"}}, {{"B"}})), error_of(GdvInterfaceConflict));
}

TEST_F(Configuration, WithoutNodesItIsOnlyAWarning) {
  data = configuration({}, {});
  EXPECT_EQ(read().status, Status::Warning);
  EXPECT_THAT(log(), ElementsAre("KVX10MAN: No axis configured"));
}

TEST_F(Configuration, APowerlinkNameCanStandForASoftwareInterface) {
  data = configuration({{"GDV.If1"}}, {});
  ASSERT_EQ(read(software_axis()).status, Status::Done) << plc->log_text();
  EXPECT_EQ(config.software[0].name, "If1");
  // The Powerlink record stays in the data and a software record of 440 bytes is added for If1.
  EXPECT_EQ(config.data.size(), data.size() + 440);

  // Once the name stands for a software interface, an axis can no longer reach it as Powerlink.
  EXPECT_EQ(read(axis("InterfaceName='GDV.If1'")).status, Status::Error);
  EXPECT_TRUE(plc->logged("Interface for NcObj not allowed"));
}

TEST_F(Configuration, AFullNodeListEndsAtItsCapacity) {
  Interface full{"Bus"};
  // Nodes 253 down to 1 fill all 506 bytes, so no zero marks the end of the list and reading on
  // would run into "Next". The order is also the reverse of the sorted one.
  for (std::uint16_t node = 253; node != 0; --node) full.nodes.push_back(node);
  data = configuration({full, {"Next", {1}}}, {});
  ASSERT_EQ(read().status, Status::Done);
  EXPECT_EQ(config.node_count(), 254U);
  EXPECT_EQ(text_of(Bytes{config.data}.subspan(32 + 544)), "Next");
  // 254 nodes times 1000 is 254000, which is held to the 16-bit maximum unless the long ring is
  // chosen, as below.
  EXPECT_EQ(config.trace_record_count(), 65535U);

  data[long_ring_byte] = 1;
  ASSERT_EQ(read().status, Status::Done);
  EXPECT_EQ(config.trace_record_count(), 254'000U);
}

TEST_F(Configuration, SoftwareInterfacesRunInTheNcClassAndOneFasterClass) {
  // The NC class byte is still zero and counts as class 1, so the class 2 of A would be slower
  // than the NC cycle and is refused.
  data = configuration({}, {{"A", {1}, 2}, {"B", {1}}, {"Unused", {}, 1}});
  EXPECT_EQ(read().status, Status::Error);
  EXPECT_THAT(log(), ElementsAre("GDV IF TaskClassNumber > 1 (NcMan TaskClassNumber) not allowed"));

  data[task_class_byte] = 3;
  ASSERT_EQ(read().status, Status::Done);
  // The NC class comes first and the faster one second. B has no class of its own and takes 3. The
  // class 1 of "Unused" does not count while that interface has no nodes.
  EXPECT_THAT(config.software_task_classes, ElementsAre(3, 2));
  EXPECT_EQ(config.software[1].task_class, 3);

  // An axis gives "Unused" a node, which makes class 1 a second faster class beside 2.
  EXPECT_EQ(read(software_axis("InterfaceName='Unused'")).status, Status::Error);
  EXPECT_TRUE(plc->logged("Only one GDV IF TaskClassNumber"));
}

TEST_F(Configuration, ManagerObjectsMustAgree) {
  const auto error_with = [&](const std::string& first, const std::string& second) {
    // The read itself succeeds even when the objects disagree. The conflict is found only by
    // read_depl_nc_man_attr.
    EXPECT_EQ(read(manager(first) + manager("Name='N' " + second)).status, Status::Done);
    return read_depl_nc_man_attr(config).error.number;
  };
  const std::string selection = "NetworkInit='SwNodeSelectHwConditionOff'";
  // Values are compared as numbers, so '0x2' and '2' agree.
  EXPECT_EQ(error_with("NcManCtrl='0x2' " + selection, "NcManCtrl='2' " + selection),
            ErrorCode::None);
  EXPECT_EQ(error_with("NcManCtrl='2'", "NcManCtrl='4'"), ErrorCode::NcManCtrlConflict);
  EXPECT_EQ(error_with(selection, "NetworkInit='x'"), ErrorCode::NetworkInitConflict);
  // BasisInitOff is valid for an axis, as the next test shows, but not for a manager object.
  EXPECT_EQ(error_with("NetworkInit='BasisInitOff'", ""), ErrorCode::GlobalNetworkInitInvalid);
}

TEST(NetworkInitPar, TheTextOfAnAxisBecomesItsConfigurationWord) {
  // AutomaticInitOn alone gives 0x83, with the bit of BasisInitOn set as well. Combined with
  // BasisInitOff that bit is cleared and 0x82 remains.
  for (const auto& [text, word] : {std::pair{"BasisInitOff", 0x80},
                                   {"BasisInitOn", 0x81},
                                   {"AutomaticInitOn", 0x83},
                                   {"BasisInitOff,AutomaticInitOn", 0x82},
                                   {"SwNodeSelectDigInNegHwEnd_0", 0x0484},
                                   {"SwNodeSelectDigInTrigger2_1", 0x9084}}) {
    NetworkInitPar parameters{.automatic_init_off = false};
    EXPECT_TRUE(read_NetworkInit(parameters, {.type = NcObjectType::Axis, .network_init = text}));
    EXPECT_EQ(parameters.configuration_word(), word) << text;
  }
  NetworkInitPar parameters;
  // A mere beginning of a valid word is not accepted.
  EXPECT_EQ(read_NetworkInit(parameters, {.type = NcObjectType::Axis, .network_init = "BasisInit"})
                .error()
                .number,
            ErrorCode::AxisNetworkInitInvalid);
}

}  // namespace
}  // namespace kvx10::nc
