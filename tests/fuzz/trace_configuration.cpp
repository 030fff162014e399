// A parameter-trace configuration: the input is the XML of a configuration module, which the web
// diagnostics load, start as a trace, ask about and stop.
#include "rig.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvx10;
  using namespace std::chrono_literals;
  fuzz::TwoAxes rig;
  rig.machine.add_module(host::make_data_module(
      "fuzztrc", NcModuleType::ParameterTraceConfiguration, Bytes{data, size}));
  fuzz::DiagnosticsHost diagnostics;
  const auto action = [](DgxAction number, std::string request = {}) {
    return fuzz::DiagnosticsHost::Action{to_underlying(number), 0, std::move(request)};
  };
  diagnostics.actions = {
      action(DgxAction::LoadTraceConfiguration,
             "<DGX_Motion_LoadParTraceConfig QxModName=\"fuzztrc\" />"),
      action(DgxAction::TraceInfo),
      action(DgxAction::StartTrace),
      action(DgxAction::TraceInfo),
  };
  fuzz::run(rig, 2s, [&] { diagnostics(); });
  return 0;
}
