// MC_QX_CalcCamFromPoints: takes the equation workspace and calculates a profile from points.

#include "frame/cam/from_points.hpp"

#include <kvx10/mc/cam.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_CalcCamFromPoints_typ;

enum class State : std::uint8_t { Idle = 0, Calculate = 1, Finished = 30 };

constexpr BlockKind<EquationLock> kind{
    .id = FbId::CalcCamFromPoints, .finished = State::Finished, .edge_ends_error = true};

Step start(Instance& fb) {
  if (the_library.p_mc_list == nullptr) return fail(ErrorCode::AxisInitFailed);
  if (fb.SlavePointsAddress == nullptr || fb.DataAddress == nullptr) {
    return fail(ErrorCode::DataAddressInvalid);
  }
  fb.OptionsValue = fb.Options;
  return go_to(State::Calculate);
}

Step calculate(Instance& fb, McList& list) {
  if (!lockMcEquSys(list, fb.EquationKey)) return retry();
  const ErrorCode error = CalculateCamFromPoints(list.equations, fb.MasterPointsAddress.get(),
                                                 fb.SlavePointsAddress.get(), fb.NumberOfPoints,
                                                 fb.OptionsValue, *fb.DataAddress.get());
  unlockMcEquSys(list, fb.EquationKey);
  if (const auto obstacle = fail_on(error)) return *obstacle;
  return done().traced();
}

Step pass(Instance& fb) {
  McList* list = the_library.p_mc_list;
  if (is_in(fb, State::Idle)) return start(fb);
  return list != nullptr ? calculate(fb, *list) : fail(ErrorCode::AxisInitFailed);
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_CalcCamFromPoints(MC_QX_CalcCamFromPoints_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
