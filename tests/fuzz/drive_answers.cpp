// What a POWERLINK drive says to the NC manager: the input changes the answers and the cyclic
// frames of Ax2's drive on their way, from its start-up through a move. Its first two bytes give
// the length of the part for the acyclic answers; the rest is for the cyclic frames.
#include "rig.hpp"

namespace kvx10::fuzz {
namespace {

enum class Change : std::uint8_t { None, Replace, Overwrite, Cut };

/// Each answer takes a byte that says how it changes, then what it needs.
void garble(Input& input, Buffer& answer) {
  switch (Change{static_cast<std::uint8_t>(input.byte() % 4)}) {
    case Change::None: break;
    case Change::Replace: answer = host::to_buffer(input.piece()); break;
    case Change::Overwrite: {
      const std::size_t offset = input.byte();
      if (offset < answer.size()) copy_bytes(MutableBytes{answer}.subspan(offset), input.piece());
      break;
    }
    case Change::Cut: answer.resize(std::min<std::size_t>(answer.size(), input.byte())); break;
  }
}

/// Each frame takes a byte: 0 leaves it, another puts a piece at that offset.
void garble(Input& input, MutableBytes frame) {
  const std::size_t offset = input.byte();
  if (offset == 0 || offset >= frame.size()) return;
  const Bytes piece = input.piece();
  std::copy(piece.begin(), piece.begin() + std::min(piece.size(), frame.size() - offset),
            frame.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace
}  // namespace kvx10::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvx10;
  using namespace std::chrono_literals;
  fuzz::Input input{data, size};
  fuzz::Input answers{input.take(input.le<std::uint16_t>())};
  fuzz::Input frames{input.rest()};

  fuzz::TwoAxes rig;
  host::DriveFaults faults;
  faults.garble_answer = [&](host::Buffer& answer) { fuzz::garble(answers, answer); };
  faults.garble_frame = [&](MutableBytes frame) { fuzz::garble(frames, frame); };
  fuzz::run(rig, 2s, {}, [&](host::Controller& plc) { plc.drive(2).faults = faults; });
  return 0;
}
