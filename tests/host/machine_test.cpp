#include <functional>

#include <gmock/gmock.h>

#include <kvx10/host/machine.hpp>

namespace kvx10::host {
namespace {

using namespace std::chrono_literals;
using testing::AllOf;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::ThrowsMessage;

class MachineModules : public testing::Test {
 protected:
  MachineModules() {
    machine.add_axis("Ax1", axes[0]).on_software_drive(1);
    machine.add_axis("Ax2", axes[1]).on_software_drive(2);
  }

  ModuleView module(std::size_t index) {
    written = machine.data_modules();
    return {written.at(index)};
  }

  /// The structure after the blocks of an INIT module were copied into zeros.
  static Buffer applied(const ModuleView& init) {
    Buffer structure(sizeof(KVX10AXIS_typ));
    ByteReader blocks{slice(init.data(), 16)};
    while (const auto length = blocks.le<std::uint16_t>()) {
      const auto offset = blocks.le<std::uint16_t>();
      copy_bytes(slice(MutableBytes{structure}, offset), blocks.take(length));
    }
    return structure;
  }

  KVX10AXIS_typ axes[3]{};
  Machine machine{.cycle = 2ms};
  std::vector<ModuleBytes> written;
};

Buffer minimal_configuration(std::size_t size) {
  Buffer data(size);
  ByteWriter{data}.le<std::uint16_t>(0xFFFE).le<std::uint16_t>(1000);
  data[7] = data[12] = data[13] = data[18] = 1;
  return data;
}

TEST_F(MachineModules, TheMinimalConfigurationIsExactToTheByte) {
  Buffer expected = minimal_configuration(476);
  expected[35] = 1;
  copy_bytes(slice(MutableBytes{expected}, 37), bytes_of_text("If1"));
  expected[68] = 96;
  const ModuleView configuration = module(0);
  EXPECT_EQ(configuration.name(), "kvx10cfg");
  EXPECT_EQ(configuration.kind(), platform::ModuleKind::NcData);
  EXPECT_EQ(configuration.version(), 0x3140);
  EXPECT_THAT(slice(configuration.section(0), 28, 2), ElementsAre(11, 128));
  EXPECT_TRUE(configuration.section(1).empty());
  EXPECT_THAT(configuration.data(), ElementsAreArray(expected));

  for (AxisDescription& axis : machine.axes) axis.on_powerlink(axis.node);
  expected = minimal_configuration(580);
  expected[31] = 1;
  copy_bytes(slice(MutableBytes{expected}, 32), bytes_of_text("If1"));
  EXPECT_EQ(machine.configuration_data(), expected);
}

TEST_F(MachineModules, TheDeploymentNamesEachAxisWithItsOptions) {
  machine.axis("Ax2")
      .on_powerlink(7, "Bus")
      .on_channel(2)
      .with_period(3600, 10)
      .without_init_module()
      .with_parameter_table("one", {})
      .with_parameter_table("two", {});
  machine.manager.control_flags = 0x402;
  EXPECT_EQ(module(1).text(),
            R"(<NcDeployment>
  <NcObject Name="NcManager" Type="ncMANAGER" NcManCtrl="0x402"/>
  <NcObject Name="Ax1" Type="ncAXIS" InterfaceType="GDV" InterfaceName="If1" NodeNumber="1" )"
            R"(InitParameterModule="axinit" KorvexSimulation="STANDARD"/>
  <NcObject Name="Ax2" Type="ncAXIS" InterfaceType="Powerlink" InterfaceName="Bus" NodeNumber="7" )"
            R"(Channel="2" KorvexParameterModule="one,two" PLCopen_ModPos="3600,10"/>
</NcDeployment>
)");
}

