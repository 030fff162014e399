/*
 * Claims the axis's VAR instance under one fixed user, so that load limiters share it.
 */
#include "single_axis/load/limiter.hpp"

namespace kvx10::mc {

Obstacle claim_limit_variables(McObj& axis, std::uint16_t& instance) {
  const DfbClaim claim{.type = DfbType::Var, .user = FbId::LimitLoad};
  return claim_dfb(axis, claim, instance);
}

}  // namespace kvx10::mc
