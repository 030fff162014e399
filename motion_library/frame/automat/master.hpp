// The master of an automat program as the slave's drive reaches it.
#pragma once

#include "frame/network/master_send.hpp"

namespace kvx10::mc {

/// The ParID that the slave's automat takes as its master. On one drive channel it is `given`, or
/// without one the master's own position (428, or 412 on a virtual master); on another channel it
/// is the receive entry that `MasterSendInit` chose (542, 543, 548, 902 or 903).
[[nodiscard]] inline ParId master_par_id_on_slave(const McObj& master, const McObj& slave,
                                                  ParId given, const MasterLink& link) {
  if (on_same_channel(master, slave)) {
    return given != ParId::None ? given : master.par_id(AxisPar::MasterPosition);
  }
  return receive_par_ids[link.receive_index].position;
}

}  // namespace kvx10::mc
