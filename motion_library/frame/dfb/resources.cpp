#include "frame/dfb/resources.hpp"

#include <algorithm>
#include <utility>

#include "frame/locks.hpp"

namespace kvx10::mc {
namespace {

constexpr std::pair<DfbClass, DfbType> pooled_classes[] = {
    {DfbClass::Arith, DfbType::Arith}, {DfbClass::Camcon, DfbType::Camcon},
    {DfbClass::Cmp, DfbType::Cmp},     {DfbClass::Curve, DfbType::Curve},
    {DfbClass::Delay, DfbType::Delay}, {DfbClass::Evwr, DfbType::Evwr},
    {DfbClass::Latch, DfbType::Latch}, {DfbClass::Logic, DfbType::Logic},
    {DfbClass::Mpgen, DfbType::Mpgen}, {DfbClass::Mux, DfbType::Mux},
    {DfbClass::Pid, DfbType::Pid},     {DfbClass::Var, DfbType::Var},
    {DfbClass::Bit, DfbType::Bit},     {DfbClass::Count, DfbType::Count},
};

ErrorCode check_claim(const DfbClaim& claim, const DfbPool* pool) {
  if (claim.count > DfbPool::size) return ErrorCode::DfbCountNotAvailable;
  return pool == nullptr ? ErrorCode::DfbTypeInvalid : ErrorCode::None;
}

}  // namespace

DfbPool* SelectDfbResource(McAxisData& channel, DfbType type) {
  const unsigned index = to_underlying(type) - 1U;
  return index < dfb_type_count ? &channel.dfb.pools[index] : nullptr;
}

DfbSlot* dfb_slot_of(McAxisData& channel, ParId par_id) {
  const auto address = decode_dfb_par_id(par_id);
  if (!address || address->instance < first_library_dfb_instance) return nullptr;
  for (const auto& [pooled_class, type] : pooled_classes) {
    if (pooled_class != dfb_class(address->par)) continue;
    return &SelectDfbResource(channel, type)->slots[address->instance - first_library_dfb_instance];
  }
  return nullptr;
}

bool draw_dfb_owner(McAxisData& channel, std::uint8_t& owner) {
  if (owner != 0) return true;
  // The highest number is no owner's: it marks a free trigger slot.
  std::uint8_t& last = channel.dfb.last_owner;
  if (last != TriggerSlot::free) ++last;
  if (last != TriggerSlot::free) owner = last;
  return owner != 0;
}

ErrorCode DfbFind(McObj& axis, const DfbClaim& claim, std::uint16_t& index) {
  index = 0;
  const DfbPool* pool = SelectDfbResource(*axis.channel, claim.type);
  if (const ErrorCode error = check_claim(claim, pool); error != ErrorCode::None) return error;

  const auto is_callers = [&](const DfbSlot& slot) {
    return slot.user == claim.user && slot.axis == &axis &&
           (claim.owner == nullptr || slot.owner == *claim.owner);
  };
  const auto unused = pool->slots.rbegin() + pool->in_use;
  const auto first = std::find_if(pool->slots.rbegin(), unused, is_callers);
  if (first == unused) return dfb_not_found;
  const auto last = std::find_if_not(first, unused, is_callers);
  if (last - first != claim.count) return ErrorCode::DfbCountNotAvailable;
  index = static_cast<std::uint16_t>(pool->slots.rend() - last);
  return ErrorCode::None;
}

ErrorCode DfbAlloc(McObj& axis, const DfbClaim& claim, std::uint16_t& index) {
  index = 0;
  DfbPool* pool = SelectDfbResource(*axis.channel, claim.type);
  if (const ErrorCode error = check_claim(claim, pool); error != ErrorCode::None) return error;
  if (claim.count > DfbPool::size - pool->in_use) return ErrorCode::DfbNotAvailable;
  if (claim.owner != nullptr && !draw_dfb_owner(*axis.channel, *claim.owner)) {
    return ErrorCode::DfbNotAvailable;
  }
  pool->in_use += claim.count;
  index = static_cast<std::uint16_t>(DfbPool::size - pool->in_use);
  const std::uint8_t owner = claim.owner != nullptr ? *claim.owner : 0;
  std::fill_n(pool->slots.begin() + index, claim.count, DfbSlot{&axis, claim.user, owner});
  return ErrorCode::None;
}

ErrorCode DfbFindAlloc(McObj& axis, const DfbClaim& claim, std::uint16_t& index) {
  const ErrorCode found = DfbFind(axis, claim, index);
  return found == dfb_not_found ? DfbAlloc(axis, claim, index) : found;
}

Obstacle claim_dfb(McObj& axis, const DfbClaim& claim, std::uint16_t& index) {
  const DfbLock lock{axis};
  if (!lock) return retry();
  for (const FbId sharer : claim.shared_with) {
    const DfbClaim theirs{claim.type, sharer, claim.count, claim.owner};
    if (DfbFind(axis, theirs, index) == ErrorCode::None) return {};
  }
  return fail_on(DfbFindAlloc(axis, claim, index));
}

}  // namespace kvx10::mc
