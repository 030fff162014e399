/*
 * Loads and table selections meet in the cam slots of a channel. A selection reserves an empty
 * slot by name before its transfer, and recording the finished download clears the reservation. A
 * release after a failed transfer empties only a slot that is still reserved.
 */
#include "frame/cam/cam_table.hpp"

#include <algorithm>

#include "frame/records/try_lock.hpp"

namespace kvx10::mc {
namespace {

// Drops the top bit, so that 0x8003 leads to cam index 3 in both the request and the table.
constexpr std::uint16_t index_bits = 0x7FFF;

void set_name(CamName& slot, std::string_view name) {
  slot = {};
  // The last character stays zero, so a longer name is cut and still ends inside the slot.
  std::ranges::copy(name.substr(0, slot.size() - 1), slot.begin());
}

[[nodiscard]] bool holds(const CamTableSlot& slot, std::string_view name, bool periodic) {
  return name_text(slot.name) == name && slot.periodic == periodic;
}

}  // namespace

void fill_cam_request(DatBlockUser& request, std::uint16_t index, const CamSource& source) {
  request.length = 0;
  request.data = nullptr;
  request.name = {};
  request.index = index & index_bits;
  request.flags = {};
  request.format = 0;
  if (source.memory != nullptr) {
    request.data = const_cast<CamProfileData*>(source.memory);
    request.length = static_cast<std::uint32_t>(cam_profile_size(source.memory->PolynomialCount));
  } else {
    std::ranges::copy(source.name.substr(0, request.name.size()), request.name.begin());
  }
}

void record_cam_download(McObj& axis, std::uint16_t index, const CamSource& source, bool periodic) {
  CamTableSlot& slot = axis.channel->cams.at(index & index_bits);
  if (source.memory != nullptr) {
    slot.name = {CamTable::from_memory};
    slot.master_period = source.memory->MasterPeriod;
    slot.slave_period = source.memory->SlavePeriod;
  } else {
    // The slot's periods keep their old values here; getCamMasterSlavePeriod does not use them for
    // a named profile.
    set_name(slot.name, source.name);
  }
  slot.periodic = periodic;
  slot.reserved = false;
}

ErrorCode getCamMasterSlavePeriod(const McObj& axis, std::uint16_t index,
                                  std::uint32_t* master_period, std::int32_t* slave_period) {
  const CamTableSlot& slot = axis.channel->cams.at(index);
  std::uint32_t master = slot.master_period;
  std::int32_t slave = slot.slave_period;
  if (slot.name[0] != CamTable::from_memory) {
    CamProfileView object;
    // An object that ends before PolynomialCount is refused before its periods are read, and
    // neither output is written.
    if (getCamProfileDataAddress(name_text(slot.name), object) != ErrorCode::None ||
        object.length < offsetof(CamProfileData, PolynomialCount)) {
      return ErrorCode::CamTableIdInvalid;
    }
    master = object.data->MasterPeriod;
    slave = object.data->SlavePeriod;
  }
  if (master_period != nullptr) *master_period = master;
  if (slave_period != nullptr) *slave_period = slave;
  return ErrorCode::None;
}

std::optional<CamSlotChoice> reserve_cam_slot(McObj& axis, std::string_view name, bool periodic) {
  CamTable& table = axis.channel->cams;
  if (!try_take(table.lock)) return std::nullopt;
  CamSlotChoice choice;
  for (std::uint16_t index = 1; index <= cam_index::last_for_automat; ++index) {
    CamTableSlot& slot = table.at(index);
    const bool is_empty = slot.name[0] == CamTable::empty;
    // The first fit ends the search: with another name at 1, nothing at 2 and this name at 3, the
    // choice is 2, claimed. The same name with a different periodic does not fit.
    if (!is_empty && !holds(slot, name, periodic)) continue;
    choice = {index, is_empty};
    if (is_empty) {
      // Written while the lock is held, so the next selection of this name finds the slot and does
      // not claim it again.
      set_name(slot.name, name);
      slot.periodic = periodic;
      slot.reserved = true;
    }
    break;
  }
  give_back(table.lock);
  return choice;
}

void release_cam_slot(McObj& axis, const CamSlotChoice& choice) {
  // A slot that already held the name is left alone, as this selection did not reserve it.
  if (!choice.claimed) return;
  CamTable& table = axis.channel->cams;
  CamTableSlot& slot = table.at(choice.index);
  if (slot.reserved) slot = {};
}

}  // namespace kvx10::mc
