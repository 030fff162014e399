/*
 * Answers a drive's identification parameters without any memory behind them: several rows are the
 * constant 0, and both block transfers do nothing. What can change lives in a small state per
 * instance, and init_eprom_fub sets the flag in it on instance 0 after creating that instance. The
 * two writers look at the flag first, so without it they accept a write and drop it. The product
 * type reads 0 until id 0 has been written to an instance that has the flag.
 */
#include "function_blocks/eprom.hpp"

#include <kvx10/dfb_catalogue.hpp>

#include "axis.hpp"

namespace kvx10::gdv {
namespace {

constexpr std::uint32_t software_drive_product_type = 128;

struct Eprom {
  bool identifies_drive = false;
  std::uint32_t block_index = 0;
  std::uint32_t product_type = 0;
};

DriveError eprom_id(Eprom& eprom, std::uint32_t id) {
  if (!eprom.identifies_drive) return {};
  if (auto error = check_range_ui4(id, 0, 0)) return error;
  eprom.product_type = software_drive_product_type;
  return {};
}

DriveError eprom_block_idx(Eprom& eprom, std::uint32_t index) {
  if (!eprom.identifies_drive) return {};
  if (auto error = check_range_ui4(index, 0, 1)) return error;
  eprom.block_index = index;
  return {};
}

/// The software drive has no identification memory to read or write.
void no_data() {}

using Row = ParRow<Eprom>;
constexpr Row rows[] = {
    Row::accepted(DfbPar::EpromId).writer<eprom_id>(),
    Row::parameter<&Eprom::block_index>(DfbPar::EpromBlockIndex).writer<eprom_block_idx>(),
    Row::data_block(DfbPar::EpromBlock).download<no_data>().upload<no_data>(),
    Row::constant<0>(DfbPar::EpromProductCode),
    Row::constant<0>(DfbPar::EpromSerialNumber),
    Row::reading<&Eprom::product_type>(DfbPar::EpromProductType),
    Row::constant<0>(DfbPar::EpromHardwareRevision),
    Row::constant<0>(DfbPar::EpromHardwareVariant),
    Row::constant<0>(DfbPar::EpromStatus),
    Row::constant<0>(DfbPar::EpromMissionEndDate),
};

}  // namespace

void init_eprom_fub(GdvAxis& axis) {
  // The result of the lookup is dereferenced at once, so an error from the creation has to return
  // before it.
  if (fctblk_create(axis, dfb_par_id(DfbPar::EpromId, 0))) return;
  static_cast<Eprom*>(axis.function_blocks.find({DfbPar::EpromId, 0}))->identifies_drive = true;
}

void add_eprom_block(ParameterTable& table) { table.add_function_block(rows); }

}  // namespace kvx10::gdv
