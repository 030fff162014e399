// The configuration module `kvx10cfg`: its data section is the input.
#include "rig.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvx10;
  using namespace std::chrono_literals;
  fuzz::TwoAxes rig;
  rig.machine.add_module(host::make_data_module(host::module_names::configuration,
                                                NcModuleType::Configuration, Bytes{data, size}));
  fuzz::run(rig, 2s);
  return 0;
}
