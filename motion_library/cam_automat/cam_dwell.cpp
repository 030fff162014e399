// MC_QX_CamDwell: cam movements with a dwell between them (the engine in dwell.hpp).
//
// Its network on the slave's drive: A0 gives the master's way within the automat's state, C0 tells
// that it has reached `LeaveDistance`, M0 that the automat is in a cam state. A stop request, from
// the block (variable 0) or from the stop ParID through C1 and E0 (variable 1), leaves the cam at
// once past the distance (L1, event 2, whose rise clears both requests through E1 and E2), else at
// the end of the state (L0, event 3). L2 raises the start request (event 1) from the start ParID or
// from the block (variable 0 I2), which E3 clears while the automat is beyond its basis state.

#include <kvx10/mc/cam_automat.hpp>

#include "cam_automat/dwell.hpp"
#include "frame/automat/units.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_CamDwell_typ;

constexpr DfbType Arith = DfbType::Arith, Cmp = DfbType::Cmp, Mux = DfbType::Mux,
                  Evwr = DfbType::Evwr, Var = DfbType::Var, Logic = DfbType::Logic;
using enum DfbPar;

// Each count has to match the highest instance number used in `instances` plus one: Cmp goes up to
// 2, so its run is 3, and Evwr goes up to 3, so its run is 4. A new row in the network needs a
// larger run here as well.
constexpr DfbRun runs[] = {{Arith, 1}, {Cmp, 3}, {Mux, 1}, {Evwr, 4}, {Var, 1}, {Logic, 3}};

using namespace automat_requests;
using namespace dwell_rows;

// The rows refer to one another by instance number: L0 and L1 name Mux 0 as their source, and the
// numbers in angle brackets tie other rows to their instances in the same way. Moving or
// renumbering an instance means changing these arguments, the follow-ups and the event sources
// together.
constexpr DfbNetInstance instances[] = {{Var, 0, VarInteger0},
                                        {Arith, 0, ArithMode, master_in_state},
                                        {Cmp, 0, CmpMode, past_threshold},
                                        {Mux, 0, MuxMode, in_movement},
                                        {Cmp, 1, CmpMode, above_zero},
                                        {Evwr, 0, EvwrMode, trigger_stop<1>},
                                        {Logic, 0, LogicMode, leave_at_end<Mux, 0, MuxOutput>},
                                        {Logic, 1, LogicMode, leave_now<Mux, 0, MuxOutput>},
                                        {Evwr, 1, EvwrMode, stop_spent<1, 0>},
                                        {Evwr, 2, EvwrMode, stop_spent<1, 1>},
                                        {Logic, 2, LogicMode, requested_start},
                                        {Cmp, 2, CmpMode, beyond_basis_state},
                                        {Evwr, 3, EvwrMode, start_spent<2>}};

// The inputs whose values are known only at run time. Their order is a contract with `build`,
// which hands over the master, the leave distance, the stop source and the start source by
// position: C0's threshold is second, so it gets the second value.
constexpr DfbFollowUp follow_ups[] = {
    {Arith, 0, ArithInput1, KVX10_NET_SHADOW(cam_dwell.arith0_input1)},
    {Cmp, 0, CmpThreshold, KVX10_NET_SHADOW(cam_dwell.cmp0_threshold)},
    {Cmp, 1, CmpInput, KVX10_NET_SHADOW(cam_dwell.cmp1_input)},
    {Logic, 2, LogicInput1, KVX10_NET_SHADOW(cam_dwell.logic2_input1)}};

constexpr DfbNetwork network{FbId::CamDwell, runs, instances, follow_ups};

// The number is the Logic instance whose result feeds the source, and the position of the source
// fixes the event type: source 1 takes L2 and is answered by `start_request`, source 2 takes L1
// for `leave_now`, source 3 takes L0 for `leave_at_end`. Swapping two rows without the event types
// would exchange, say, an immediate stop with one at the end of the state.
constexpr DwellEventSource event_sources[] = {{AxisPar::AutomatEventSource1, 2},
                                              {AxisPar::AutomatEventSource2, 1},
                                              {AxisPar::AutomatEventSource3, 0}};

// The program.

using V = DwellValues;

