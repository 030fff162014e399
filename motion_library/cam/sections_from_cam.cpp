// MC_QX_CalcSectionsFromCam: a cam data object turned back into a list of sections.

#include <algorithm>

#include <kvx10/mc/cam.hpp>

#include "frame/block.hpp"
#include "frame/cam/data_objects.hpp"
#include "frame/cam/evaluation.hpp"
#include "frame/cam/polynomial.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_CalcSectionsFromCam_typ;

enum class State : std::uint8_t { Idle = 0, Calculate = 1, Finished = 200 };

constexpr BlockKind<> kind{
    .id = FbId::CalcSectionsFromCam, .finished = State::Finished, .edge_ends_error = true};

enum class Law : std::uint16_t { End = 0, Line = 1, Polynomial = 4 };

Step start(Instance& fb) {
  std::ranges::copy(fb.DataObjectName, fb.DataObjectNameValue);
  const CamProfileData* profile = nullptr;
  if (const auto obstacle = fail_on(find_cam_profile(name_text(fb.DataObjectNameValue), profile))) {
    return *obstacle;
  }
  if (fb.SectionsAddress == nullptr) return fail(ErrorCode::DataAddressInvalid);
  fb.ProfileAddress = profile;
  fb.SectionsValue = fb.SectionsAddress;
  return go_to(State::Calculate);
}

bool is_straight(const CamPolynomial& polynomial) {
  return polynomial.A2 == 0 && polynomial.A3 == 0 && polynomial.A4 == 0 && polynomial.A5 == 0 &&
         polynomial.A6 == 0;
}

/// A point that the application's spare byte is kept in.
void write_point(CamSection& section, float master, float slave, float slope, float curvature,
                 Law law) {
  section.MasterPos = master;
  section.SlavePos = slave;
  section.Slope = slope;
  section.Curvature = curvature;
  section.Relative = 0;
  section.MotionLaw = to_underlying(law);
  section.TurningPoint = 0;
}

Step calculate(Instance& fb) {
  const CamProfileData& profile = *fb.ProfileAddress.get();
  const auto polynomials = profile.polynomials();
  CamSection* sections = fb.SectionsValue.get();
  for (std::size_t i = 0; i < polynomials.size(); ++i) {
    const CamPolynomial& each = polynomials[i];
    write_point(sections[i], section_start(polynomials, i), each.A0, each.A1, 2 * each.A2,
                is_straight(each) ? Law::Line : Law::Polynomial);
  }
  const std::size_t last = polynomials.size() - 1;
  const double h = static_cast<double>(profile.MasterPeriod) -
                   static_cast<double>(section_start(polynomials, last));
  write_point(sections[polynomials.size()], polynomials[last].SectionEnd,
              cam_period_end_value(profile),
              static_cast<float>(derivative(polynomials[last], h, 1)),
              static_cast<float>(derivative(polynomials[last], h, 2)), Law::End);
  return done().traced();
}

Step pass(Instance& fb) { return is_in(fb, State::Idle) ? start(fb) : calculate(fb); }

}  // namespace
}  // namespace kvx10::mc

void MC_QX_CalcSectionsFromCam(MC_QX_CalcSectionsFromCam_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