TEST_F(MachineModules, TheDefaultInitModuleHoldsWhatAnAxisNeedsToMove) {
  Buffer expected(sizeof(KVX10AXIS_typ));
  const auto put = [&](std::size_t first, std::size_t last, auto value) {
    for (auto at = first; at <= last; at += sizeof value) store_le(expected, at, value);
  };
  put(324, 332, std::uint16_t{1});
  put(352, 352, 10000);
  put(356, 356, 1);
  put(364, 368, 1e5F);
  put(372, 384, 1e6F);
  put(396, 396, 8000000);
  put(400, 400, -8000000);
  put(408, 412, 1e3F);
  put(416, 416, 1e30F);
  put(624, 628, 20);
  put(704, 708, 1e4F);
  put(712, 724, 5e4F);
  const ModuleView init = module(2);
  EXPECT_EQ(written.size(), 3U);
  EXPECT_EQ(init.name(), "axinit");
  EXPECT_THAT(slice(init.data(), 0, 16),
              ElementsAre(12, 0, 0, 0, 128, 0, 0x31, 0x40, 0, 0, 255, 0, 1, 255, 0, 0));
  EXPECT_EQ(applied(init), expected);
}

TEST_F(MachineModules, AnAxisWithOtherParametersGetsAModuleOfItsOwn) {
  machine.axis("Ax2").with_parameters([](KVX10AXIS_typ& axis) { axis.limits.jolt_time = 0.5F; });
  EXPECT_EQ(module(3).name(), "axinit2");
  EXPECT_EQ(load_le<float>(applied(module(3)), 388), 0.5F);
  EXPECT_THAT(machine.deployment_xml(),
              HasSubstr(R"(NodeNumber="2" InitParameterModule="axinit2")"));
}

TEST_F(MachineModules, InitialParametersLieBehindTheirDirectory) {
  machine.axis("Ax2").on_powerlink(5).with_initial_parameter(ParId{584}, std::int16_t{7});
  EXPECT_THAT(module(0).section(1), ElementsAre(0, 0, 5, 0, 16, 0, 0, 0,  //
                                                0, 0, 0, 0, 30, 0, 0, 0,  //
                                                0x48, 2, 0, 0, 2, 0, 7, 0, 0, 0, 0, 0, 0, 0));
}

TEST_F(MachineModules, AGivenModuleTakesThePlaceOfAWrittenOne) {
  machine.add_module(make_data_module("kvx10cfg", NcModuleType::Configuration, "raw"));
  machine.without_module("KVX10MAP");
  EXPECT_EQ(module(0).text(), "raw");
  EXPECT_EQ(module(1).name(), "axinit");
}

TEST_F(MachineModules, ADescriptionThatCannotWorkIsRefusedWithAxisAndField) {
  using Spoil = std::function<void(AxisDescription&)>;
  const std::pair<const char*, Spoil> cases[] = {
      {", node: 1 is taken by \"Ax1\"", [](auto& axis) { axis.on_software_drive(1); }},
      {", node: 201", [](auto& axis) { axis.on_software_drive(201); }},
      {", channel: 4", [](auto& axis) { axis.on_channel(4); }},
      {", interface_kind", [](auto& axis) { axis.interface_kind.reset(); }},
      {", name", [](auto& axis) { axis.name += std::string(28, 'x'); }},
      {", structure", [&](auto& axis) { axis.structure = &axes[0]; }},
      {", init_module", [](auto& axis) { axis.with_init_module("much_too_long"); }},
      {", initial_parameters", [](auto& axis) { axis.with_initial_parameter(ParId{1}, 1); }},
  };
  for (const auto& [complaint, spoil] : cases) {
    Machine spoiled = machine;
    spoil(spoiled.axis("Ax2"));
    EXPECT_THAT(
        [&] { return spoiled.data_modules(); },
        ThrowsMessage<std::invalid_argument>(AllOf(HasSubstr("axis \"Ax2"), HasSubstr(complaint))));
  }
}

TEST(SystemImages, HaveTheirLengthAndLieBackToBackInAContainer) {
  const SystemImage small{.length = 500, .hardware = 0x44};
  const SystemImage large{.length = 10'000};
  EXPECT_EQ(make_system_image(large).size(), 10'000U);
  const ModuleBytes container = make_system_container({small, large});
  EXPECT_EQ(container[13], 3);
  EXPECT_THAT(slice(ModuleView{container}.section(0), 29, 3), ElementsAre(254, 0x03, 0xEA));
  EXPECT_THAT(ModuleView{container}.section(2), ElementsAreArray(make_system_image(large)));
}

}  // namespace
}  // namespace kvx10::host