// clang-format off
constexpr DwellParameter parameters[] = {
    {1, AxisPar::AutomatCamIndex, &V::CamIndex, 0, true},
    {1, AxisPar::AutomatMasterFactor, &V::MasterFactor, 0, true},
    {1, AxisPar::AutomatSlaveFactor, &V::SlaveFactor, 0, true},
    {1, AxisPar::AutomatCompensationMode, nullptr, compensation_into_cam},
    {1, AxisPar::AutomatLeadInDistance, &V::EntryDistance, 0, true},
    {1, AxisPar::AutomatCompensationMasterDistance, &V::FirstMaster, 0, true},
    {1, AxisPar::AutomatCompensationSlaveDistance, &V::FirstSlave, 0, true},
    {2, AxisPar::AutomatCamIndex, nullptr, linear},
    {2, AxisPar::AutomatMasterFactor, &V::DwellFactor, 0, true},
    {2, AxisPar::AutomatSlaveFactor, nullptr, 0},
    {3, AxisPar::AutomatCamIndex, &V::CamIndex, 0, true},
    {3, AxisPar::AutomatMasterFactor, &V::MasterFactor, 0, true},
    {3, AxisPar::AutomatSlaveFactor, &V::SlaveFactor, 0, true},
    {4, AxisPar::AutomatCamIndex, nullptr, standstill},
    {4, AxisPar::AutomatMasterFactor, nullptr, 1},
    {4, AxisPar::AutomatSlaveFactor, nullptr, 0},
    {4, AxisPar::AutomatCompensationMode, nullptr, compensation_into_cam},
    {4, AxisPar::AutomatCompensationMasterDistance, &V::StopMaster, 0, true},
    {4, AxisPar::AutomatCompensationSlaveDistance, &V::StopSlave, 0, true},
};

using enum AutEventType;
constexpr auto with_end = AutEventAttribute::WithEndOfState;
// From here on `leave_now` and `leave_at_end` hide the network rows of the same names that
// `instances` uses, so that table has to stay above this declaration.
constexpr AutEventType start_request = ParIdEvent1, leave_now = ParIdEvent1 + 1,
                       leave_at_end = ParIdEvent1 + 2;
constexpr std::uint8_t stop_state = 4;

// With a dwell the automat goes 0, 1, 2, 3, 2, 3 and so on; with a dwell of 0 it goes 0, 1, 3, 3.
// Slot 0 of the basis state joins the two slots after it, so the three must stay together. States
// 1 and 3 offer both ways to the stop state, the dwell offers neither, and state 4 returns to the
// basis state when its compensation has ended.
constexpr DwellSlot slots[] = {
    {0, 0, BothOfNextTwo, {}, 1, 1},
    {0, 1, Start, {}, {}, 0},
    {0, 2, start_request, with_end, {}, 0},
    {1, 0, leave_at_end, with_end, {}, stop_state},
    {1, 1, leave_now, {}, {}, stop_state},
    {1, 2, EndOfState, with_end, {}, dwell_or_movement, true},
    {2, 0, EndOfState, with_end, 1, 3},
    {2, 1, EndOfStateBackwards, {}, {}, 3},
    {3, 0, leave_at_end, with_end, {}, stop_state},
    {3, 1, leave_now, {}, {}, stop_state},
    {3, 2, EndOfState, with_end, {}, dwell_or_movement, true},
    // An update leaves the next state of the backward end as the start wrote it.
    {3, 3, EndOfStateBackwards, {}, {}, dwell_or_movement},
    {4, 0, EndOfState, with_end, {}, 0},
};
// clang-format on

[[nodiscard]] constexpr bool is_cam_table_id(std::uint8_t id) {
  // Accepts 1 to 14 and 253; 0, 15 to 252, 254 and 255 are refused.
  return (id >= 1 && id <= 14) || id == 253;
}

