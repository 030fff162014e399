// The four blocks of the cyclic-move engine.

#include "single_axis/cyclic/cyclic_move.hpp"

namespace {

using kvx10::FbId;
using kvx10::mc::CyclicMoveVariant;

// Maps four public entry points to one engine, which differ only in the variant they pass: the
// block's id, position or speed, and extended or not. A block that fails is_awake returns before
// the engine runs, with nothing else done here.
template <class Fb>
void run_cyclic_move(Fb* fb, const CyclicMoveVariant& variant) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_shared_engine(CyclicMove, *fb, variant);
}

}  // namespace

void MC_QX_MoveCyclicPosition(MC_QX_MoveCyclicPosition_typ* fb) {
  run_cyclic_move(fb, {FbId::MoveCyclicPosition, true});
}

void MC_QX_MoveCyclicPositionExt(MC_QX_MoveCyclicPositionExt_typ* fb) {
  run_cyclic_move(fb, {FbId::MoveCyclicPositionExt, true, true});
}

void MC_QX_MoveCyclicVelocity(MC_QX_MoveCyclicVelocity_typ* fb) {
  run_cyclic_move(fb, {FbId::MoveCyclicVelocity, false});
}

void MC_QX_MoveCyclicVelocityExt(MC_QX_MoveCyclicVelocityExt_typ* fb) {
  run_cyclic_move(fb, {FbId::MoveCyclicVelocityExt, false, true});
}
