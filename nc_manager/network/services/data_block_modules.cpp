#include "network/services/data_block_modules.hpp"

#include "core/config/module_search.hpp"
#include "core/records/records.hpp"
#include "network/services/drive_access.hpp"

namespace kvx10::nc {

Result<> transfer_dbl_mod_dat(NcMod& mod) {
  const NcList& list = *mod.list;
  if (!list.status.system_download) return {};

  DriveAccess drive{*mod.channels.front().module_part, {.retries = 6}};
  for (const NcDataModule& block :
       search_all_nc_mods(list.functions, NcModuleType::DriveDataBlock, nc_software_id)) {
    if (block.descriptor.node != mod.node || block.data.empty()) continue;
    const std::uint16_t par_id = block.descriptor.block_par_id;
    if (const auto sent = drive.write_block(ParId{par_id}, block.data); !sent) return sent;
  }
  return {};
}

}  // namespace kvx10::nc
