// MC_QX_AutoCamDwell: compensation movements with a dwell between them (the engine in dwell.hpp).
//
// Its network on the slave's drive: M0 tells that the automat is in a movement state. A stop
// request, from the block (variable 0) or from the stop ParID through C0 and E0 (variable 1),
// leaves the movement at once (L0, event 2, whose rise clears both requests through E1 and E2).
// L1 raises the start request (event 1) from the start ParID or from the block (variable 0 I2),
// which E3 clears while the automat is beyond its basis state.

#include <kvx10/mc/cam_automat.hpp>

#include "cam_automat/dwell.hpp"
#include "frame/automat/units.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_AutoCamDwell_typ;

constexpr DfbType Cmp = DfbType::Cmp, Mux = DfbType::Mux, Evwr = DfbType::Evwr, Var = DfbType::Var,
                  Logic = DfbType::Logic;
using enum DfbPar;

constexpr DfbRun runs[] = {{Cmp, 2}, {Mux, 1}, {Evwr, 4}, {Var, 1}, {Logic, 2}};

// Stop now: in a movement state with a stop request.
constexpr DfbNetParam logic0[] = {{LogicInput1, net_instance(Mux, 0, MuxOutput)},
                                  {LogicInput2, net_instance(Var, 0, VarInteger0)},
                                  {LogicInput3, net_instance(Var, 0, VarInteger0 + 1)},
                                  {LogicInput4, net_par_id(ParId::ConstantOne)},
                                  {LogicMode, net_number(0xA8A8)}};

using namespace automat_requests;
using namespace dwell_rows;

constexpr DfbNetInstance instances[] = {{Var, 0, VarInteger0},
                                        {Cmp, 0, CmpMode, above_zero},
                                        {Mux, 0, MuxMode, in_movement},
                                        {Evwr, 0, EvwrMode, trigger_stop<0>},
                                        {Logic, 0, LogicMode, logic0},
                                        {Evwr, 1, EvwrMode, stop_spent<0, 0>},
                                        {Evwr, 2, EvwrMode, stop_spent<0, 1>},
                                        {Logic, 1, LogicMode, requested_start},
                                        {Cmp, 1, CmpMode, beyond_basis_state},
                                        {Evwr, 3, EvwrMode, start_spent<1>}};

constexpr DfbFollowUp follow_ups[] = {
    {Cmp, 0, CmpInput, KVX10_NET_SHADOW(auto_cam_dwell.cmp0_input)},
    {Logic, 1, LogicInput1, KVX10_NET_SHADOW(auto_cam_dwell.logic1_input1)}};

constexpr DfbNetwork network{FbId::AutoCamDwell, runs, instances, follow_ups};

constexpr DwellEventSource event_sources[] = {{AxisPar::AutomatEventSource1, 1},
                                              {AxisPar::AutomatEventSource2, 0}};

// The program. The master factors of the movements keep their reset value.

using V = DwellValues;

// clang-format off
constexpr DwellParameter parameters[] = {
    {1, AxisPar::AutomatCamIndex, nullptr, standstill},
    {1, AxisPar::AutomatSlaveFactor, nullptr, 0},
    {1, AxisPar::AutomatCompensationMode, nullptr, compensation_into_cam},
    {1, AxisPar::AutomatCompensationMasterDistance, &V::FirstMaster, 0, true},
    {1, AxisPar::AutomatCompensationSlaveDistance, &V::FirstSlave, 0, true},
    {2, AxisPar::AutomatCamIndex, nullptr, linear},
    {2, AxisPar::AutomatMasterFactor, &V::DwellFactor, 0, true},
    {2, AxisPar::AutomatSlaveFactor, nullptr, 0},
    {3, AxisPar::AutomatCamIndex, nullptr, standstill},
    {3, AxisPar::AutomatSlaveFactor, nullptr, 0},
    {3, AxisPar::AutomatCompensationMode, nullptr, compensation_into_cam},
    {3, AxisPar::AutomatCompensationMasterDistance, &V::CycleMaster, 0, true},
    {3, AxisPar::AutomatCompensationSlaveDistance, &V::CycleSlave, 0, true},
    {4, AxisPar::AutomatCamIndex, nullptr, standstill},
    {4, AxisPar::AutomatSlaveFactor, nullptr, 0},
    {4, AxisPar::AutomatCompensationMode, nullptr, compensation_into_cam},
    {4, AxisPar::AutomatCompensationMasterDistance, &V::StopMaster, 0, true},
    {4, AxisPar::AutomatCompensationSlaveDistance, &V::StopSlave, 0, true},
};

