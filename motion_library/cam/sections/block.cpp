// MC_QX_CalcCamFromSections

#include "frame/block.hpp"

#include "cam/sections/from_sections.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_CalcCamFromSections_typ;

// Calculates a whole profile in one step: calculate checks both addresses, runs
// CalculateCamFromSections and keeps the index of the failing point, which the entry function
// shows while Error is set.
enum class State : std::uint8_t { Idle = 0, Finished = 30 };

constexpr BlockKind<> kind{
    .id = FbId::CalcCamFromSections, .finished = State::Finished, .edge_ends_error = true};

Step calculate(Instance& fb) {
  fb.ErrorSectionValue = 0;
  const CamSection* points = fb.SectionsAddress.get();
  CamProfileData* profile = fb.DataAddress.get();
  if (points == nullptr || profile == nullptr) return fail(ErrorCode::DataAddressInvalid);
  const CamSectionsResult result = CalculateCamFromSections(points, *profile);
  // Stored before the error is looked at, because the return below leaves the step and the index
  // matters just then.
  fb.ErrorSectionValue = result.index;
  if (const auto obstacle = fail_on(result.error)) return *obstacle;
  return done().traced();
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_CalcCamFromSections(MC_QX_CalcCamFromSections_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  run_block(*fb, kind, calculate);
  fb->ErrorSection = fb->Error ? fb->ErrorSectionValue : 0;
}
