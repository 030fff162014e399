/// What the network trace is told of the acyclic channel. It leaves out the traffic that would
/// flood it: system software, trace data and a trace status that stays the same.
#pragma once

#include "core/records/parameter_channels.hpp"

namespace kvx10::nc {

struct NcMod;

void trace_acyclic_request(NcMod& mod, const AcyclicExchange& exchange);
void trace_broadcast(NcMod& mod, const AcyclicExchange& exchange);
void trace_acyclic_answer(NcMod& mod, const AcyclicExchange& exchange, const AcycFrame& answer);

}  // namespace kvx10::nc
