#include "network/hardware/hardware_trace.hpp"

#include "core/trace/net_trace.hpp"
#include "network/drives.hpp"
#include "network/hardware/hardware_info.hpp"
#include "network/requests.hpp"

namespace kvx10::nc {
namespace {

/// A record has room for the first four characters.
void trace_text(NcMod& mod, TraceInfo code, std::string_view text, unsigned index) {
  if (text.empty() || text == "-" || text.front() == '\xFF') return;
  write_info_net_trace_pardat4B(mod, TraceScope::Object, {}, index, code,
                                load_le<std::uint32_t>(bytes_of_text(text)));
}

void trace_identity(NcMod& mod) {
  trace_module_info(mod, TraceInfo::KorvexId, mod.korvex_id);
  if (!mod.is_real()) return;
  trace_module_info(mod, TraceInfo::HardwareVariant, mod.net.startup.hardware_variant);
}

/// The acyclic channel traces every request and answer, so a value only has to be asked for.
bool read_into_trace(NcMod& mod, ParId par_id) {
  return static_cast<bool>(drive_read_bytes(mod, par_id, {}));
}

bool ReadSubModuleHwInfoFromDrive(NcMod& mod, unsigned slot) {
  if (!drive_write(mod, eprom::select, eprom::of_slot(slot))) return false;
  KvxHwInfo_SlotToNetTrc(mod, slot);
  const auto type = drive_read<std::uint8_t>(mod, eprom::product_type);
  if (!type || *type == 0) return static_cast<bool>(type);

  const auto code = drive_read<std::uint32_t>(mod, eprom::product_code);
  if (!code) return false;
  trace_text(mod, TraceInfo::ProductCode, product_code_text(*code), slot);
  if (!read_into_trace(mod, eprom::serial_number)) return false;
  const auto revision = drive_read<std::uint16_t>(mod, eprom::revision);
  if (!revision) return false;
  trace_text(mod, TraceInfo::HardwareRevision, text_of(revision_text(*revision)), slot);
  return true;
}

void trace_eproms(NcMod& mod) {
  trace_identity(mod);
  if (!drive_write(mod, eprom::select, eprom::of_base_unit)) return;
  const auto type = drive_read<std::uint8_t>(mod, eprom::product_type);
  if (!type) return;
  trace_module_info(mod, TraceInfo::ProductType, *type);
  for (const ParId par_id : {eprom::product_code, eprom::serial_number, ParId::PowerStageCount}) {
    if (!read_into_trace(mod, par_id)) return;
  }
  const auto slots = drive_read<std::uint8_t>(mod, ParId::ModuleSlotCount);
  for (unsigned slot = 0; slots && slot < *slots; ++slot) {
    if (!ReadSubModuleHwInfoFromDrive(mod, slot)) return;
  }
}

}  // namespace

void trace_base_unit(NcMod& mod, std::uint8_t product_type) {
  trace_identity(mod);
  if (mod.is_real()) trace_module_info(mod, TraceInfo::ProductType, product_type);
  KvxHwInfo_WriteToNetTrc(mod, mod.net.hardware.info.base_unit);
}

void KvxHwInfo_SlotToNetTrc(NcMod& mod, unsigned slot) {
  write_info_net_trace_pardat4B(mod, TraceScope::Object, {}, slot, TraceInfo::Slot, slot + 1);
}

void KvxHwInfo_WriteToNetTrc(NcMod& mod, const KvxNamePlate& plate, unsigned index) {
  trace_text(mod, TraceInfo::ProductCode, text_of(plate.serial_text), index);
  trace_text(mod, TraceInfo::HardwareRevision, text_of(plate.revision_text), index);
}

void rzt_read_drive_hw_info_all_ncmod(NcList& list) {
  for (NcMod& mod : list.modules) {
    if (mod.is_real() && mod.net.startup.boot_state >= BootState::OperatingSystem) {
      trace_eproms(mod);
    }
  }
}

}  // namespace kvx10::nc
