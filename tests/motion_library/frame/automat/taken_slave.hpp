// What another command can do to a coupled slave between two calls of the coupling's block.
#pragma once

#include <gtest/gtest.h>

#include "frame/block/ownership.hpp"
#include "frame/locks.hpp"

namespace kvx10::test {

/// A stop takes the slave, which then falls into ErrorStop, each under the slave's lock as the
/// stop and the begin of cycle take it. Returns the stop's command.
inline mc::Command stop_into_error_stop(mc::McObj& slave) {
  EXPECT_TRUE(mc::lockMcObj(slave));
  const mc::Command stop{FbId::Stop, mc::seize_axis(slave, FbId::Stop)};
  slave.set_state(McAxisState::ErrorStop);
  mc::unlockMcObj(slave);
  return stop;
}

}  // namespace kvx10::test
