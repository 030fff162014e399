// A drive parameter table: the input is the XML text of a table that the start-up sends to both
// drives.
#include "rig.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvx10;
  using namespace std::chrono_literals;
  fuzz::TwoAxes rig;
  rig.first.with_parameter_table("fuzztab", {});
  rig.second.with_parameter_table("fuzztab", {});
  rig.machine.add_module(
      host::make_data_module("fuzztab", NcModuleType::ParameterTable, Bytes{data, size}));
  fuzz::run(rig, 2s);
  return 0;
}
