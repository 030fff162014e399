// Requests of the web diagnostics: the input is a series of actions, each an action number, an
// ident and an XML request after its length in two bytes. The action that names a function for
// the diagnostics host to call at exit is left out: the host trusts its own address there.
#include "rig.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvx10;
  using namespace std::chrono_literals;
  fuzz::Input input{data, size};
  fuzz::DiagnosticsHost diagnostics;
  while (!input.empty() && diagnostics.actions.size() < 32) {
    const std::uint8_t code = input.byte();
    std::uint32_t number = code & 0x0F;
    if (number == to_underlying(DgxAction::DefineExitFunction)) number = 0;
    if ((code & 0x80) != 0) number |= release_answer;
    const std::uint32_t ident = input.byte();
    const Bytes request = input.take(input.le<std::uint16_t>());
    diagnostics.actions.push_back(
        {number, ident < 2 ? ident : ident << 24U | ident, std::string{fuzz::text_view(request)}});
  }
  fuzz::TwoAxes rig;
  fuzz::run(rig, 2s, [&] { diagnostics(); });
  return 0;
}
