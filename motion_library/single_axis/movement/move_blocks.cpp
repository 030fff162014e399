// The blocks that are nothing but a variant of the basis movement.

#include <kvx10/mc/cam_coupling.hpp>
#include <kvx10/mc/gear.hpp>

#include "single_axis/movement/basis_move.hpp"

using kvx10::FbId;
using kvx10::McAxisState;
using kvx10::mc::Motion;
using kvx10::mc::run_basis_move;

void MC_MoveAbsolute(MC_MoveAbsolute_typ* fb) {
  run_basis_move(fb, {FbId::MoveAbsolute, Motion::Absolute});
}

void MC_MoveAdditive(MC_MoveAdditive_typ* fb) {
  run_basis_move(fb, {FbId::MoveAdditive, Motion::Additive});
}

void MC_MoveVelocity(MC_MoveVelocity_typ* fb) {
  run_basis_move(fb, {FbId::MoveVelocity, Motion::Velocity});
}

void MC_Halt(MC_Halt_typ* fb) { run_basis_move(fb, {FbId::Halt, Motion::Halt}); }

void MC_QX_MoveAbsoluteTriggStop(MC_QX_MoveAbsoluteTriggStop_typ* fb) {
  run_basis_move(
      fb, {.id = FbId::MoveAbsoluteTriggStop, .motion = Motion::Absolute, .trigger_stop = true});
}

void MC_QX_MoveAdditiveTriggStop(MC_QX_MoveAdditiveTriggStop_typ* fb) {
  run_basis_move(
      fb, {.id = FbId::MoveAdditiveTriggStop, .motion = Motion::Additive, .trigger_stop = true});
}

void MC_QX_MoveVelocityTriggStop(MC_QX_MoveVelocityTriggStop_typ* fb) {
  run_basis_move(
      fb, {.id = FbId::MoveVelocityTriggStop, .motion = Motion::Velocity, .trigger_stop = true});
}

void MC_CamOut(MC_CamOut_typ* fb) {
  run_basis_move(
      fb,
      {.id = FbId::CamOut, .motion = Motion::LeaveCoupling, .coupling = McAxisState::CamCoupled});
}

void MC_GearOut(MC_GearOut_typ* fb) {
  run_basis_move(
      fb, {.id = FbId::GearOut, .motion = Motion::LeaveCoupling, .coupling = McAxisState::Geared});
}
