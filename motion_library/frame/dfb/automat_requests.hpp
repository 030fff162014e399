// Rows of the networks of drive function blocks that turn a block's start and stop requests into
// events of the slave's cam automat, for the blocks whose starts and stops the drive takes by
// itself (the dwell blocks, the cam transition). The requests lie in VAR0: variable 0 I2 the
// block's start, variable 0 I4 the block's stop (or leave), variable 1 I4 that of the trigger
// ParID, and variable 2 I4 stays 0 in place of a trigger ParID that is not given.
//
//     constexpr DfbNetInstance instances[] = {
//         {Var, 0, VarInteger0},
//         {Cmp, 1, CmpMode, automat_requests::above_zero},
//         {Evwr, 0, EvwrMode, automat_requests::trigger_stop<1>},
//         ...};
#pragma once

#include <cstdint>

#include "frame/dfb/network.hpp"

namespace kvx10::mc::automat_requests {

using enum DfbPar;
inline constexpr DfbType arith = DfbType::Arith, cmp = DfbType::Cmp, logic = DfbType::Logic,
                         var = DfbType::Var;

/// ARITH0: the master's way within the automat's state, when its input 1, which follows the
/// block's inputs, is the master's position.
inline constexpr DfbNetParam master_in_state[] = {
    {ArithInput2, net_axis(AxisPar::AutomatMasterOffset)}, {ArithMode, net_number(2)}};
/// CMP0: one once that way has reached the threshold, which follows the block's inputs.
inline constexpr DfbNetParam past_threshold[] = {{CmpInput, net_instance(arith, 0, ArithResult)},
                                                 {CmpMode, net_number(6)}};

/// One while the input, which follows the block's inputs, is above 0.
inline constexpr DfbNetParam above_zero[] = {{CmpThreshold, net_real(0)}, {CmpMode, net_number(4)}};
/// One while the automat is beyond its basis state.
inline constexpr DfbNetParam beyond_basis_state[] = {
    {CmpInput, net_axis(AxisPar::AutomatActualState)},
    {CmpThreshold, net_real(0)},
    {CmpMode, net_number(4)}};

/// The start request: the start trigger (input 1, which follows the block's inputs) or the block's.
inline constexpr DfbNetParam requested_start[] = {{LogicInput2, net_instance(var, 0, VarShort0)},
                                                  {LogicMode, net_number(14)}};

/// A stop request, the block's or the trigger's, while the result of `type`'s instance at
/// `position` says that the automat is where a stop may leave it: short of the threshold of CMP0
/// it leaves at the end of the state, past it at once.
template <DfbType type, std::uint8_t position, DfbPar result>
inline constexpr DfbNetParam leave_at_end[] = {{LogicInput1, net_instance(var, 0, VarInteger0)},
                                               {LogicInput2, net_instance(var, 0, VarInteger0 + 1)},
                                               {LogicInput3, net_instance(cmp, 0, CmpResult)},
                                               {LogicInput4, net_instance(type, position, result)},
                                               {LogicMode, net_number(0x0E00)}};
template <DfbType type, std::uint8_t position, DfbPar result>
inline constexpr DfbNetParam leave_now[] = {{LogicInput1, net_instance(cmp, 0, CmpResult)},
                                            {LogicInput2, net_instance(type, position, result)},
                                            {LogicInput3, net_instance(var, 0, VarInteger0)},
                                            {LogicInput4, net_instance(var, 0, VarInteger0 + 1)},
                                            {LogicMode, net_number(0x8880)}};

/// The rise of the trigger that comparator `trigger` watches requests a stop.
template <std::uint8_t trigger>
inline constexpr DfbNetParam trigger_stop[] = {
    {EvwrEventInput, net_instance(cmp, trigger, CmpResult)},
    {EvwrInput, net_par_id(ParId::ConstantOne)},
    {EvwrTarget, net_instance(var, 0, VarInteger0 + 1)}};
/// The rise of the leave that LOGIC `leave` raises clears the stop request in variable `request`.
template <std::uint8_t leave, std::uint8_t request>
inline constexpr DfbNetParam stop_spent[] = {
    {EvwrEventInput, net_instance(logic, leave, LogicResult)},
    {EvwrInput, net_par_id(ParId::ConstantZero)},
    {EvwrTarget, net_instance(var, 0, VarInteger0 + request)}};
/// Keeps the block's start request cleared while comparator `beyond` sees the automat beyond its
/// basis state, so that a request starts one movement.
template <std::uint8_t beyond>
inline constexpr DfbNetParam start_spent[] = {
    {EvwrEventInput, net_instance(cmp, beyond, CmpResult)},
    {EvwrInput, net_par_id(ParId::ConstantZero)},
    {EvwrTarget, net_instance(var, 0, VarShort0)},
    {EvwrMode, net_number(2)}};

}  // namespace kvx10::mc::automat_requests
