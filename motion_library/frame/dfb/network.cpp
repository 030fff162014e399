#include "frame/dfb/network.hpp"

#include <algorithm>

#include "frame/locks.hpp"

namespace kvx10::mc {
namespace {

std::size_t run_of(const DfbNetwork& network, DfbType type) {
  const auto found = std::ranges::find(network.runs, type, &DfbRun::type);
  return static_cast<std::size_t>(found - network.runs.begin());
}

ParId resolve(const DfbNetValue& value, const McObj& axis, const DfbNetwork& network,
              std::span<const std::uint16_t> first) {
  switch (value.kind) {
    case DfbNetValue::Kind::Instance:
      return network_par_id(network, first, value.type, value.position, value.par);
    case DfbNetValue::Kind::Axis: return axis.par_id(value.axis_par);
    default: return ParId{static_cast<std::uint16_t>(value.number)};
  }
}

}  // namespace

ParId network_par_id(const DfbNetwork& network, std::span<const std::uint16_t> first, DfbType type,
                     std::uint8_t position, DfbPar par) {
  return (Dfb{first[run_of(network, type)]} + position)[par];
}

Obstacle claim_network(McObj& axis, const DfbNetwork& network, std::span<std::uint16_t> first,
                       std::uint8_t* owner) {
  const DfbLock lock{axis};
  if (!lock) return retry();
  for (std::size_t run = 0; run < network.runs.size(); ++run) {
    const DfbClaim claim{network.runs[run].type, network.owner, network.runs[run].count, owner};
    if (const auto obstacle = fail_on(DfbFindAlloc(axis, claim, first[run]))) return obstacle;
  }
  return {};
}

void build_network(ListWriter& list, McObj& axis, const DfbNetwork& network,
                   std::span<const std::uint16_t> first,
                   std::initializer_list<DfbFollowUpValue> values,
                   std::initializer_list<DfbFollowUpValue> given) {
  for (const DfbNetInstance& instance : network.instances) {
    const ParId creating =
        network_par_id(network, first, instance.type, instance.position, instance.creating);
    if (!list.create_once(creating)) continue;
    if (instance.off_first) list.add(creating, 0);
    for (const DfbNetParam& parameter : instance.fixed) {
      const DfbNetOwner& of = parameter.of;
      const ParId par_id =
          of.other
              ? network_par_id(network, first, of.type, of.position, parameter.par)
              : network_par_id(network, first, instance.type, instance.position, parameter.par);
      const DfbNetValue& value = parameter.value;
      if (value.kind == DfbNetValue::Kind::Number) {
        list.add(par_id, value.number);
      } else if (value.kind == DfbNetValue::Kind::Given) {
        const bool known = value.position < given.size();
        list.add(par_id, known ? given.begin()[value.position].bits() : 0U);
      } else {
        list.add(par_id, resolve(value, axis, network, first));
      }
    }
  }
  const auto value = values.begin();
  for (std::size_t index = 0; index < network.follow_ups.size() && index < values.size(); ++index) {
    const DfbFollowUp& follow_up = network.follow_ups[index];
    const std::uint32_t bits = value[index].bits();
    const MutableBytes shadow =
        mutable_bytes_of(axis.networks).subspan(follow_up.shadow.offset, follow_up.shadow.size);
    (void)list.add_bytes(
        network_par_id(network, first, follow_up.type, follow_up.position, follow_up.par),
        bytes_of(bits).first(shadow.size()), shadow, false);
  }
}

}  // namespace kvx10::mc
