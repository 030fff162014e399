// MC_QX_InitCyclicRead and MC_QX_InitCyclicWrite: they hand the variable to its slot, and the
// exchange copies it from then on.

#include "frame/cyclic/blocks/application_value.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_InitCyclicRead_typ;

enum class State : std::uint8_t { Idle = 0, Register = 6, Finished = 30 };

// The slot keeps the variable's address beyond this block's run, and unpack() writes there
// whenever the record arrives, so the variable must stay in place for as long as the slot does.
Obstacle register_read(Instance& fb, McObj& axis) {
  CycInitRecord request = request_for(fb, FbId::InitCyclicRead);
  request.mode = fb.ModeValue;
  const CycReadEntry entry{
      .par_id = fb.ParIDValue, .record = &fb.ReadRecord, .destination = fb.DataAddressValue.get()};
  if (const auto obstacle = CyclicReadInit(axis, request, {entry})) return obstacle;

  // The variable is right from `Done` on, and not only from its record's next turn.
  CyclicReads& reads = axis.channel->cyclic.reads;
  // The result of find() is used without a test, which relies on a registration without obstacle
  // having entered the ParID in the record it reports.
  const ReadSlot& slot = *reads.records[fb.ReadRecord].find(entry.par_id);
  std::memcpy(entry.destination, &reads.buffer[slot.position], slot.size);
  return {};
}

// Only the address is handed over. pack() reads the variable afresh for each frame it fills, so
// later changes reach the drive without another call, and the variable must stay in place here
// too.
Obstacle register_write(Instance& fb, McObj& axis) {
  const CycWriteEntry entry{.par_id = fb.ParIDValue, .source = fb.DataAddressValue.get()};
  return CyclicWriteInit(axis, request_for(fb, FbId::InitCyclicWrite), {entry});
}

// Runs both blocks, which differ only in their id and in the function that registers the variable.
// The first pass copies the inputs, and later ones repeat the checks and the registration until no
// obstacle is left.
void run(Instance& fb, FbId id, Obstacle (*register_value)(Instance&, McObj&)) {
  run_block(
      fb, BlockKind<ListLock, CyclicLock>{.id = id, .finished = State::Finished},
      [&](Instance&, McObj& axis) {
        if (is_in(fb, State::Idle)) return accept_value(fb, axis).value_or(go_to(State::Register));
        if (const auto obstacle = check(fb, axis, Check::AxisUnchanged | Check::Initialised)) {
          return *obstacle;
        }
        return register_value(fb, axis).value_or(done().traced());
      });
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_InitCyclicRead(MC_QX_InitCyclicRead_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run(*fb, kvx10::FbId::InitCyclicRead, register_read);
}

void MC_QX_InitCyclicWrite(MC_QX_InitCyclicWrite_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run(*fb, kvx10::FbId::InitCyclicWrite, register_write);
}
