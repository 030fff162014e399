// MC_QX_GetCamSlavePosition and MC_QX_GetCamMasterPosition: a profile evaluated on the controller,
// in the units of the axes when they are given.

#include <kvx10/mc/cam.hpp>

#include "frame/block.hpp"
#include "frame/cam/data_objects.hpp"
#include "frame/cam/evaluation.hpp"

namespace kvx10::mc {
namespace {

enum class State : std::uint8_t { Idle = 0, Calculate = 10, Finished = 30 };

template <class Fb>
constexpr bool searches_master = requires(Fb fb) { fb.MasterStartPosition; };

template <class Fb>
constexpr BlockKind<> kind{
    .id = searches_master<Fb> ? FbId::GetCamMasterPosition : FbId::GetCamSlavePosition,
    .finished = State::Finished,
    .edge_ends_error = true};

/// An axis input may be 0; one that is given must be valid.
Obstacle accept_optional_axis(AxisRef input, AxisRef& stored) {
  stored = {};
  return input == nullptr ? std::nullopt : accept_axis(input, stored);
}

const McModulo* units_of(AxisRef stored) {
  const McObj* axis = the_library.find(stored.get());
  return axis != nullptr ? &axis->modulo : nullptr;
}

/// From axis units into drive units, when there is an axis.
float to_drive(AxisRef stored, float value) {
  const McModulo* units = units_of(stored);
  return units != nullptr ? units->to_drive(value) : value;
}

float to_units(AxisRef stored, float value) {
  const McModulo* units = units_of(stored);
  return units != nullptr ? units->to_units(value) : value;
}

template <class Fb>
ErrorCode locate_profile(Fb& fb) {
  const std::string_view name = name_text(fb.DataObjectName);
  const CamProfileData* profile = fb.DataAddress.get();
  if (!name.empty()) {
    if (const ErrorCode error = find_cam_profile(name, profile); error != ErrorCode::None) {
      return error;
    }
  } else if (profile == nullptr) {
    return ErrorCode::DataAddressInvalid;
  }
  fb.ProfileAddress = profile;
  return ErrorCode::None;
}

template <class Fb>
Step start(Fb& fb) {
  fb.Result = 0;
  if (const auto obstacle = accept_optional_axis(fb.Slave, fb.StoredSlave)) return *obstacle;
  if (const auto obstacle = accept_optional_axis(fb.Master, fb.StoredMaster)) return *obstacle;
  float master = 0;
  if constexpr (searches_master<Fb>) {
    master = fb.MasterStartPosition;
  } else {
    master = fb.MasterPosition;
  }
  if (!(master >= 0) || fb.MasterFactor == 0) return fail(ErrorCode::InvalidInput);
  if (const auto obstacle = fail_on(locate_profile(fb))) return *obstacle;
  fb.ScaledMaster = to_drive(fb.StoredMaster, master);
  if constexpr (searches_master<Fb>) fb.ScaledSlave = to_drive(fb.StoredSlave, fb.SlavePosition);
  fb.MasterFactorValue = fb.MasterFactor;
  fb.SlaveFactorValue = fb.SlaveFactor;
  return go_to(State::Calculate);
}

Step calculate(MC_QX_GetCamSlavePosition_typ& fb) {
  float slave = 0;
  if (const auto obstacle =
          fail_on(camSlavePosition(fb.ProfileAddress.get(), fb.ScaledMaster, fb.MasterFactorValue,
                                   fb.SlaveFactorValue, slave))) {
    return *obstacle;
  }
  fb.Result = to_units(fb.StoredSlave, slave);
  return done().traced();
}

Step calculate(MC_QX_GetCamMasterPosition_typ& fb) {
  float master = 0;
  const ErrorCode error =
      camMasterPosition(fb.ProfileAddress.get(), fb.ScaledMaster, fb.ScaledSlave,
                        fb.MasterFactorValue, fb.SlaveFactorValue, master);
  if (const auto obstacle = fail_on(error)) return *obstacle;
  fb.Result = to_units(fb.StoredMaster, master);
  return done().traced();
}

template <class Fb>
Step pass(Fb& fb) {
  return is_in(fb, State::Idle) ? start(fb) : calculate(fb);
}

template <class Fb>
void evaluate(Fb* fb, float& output) {
  if (!is_awake(fb)) return;
  run_block(*fb, kind<Fb>, pass<Fb>);
  output = fb->Done ? fb->Result : 0;
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_GetCamSlavePosition(MC_QX_GetCamSlavePosition_typ* fb) {
  if (fb != nullptr) kvx10::mc::evaluate(fb, fb->SlavePosition);
}

void MC_QX_GetCamMasterPosition(MC_QX_GetCamMasterPosition_typ* fb) {
  if (fb != nullptr) kvx10::mc::evaluate(fb, fb->MasterPosition);
}
