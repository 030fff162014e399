// MC_QX_InitReceiveNetworkData: the drive receives a data point of the network frame.

#include <kvx10/mc/network_transfer.hpp>

#include "frame/block.hpp"
#include "frame/network/receive_data.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_InitReceiveNetworkData_typ;

enum class State : std::uint8_t { Idle = 0, Receive = 3, Finished = 6 };

constexpr BlockKind<ListLock, ReceiveLock> kind{.id = FbId::InitReceiveNetworkData,
                                                .finished = State::Finished};

Step start(Instance& fb) {
  fb.StationValue = fb.Station;
  fb.BitOffsetValue = fb.BitOffset;
  fb.DataTypeValue = fb.DataType;
  fb.InterpolationModeValue = fb.InterpolationMode;
  fb.ReceiveChannelValue = fb.ReceiveChannel;
  return go_to(State::Receive);
}

Step receive(Instance& fb, McObj& axis) {
  const bool under_way = receive_lock_of(axis).is_held_with(fb.ReceiveKey);
  if (!under_way && is_new_edge(fb)) return restart();
  if (const auto obstacle = initDone(axis)) return *obstacle;
  const ReceiveDataRecord request{.fb = kind.id,
                                  .keys = {fb.ListKey, fb.ReceiveKey},
                                  .station = fb.StationValue,
                                  .bit_offset = fb.BitOffsetValue,
                                  .data_type = fb.DataTypeValue,
                                  .interpolation_mode = fb.InterpolationModeValue,
                                  .receive_number = fb.ReceiveChannelValue};
  if (const auto obstacle = ReceiveNetworkDataInit(axis, request, fb.ReceiveIndex)) {
    return *obstacle;
  }
  fb.ReceivedParID = receive_par_ids[fb.ReceiveIndex].position;
  return done().traced();
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb);
    case State::Receive: return receive(fb, axis);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_InitReceiveNetworkData(MC_QX_InitReceiveNetworkData_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  run_block(*fb, kind, pass);
  if (!fb->Done) fb->ReceivedParID = kvx10::ParId::None;
}
