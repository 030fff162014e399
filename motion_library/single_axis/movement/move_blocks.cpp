// The blocks that are nothing but a variant of the basis movement.

#include <kvx10/mc/cam_coupling.hpp>
#include <kvx10/mc/gear.hpp>

#include "single_axis/movement/basis_move.hpp"

namespace {

using kvx10::FbId;
using kvx10::McAxisState;
using kvx10::mc::BasisMoveVariant;
using kvx10::mc::Motion;

constexpr BasisMoveVariant move_absolute{FbId::MoveAbsolute, Motion::Absolute};
constexpr BasisMoveVariant move_additive{FbId::MoveAdditive, Motion::Additive};
constexpr BasisMoveVariant move_velocity{FbId::MoveVelocity, Motion::Velocity};
constexpr BasisMoveVariant halt{FbId::Halt, Motion::Halt};
constexpr BasisMoveVariant move_absolute_trigger_stop{
    .id = FbId::MoveAbsoluteTriggStop, .motion = Motion::Absolute, .trigger_stop = true};
constexpr BasisMoveVariant move_additive_trigger_stop{
    .id = FbId::MoveAdditiveTriggStop, .motion = Motion::Additive, .trigger_stop = true};
constexpr BasisMoveVariant move_velocity_trigger_stop{
    .id = FbId::MoveVelocityTriggStop, .motion = Motion::Velocity, .trigger_stop = true};
constexpr BasisMoveVariant cam_out{
    .id = FbId::CamOut, .motion = Motion::LeaveCoupling, .coupling = McAxisState::CamCoupled};
constexpr BasisMoveVariant gear_out{
    .id = FbId::GearOut, .motion = Motion::LeaveCoupling, .coupling = McAxisState::Geared};

}  // namespace

using kvx10::mc::run_basis_move;

void MC_MoveAbsolute(MC_MoveAbsolute_typ* fb) { run_basis_move<move_absolute>(fb); }

void MC_MoveAdditive(MC_MoveAdditive_typ* fb) { run_basis_move<move_additive>(fb); }

void MC_MoveVelocity(MC_MoveVelocity_typ* fb) { run_basis_move<move_velocity>(fb); }

void MC_Halt(MC_Halt_typ* fb) { run_basis_move<halt>(fb); }

void MC_QX_MoveAbsoluteTriggStop(MC_QX_MoveAbsoluteTriggStop_typ* fb) {
  run_basis_move<move_absolute_trigger_stop>(fb);
}

void MC_QX_MoveAdditiveTriggStop(MC_QX_MoveAdditiveTriggStop_typ* fb) {
  run_basis_move<move_additive_trigger_stop>(fb);
}

void MC_QX_MoveVelocityTriggStop(MC_QX_MoveVelocityTriggStop_typ* fb) {
  run_basis_move<move_velocity_trigger_stop>(fb);
}

void MC_CamOut(MC_CamOut_typ* fb) { run_basis_move<cam_out>(fb); }

void MC_GearOut(MC_GearOut_typ* fb) { run_basis_move<gear_out>(fb); }
