// An INIT parameter module: the input is its data section, from the descriptor on. Both axes name
// it, so that it reaches an axis whichever kind of object it says it is for.
#include "rig.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvx10;
  using namespace std::chrono_literals;
  fuzz::TwoAxes rig;
  rig.first.with_init_module("fuzzinit");
  rig.second.with_init_module("fuzzinit");
  rig.machine.add_module(
      host::make_data_module("fuzzinit", NcModuleType::InitParameters, Bytes{data, size}));
  fuzz::run(rig, 2s);
  return 0;
}
