#include <kvx10/hardware_info.hpp>

#include "../network_bench.hpp"

namespace kvx10::test {
namespace {

using Texts = std::array<std::string_view, 3>;

Texts texts_of(const KvxNamePlate& plate) {
  return {text_of(plate.order_text), text_of(plate.serial_text), text_of(plate.revision_text)};
}

struct HardwareInfo : NetworkTest {
  struct {
    std::uint32_t valid = 0;
    KvxHwInfo info;
  } copy;

  const KvxHwInfo& info_of(KVX10AXIS_typ& axis) {
    axis.service.data = &copy;
    EXPECT_EQ(send(axis, actions::copy_hardware_info), NcStatus::Ok);
    return copy.info;
  }
};

TEST_F(HardwareInfo, DescribesBaseUnitSlotsAndMotors) {
  host::DriveDescription& description = bus().drive(1);
  description.korvex_id = 5;
  description.base_unit = {.product_type = 3, .revision = 0xFFFF, .mission_end_date = 20440131};
  description.slots = {{.product_code = 0xABCD, .serial_number = 42},
                       {.product_type = 0, .status = 0},
                       {.product_type = 9, .status = 2},
                       {},
                       {}};
  description.motors = {{"12340000567D1", "MOTOR-A"}, {}};
  start();

  const KvxHwInfo& info = info_of(ax1);
  EXPECT_EQ(texts_of(info.base_unit), (Texts{"KVX-EMULATED", "12340000567", ""}));
  EXPECT_EQ(info.mission_end_date, 20440131U);
  EXPECT_EQ(texts_of(info.slots[0]), (Texts{"KORVEXplex module", "ABCD0000042", "C0"}));
  EXPECT_EQ(texts_of(info.slots[1]), (Texts{"", "-", ""}));
  EXPECT_EQ(texts_of(info.slots[2]), (Texts{"KORVEXplex module", "-", ""}));
  EXPECT_EQ(texts_of(info.motors[0]), (Texts{"MOTOR-A", "12340000567", "D1"}));
  EXPECT_EQ(texts_of(info.motors[1]), (Texts{"-", "-", ""}));
  EXPECT_EQ(ax1.hardware.product_type, 3);
  EXPECT_EQ(ax1.hardware.power_stages, 2);
  EXPECT_EQ(ax1.hardware.serial_number, 567U);

  std::vector<std::pair<unsigned, unsigned>> tree;
  for (const host::HardwareEntry& entry : plc().hardware_tree()) {
    if (entry.station == "If1.ST1") tree.emplace_back(entry.position, entry.type);
  }
  using testing::Pair;
  EXPECT_THAT(tree, ElementsAre(Pair(0, 0), Pair(1, 0xABCD), Pair(3, 9), Pair(4, 1234)));
}

TEST_F(HardwareInfo, ASoftwareDriveIsOnlyABaseUnit) {
  machine.add_axis("Ax3", ax3).on_software_drive(1, "Soft");
  start();
  EXPECT_EQ(texts_of(info_of(ax3).base_unit), (Texts{"KORVEX GDV", "-", ""}));
  EXPECT_EQ(ax3.hardware.product_type, 128);
  EXPECT_EQ(ax3.hardware.power_stages, 1);
}

TEST_F(HardwareInfo, AFailedReadIsReportedAndTheDriveRunsAllTheSame) {
  bus().drive(2).korvex_id = 9;  // Of which only the product type is asked.
  power_on();
  drive(1).refuse(ParId::ModuleSlotCount, ErrorCode::InvalidParId);
  drive(2).refuse(ParId::ModuleSlotCount, ErrorCode::InvalidParId);
  ASSERT_TRUE(plc().run_until_axes_ready());
  EXPECT_THAT(take_error_numbers(ax1), ElementsAre(ErrorCode::InvalidParId));
  EXPECT_THAT(take_errors(ax2), IsEmpty());
  EXPECT_EQ(ax2.hardware.product_type, 1);
}

TEST_F(HardwareInfo, CanBeReadAgainForTheTrace) {
  bus().drive(1).slots = {{}, {.product_type = 0}, {}};
  start();
  drive().requests.clear();
  ASSERT_EQ(send(ax1, actions::read_hardware_info), NcStatus::Ok);
  plc().run_for(1s);
  EXPECT_THAT(drive().writes_of(ParId{10240}), SizeIs(4));
  EXPECT_THAT(drive().reads_of(ParId{10272}), SizeIs(3));
}

}  // namespace
}  // namespace kvx10::test
