#include "network/hardware/hardware_info.hpp"

#include <algorithm>

#include "core/errors/error_records.hpp"
#include "core/trace/net_trace.hpp"
#include "network/drives.hpp"
#include "network/hardware/hardware_trace.hpp"
#include "network/hardware/hardware_tree.hpp"
#include "network/polling.hpp"
#include "network/requests.hpp"
#include "network/startup/boot_cyc_sequence.hpp"
#include "network/startup/korvex_ids.hpp"

namespace kvx10::nc {
namespace {

void show_summary(NcMod& mod, const HardwareSummary& summary) {
  for (Channel& channel : mod.channels) {
    for (NcObj* object : channel.axes()) object->axis().hardware = summary;
    channel.module_part->module_structure().header.hardware = summary;
  }
}

void KvxHwInfo_WriteDataToNcObjects(NcMod& mod, const EpromContents& base_unit,
                                    std::uint8_t power_stages) {
  show_summary(mod, {.valid = true,
                     .korvex_id = mod.korvex_id,
                     .variant = mod.net.startup.hardware_variant,
                     .product_type = base_unit.product_type,
                     .power_stages = power_stages,
                     .product_code = base_unit.product_code,
                     .serial_number = base_unit.serial_number});
}

/// All that is asked of hardware which the manager does not know; 0 when even that fails.
std::uint8_t KvxHwInfo_NcMod_KorvexType(NcMod& mod) {
  if (!drive_write(mod, eprom::select, eprom::of_base_unit)) return 0;
  const auto type = drive_read<std::uint8_t>(mod, eprom::product_type);
  return type ? *type : 0;
}

/// Reads the base unit, then the slots, then the motors, each with a sequence of its own.
class HardwareRead {
 public:
  explicit HardwareRead(NcMod& mod) : mod_{mod}, info_{mod.net.hardware.info}, sequence_{mod} {
    info_ = {};
    if (family_of(mod.korvex_id) != nullptr) {
      ask_for_base_unit();
    } else {
      KvxHwInfo_WriteDataToNcObjects(mod, {.product_type = KvxHwInfo_NcMod_KorvexType(mod)}, 0);
    }
  }

  Progress step() {
    while (take_answers_ != nullptr) {
      if (sequence_.BootCycParTransfer() == Progress::Busy) return Progress::Busy;
      if (!sequence_.error().empty()) {
        write_err_rec_all(mod_, sequence_.error());
        break;
      }
      (this->*take_answers_)();
      KvxHwInfo_SwitchToNextHwComponent();
    }
    return Progress::Ended;
  }

 private:
  void KvxHwInfo_SwitchToNextHwComponent() {
    take_answers_ = nullptr;
    sequence_.clear();
    eprom_ = {};
    if (!mod_.is_real()) return;
    if (slot_ < std::min<std::size_t>(slot_count_, KvxHwInfo::max_slots)) return ask_for_slot();

    const unsigned motor_count =
        std::min(std::max<std::uint8_t>(power_stages_, 1), mod_.cycle().channel_count);
    while (motor_ < motor_count && !mod_.channels[motor_].present) ++motor_;
    if (motor_ < motor_count) ask_for_motor();
  }

  void ask_for_product() {
    sequence_.read(eprom::product_code, eprom_.product_code);
    sequence_.read(eprom::serial_number, eprom_.serial_number);
    sequence_.read(eprom::revision, eprom_.revision);
  }

  void ask_for_base_unit() {
    take_answers_ = &HardwareRead::take_base_unit;
    if (!mod_.is_real()) {
      eprom_.product_type = mod_.korvex_id;
      power_stages_ = 1;
      return;
    }
    sequence_.write(eprom::select, eprom::of_base_unit);
    sequence_.read(eprom::product_type, eprom_.product_type);
    sequence_.read(ParId::PowerStageCount, power_stages_);
    sequence_.read(ParId::ModuleSlotCount, slot_count_);
    sequence_.read(eprom::mission_end_date, info_.mission_end_date);
    ask_for_product();
    if (mod_.korvex_id == korvex_ids::first_generation) return;
    sequence_.read_block_start(ParId::OrderText, order_text_);
  }

  void take_base_unit() {
    info_.base_unit = base_unit_plate(mod_.korvex_id, eprom_, text_of(Bytes{order_text_}));
    KvxHwInfo_WriteDataToNcObjects(mod_, eprom_, power_stages_);
    trace_base_unit(mod_, eprom_.product_type);
    insert_base_unit_into_tree(mod_, eprom_);
  }

  void ask_for_slot() {
    take_answers_ = &HardwareRead::take_slot;
    KvxHwInfo_SlotToNetTrc(mod_, slot_);
    sequence_.write(eprom::select, eprom::of_slot(slot_));
    sequence_.read(eprom::product_type, eprom_.product_type);
    sequence_.read_expecting(eprom::status, eprom_.status, eprom::readable);
    ask_for_product();
  }

  void take_slot() {
    info_.slots[slot_] = slot_plate(mod_.korvex_id, eprom_);
    KvxHwInfo_WriteToNetTrc(mod_, info_.slots[slot_], slot_);
    insert_slot_into_tree(mod_, slot_, eprom_);
    ++slot_;
  }

  void ask_for_motor() {
    take_answers_ = &HardwareRead::take_motor;
    sequence_.read_block_start(ParId::MotorHardwareInfo, mutable_bytes_of(motor_data_),
                               mod_.channels[motor_].axis->addressee());
  }

  void take_motor() {
    info_.motors[motor_] = motor_plate(motor_data_);
    KvxHwInfo_WriteToNetTrc(mod_, info_.motors[motor_], motor_);
    write_info_net_trace_pardat4B(mod_, TraceScope::Object, {}, motor_, eprom::serial_number,
                                  motor_serial_number(motor_data_));
    ++motor_;
  }

  NcMod& mod_;
  KvxHwInfo& info_;
  BootCycSequence sequence_;
  void (HardwareRead::*take_answers_)() = nullptr;  ///< Null when no component is left.
  unsigned slot_ = 0;
  unsigned motor_ = 0;

  // Where the answers go.
  EpromContents eprom_;
  std::uint8_t power_stages_ = 0;
  std::uint8_t slot_count_ = 0;
  std::array<std::uint8_t, 18> order_text_{};
  MotorData motor_data_;
};

}  // namespace

void KvxHwInfo_AllNcMod(NcList& list) {
  const bool dump = list.flags.has(ManagerFlag::DumpHardwareTree);
  if (dump) KvxHwInfo_CreateHwTreeTextFile("C:\\YrHwTree00.txt");
  run_side_by_side<HardwareRead>(participants(list));
  if (dump) KvxHwInfo_CreateHwTreeTextFile("C:\\YrHwTree01.txt");
}

void KvxHwInfo_NcMod(NcMod& mod) {
  HardwareRead read{mod};
  run_to_end(read);
}

void delete_kvx_hw_inf_nc_mod(NcMod& mod) { show_summary(mod, {}); }

}  // namespace kvx10::nc
