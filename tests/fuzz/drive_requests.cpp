// What the software drive takes from the NC manager: the input is a series of steps, each one of
// a whole cyclic frame (parameter request and set values), a frame on the acyclic channel, a data
// block downloaded in segments to a ParID, or cycles without news. Most ParIDs are chosen among
// the catalogued ones. It may begin by switching the drive on, so that requests also meet a
// running controller.
#include <iterator>

#include <kvx10/actions.hpp>
#include <kvx10/drive_frames.hpp>

#include "rig.hpp"
#include "support/drive_bench.hpp"

namespace kvx10::fuzz {
namespace {

constexpr int cycle_limit = 3000;

/// Every catalogued ParID, so that most requests name one that the drive knows.
constexpr ParId catalogued[] = {
#define KVX10_PAR_ID(name, ...) ParId::name,
#include <kvx10/catalogue/par_ids.def>
#undef KVX10_PAR_ID
};

/// A byte that says how, then two: a catalogued ParID by its place, or any number.
ParId par_id(Input& input) {
  const bool any = (input.byte() & 1) != 0;
  const auto word = input.le<std::uint16_t>();
  return any ? ParId{word} : catalogued[word % std::size(catalogued)];
}

class DriveClient {
 public:
  explicit DriveClient(test::DriveBench& drive) : drive_{drive} {}

  void write(ParId par_id, std::uint32_t value) {
    std::array<std::uint8_t, 4> data{};
    store_le(data, 0, value);
    mailbox(AcycFrame::make_code(RequestKind::Write, 0), par_id, data);
  }

  /// An acyclic frame, and the cycle that serves it.
  void mailbox(std::uint8_t code, ParId par_id, Bytes data) {
    AcycFrame& frame = drive_.mailbox.request.frame;
    frame.sequence = ++sequence_;
    frame.code = code;
    frame.par_id = par_id;
    const std::size_t length = copy_bytes(frame.data, data);
    if (!drive_.mailbox.request.is_full())
      drive_.mailbox.request.post(AcycFrame::header_size + length);
    run(1);
  }

  /// Announces the length, then sends the bytes in segments.
  void download(ParId par_id, Bytes block) {
    write(par_id, static_cast<std::uint32_t>(block.size()));
    ByteReader rest{block};
    while (rest.remaining() != 0 && cycles_ < cycle_limit) {
      const Bytes segment = rest.take(AcycFrame::max_data_size);
      const ParId next = rest.remaining() != 0 ? ParId::WriteSegment : ParId::WriteLastSegment;
      mailbox(AcycFrame::make_code(RequestKind::Write, 0), next, segment);
    }
  }

  /// The request's ParID, then the rest of the frame.
  void cyclic_frame(ParId par_id, Bytes rest) {
    drive_.to_drive.request.par_id = par_id;
    copy_bytes(mutable_bytes_of(drive_.to_drive).subspan(sizeof(ParId)), rest);
    run(1);
  }

  void run(int cycles) {
    for (; cycles > 0 && cycles_ < cycle_limit; --cycles, ++cycles_) {
      drive_.run();
      if (drive_.mailbox.response.is_full()) drive_.mailbox.response.release();
    }
  }

  [[nodiscard]] bool has_time() const { return cycles_ < cycle_limit; }

 private:
  test::DriveBench& drive_;
  std::uint8_t sequence_ = 0;
  int cycles_ = 0;
};

enum class Step : std::uint8_t { CyclicFrame, Mailbox, Download, Wait };

}  // namespace
}  // namespace kvx10::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kvx10;

  using fuzz::Step;
  fuzz::Input input{data, size};
  test::DriveBench drive;
  fuzz::DriveClient client{drive};
  if ((input.byte() & 1) != 0) {
    client.write(ParId::ChangeBootState, start_operating_system);
    client.write(ParId::SimulationCommand, to_underlying(Action::SwitchOn));
    client.write(ParId::ControllerCommand, to_underlying(Action::SwitchOn));
    client.run(20);
  }
  while (!input.empty() && client.has_time()) {
    switch (Step{static_cast<std::uint8_t>(input.byte() % 4)}) {
      case Step::CyclicFrame: {
        const ParId par_id = fuzz::par_id(input);
        client.cyclic_frame(par_id, input.take(sizeof(ToDriveFrame) - sizeof(ParId)));
        break;
      }
      case Step::Mailbox: {
        const std::uint8_t code = input.byte();
        const ParId par_id = fuzz::par_id(input);
        client.mailbox(code, par_id, input.piece());
        break;
      }
      case Step::Download: {
        const ParId par_id = fuzz::par_id(input);
        client.download(par_id, input.take(input.le<std::uint16_t>()));
        break;
      }
      case Step::Wait: client.run(input.byte() % 64 + 1); break;
    }
  }
  return 0;
}