// On an error `values` may be partly filled, since the shared part is written before the table is
// checked. The engine therefore passes a fresh structure and takes it over only when the result is
// `None`.
ErrorCode convert(const Instance& in, DwellUnits units, DwellValues& values) {
  const auto master = [&](float value) {
    return to_drive_position(units.master, value, Rounding::PlusHalf);
  };
  const auto comp_master = master(in.MasterCompDistance);
  const auto comp_slave = to_drive_position(units.slave, in.SlaveCompDistance);
  const auto entry = master(in.MasterEntryDistance);
  const auto leave = master(in.LeaveDistance);
  const auto start = master(in.MasterStartPosition);
  const auto master_factor = to_whole_number(in.MasterFactor, Rounding::PlusHalf);
  const auto slave_factor = to_whole_number(in.SlaveFactor, Rounding::Nearest);
  // The shared values come last in the condition, so they are converted only once the block's own
  // inputs have passed. The dereferences further down rely on this return.
  if (!comp_master || !comp_slave || !entry || !leave || !start || !master_factor ||
      !slave_factor ||
      !convert_shared_values(in.StopMasterCompDistance, in.StopSlaveCompDistance, in.DwellDistance,
                             in.MaxMasterVelocity, units, values)) {
    return ErrorCode::InvalidInput;
  }
  if (!is_cam_table_id(in.CamTableID)) return ErrorCode::CamTableIdInvalid;
  // The automat starts earlier by the compensation's master distance: with a start at 1000 and a
  // compensation of 200 the offset is 800, and the 200 lead up to 1000. The subtraction wraps at
  // the ends of the 32-bit range, as the master position does, instead of overflowing.
  values.StartOffset = wrapping_sub(*start, *comp_master);
  values.FirstMaster = *comp_master;
  values.FirstSlave = *comp_slave;
  values.EntryDistance = *entry;
  // Kept as a float because it becomes the threshold of comparator C0. Whole numbers are exact up
  // to 16777216; beyond that the nearest representable value is taken.
  values.LeaveDistance = static_cast<float>(*leave);
  values.MasterFactor = *master_factor;
  values.SlaveFactor = *slave_factor;
  // The input 253 stands for the straight line and is replaced by the drive's own index for it; a
  // table such as 5 is passed on as 5.
  values.CamIndex = in.CamTableID == 253 ? linear : in.CamTableID;
  return ErrorCode::None;
}

// The values are matched with `follow_ups` by position, so both lists have to change together.
void build(ListWriter& list, McObj& slave, std::span<const std::uint16_t> first,
           const DwellSources& sources) {
  build_network(list, slave, network, first,
                {sources.master, sources.leave_distance, sources.stop, sources.start});
}

// Of the network's inputs just the leave distance can change while the program runs, because the
// ParIDs are fixed at the start. The comparison with the shadow keeps an unchanged threshold out
// of the list.
void update(ListWriter& list, McObj& slave, std::span<const std::uint16_t> first,
            const DwellValues& values) {
  (void)list.add_if_changed(network_par_id(network, first, Cmp, 0, CmpThreshold),
                            values.LeaveDistance, slave.networks.cam_dwell.cmp0_threshold);
}

void show(Instance& fb, const DwellStatus& status) {
  // The stop state 4 counts as neither cam nor dwell, so `InSync` falls as soon as the slave
  // leaves the cam. In state 1 `InCam` also waits until the compensation into the cam is over.
  const bool in_cam_state = status.state == 1 || status.state == 3;
  fb.InCam = status.active && in_cam_state && !status.compensating;
  fb.InDwell = status.active && status.state == 2;
  fb.InSync = fb.InCam || fb.InDwell;
}

// Giving `cam_type_position` makes the engine read the cam type cyclically too, which is where
// `compensating` in `show` comes from. There is no check of the master inputs here; the engine
// tests that pointer before it calls it.
constexpr DwellKind<Instance> kind{.fb = FbId::CamDwell,
                                   .network = network,
                                   .event_sources = event_sources,
                                   .parameters = parameters,
                                   .slots = slots,
                                   .cam_type_position = &Instance::CamTypePosition,
                                   .convert = convert,
                                   .build_network = build,
                                   .update_network = update,
                                   .show = show};

}  // namespace
}  // namespace kvx10::mc

void MC_QX_CamDwell(MC_QX_CamDwell_typ* fb) {
  // A null instance is ignored, because the engine takes the instance by reference.
  if (fb != nullptr) kvx10::mc::run_dwell(*fb, kvx10::mc::kind);
}