using enum AutEventType;
constexpr auto with_end = AutEventAttribute::WithEndOfState;
constexpr AutEventType start_request = ParIdEvent1, stop_now = ParIdEvent1 + 1;
constexpr std::uint8_t stop_state = 4;

constexpr DwellSlot slots[] = {
    {0, 0, BothOfNextTwo, {}, 1, 1},
    {0, 1, Start, {}, {}, 0},
    {0, 2, start_request, with_end, {}, 0},
    {1, 0, stop_now, {}, {}, stop_state},
    {1, 1, EndOfState, with_end, {}, dwell_or_movement, true},
    {2, 0, EndOfState, with_end, 1, 3},
    {3, 0, stop_now, {}, {}, stop_state},
    {3, 1, EndOfState, with_end, {}, dwell_or_movement, true},
    {4, 0, EndOfState, with_end, {}, 0},
};
// clang-format on

/// A movement covers at least one drive unit of the master (one with a master ParID).
ErrorCode check_master_inputs(const Instance& in, const McModulo& master) {
  return in.MoveMasterDistance >= master.reciprocal ? ErrorCode::None : ErrorCode::InvalidInput;
}

/// The first movement covers the lead-in too.
std::optional<std::int32_t> with_lead_in(std::optional<std::int32_t> lead_in,
                                         std::optional<std::int32_t> movement) {
  if (!lead_in || !movement) return std::nullopt;
  const std::int64_t sum = std::int64_t{*lead_in} + *movement;
  if (sum != static_cast<std::int32_t>(sum)) return std::nullopt;
  return static_cast<std::int32_t>(sum);
}

ErrorCode convert(const Instance& in, DwellUnits units, DwellValues& values) {
  const auto comp_master = to_drive_position(units.master, in.MasterCompDistance);
  const auto comp_slave = to_drive_position(units.slave, in.SlaveCompDistance);
  const auto start = to_drive_position(units.master, in.MasterStartPosition);
  const auto move_master =
      to_drive_position(units.master, in.MoveMasterDistance, Rounding::PlusHalf);
  const auto move_slave = to_drive_position(units.slave, in.MoveSlaveDistance);
  const auto first_master = with_lead_in(comp_master, move_master);
  const auto first_slave = with_lead_in(comp_slave, move_slave);
  if (!start || !first_master || !first_slave ||
      !convert_shared_values(in.StopMasterCompDistance, in.StopSlaveCompDistance, in.DwellDistance,
                             in.MaxMasterVelocity, units, values)) {
    return ErrorCode::InvalidInput;
  }
  values.StartOffset = wrapping_sub(*start, *comp_master);
  values.FirstMaster = *first_master;
  values.FirstSlave = *first_slave;
  values.CycleMaster = *move_master;
  values.CycleSlave = *move_slave;
  return ErrorCode::None;
}

void build(ListWriter& list, McObj& slave, std::span<const std::uint16_t> first,
           const DwellSources& sources) {
  build_network(list, slave, network, first, {sources.stop, sources.start});
}

void show(Instance& fb, const DwellStatus& status) {
  const bool moving = status.state == 1 || status.state == 3 || status.state == 4;
  fb.InCompensation = status.active && moving;
  fb.InDwell = status.active && status.state == 2;
  fb.InSync = fb.InCompensation || fb.InDwell;
}

constexpr DwellKind<Instance> kind{.fb = FbId::AutoCamDwell,
                                   .network = network,
                                   .event_sources = event_sources,
                                   .parameters = parameters,
                                   .slots = slots,
                                   .convert = convert,
                                   .check_master_inputs = check_master_inputs,
                                   .build_network = build,
                                   .show = show};

}  // namespace
}  // namespace kvx10::mc

void MC_QX_AutoCamDwell(MC_QX_AutoCamDwell_typ* fb) {
  if (fb != nullptr) kvx10::mc::run_dwell(*fb, kvx10::mc::kind);
}
