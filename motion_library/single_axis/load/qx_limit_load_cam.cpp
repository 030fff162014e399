// MC_QX_LimitLoadCam: two CURVE instances of the drive, one a direction, turn the axis position
// into a torque limit through a cam profile, and the limiter's first input of each direction takes
// it.

#include <array>
#include <cmath>

#include <kvx10/mc/load_limit.hpp>

#include "single_axis/load/maker_limiter.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_LimitLoadCam_typ;

constexpr std::uint16_t highest_cam_index = 20;

/// How the CURVE instance runs: not at all, over a position without or with a period.
enum class CurveMode : std::uint16_t { Off = 0, Linear = 1, Periodic = 2 };

/// One direction's curve. `SendFlags` has two bits for each.
struct Direction {
  std::uint16_t Instance::*index;
  std::int32_t Instance::*input_factor;
  float Instance::*output_factor;
  std::uint16_t Instance::*accepted_index;
  std::int32_t Instance::*accepted_input_factor;
  float Instance::*accepted_output_factor;
  std::uint8_t flags;
  unsigned curve;  ///< Of the two instances.
};
constexpr std::array<Direction, 2> directions{{
    {&Instance::PositiveCamIndex, &Instance::PositiveInputFactor, &Instance::PositiveOutputFactor,
     &Instance::PositiveCamIndexValue, &Instance::PositiveInputFactorValue,
     &Instance::PositiveOutputFactorValue, 0x30, 0},
    {&Instance::NegativeCamIndex, &Instance::NegativeInputFactor, &Instance::NegativeOutputFactor,
     &Instance::NegativeCamIndexValue, &Instance::NegativeInputFactorValue,
     &Instance::NegativeOutputFactorValue, 0xC0, 1},
}};

/// The limiter input of a direction; with the count direction inverted the directions swap.
const LimiterInput& input_of(const Direction& direction, const McObj& axis) {
  const bool positive = (direction.curve == 0) != limiter_swapped(axis);
  return positive ? positive_limit1 : negative_limit1;
}

bool is_used(const Instance& fb, const Direction& direction) {
  return fb.*direction.index != 0 || fb.*direction.accepted_index != 0;
}

bool has_changed(const Instance& fb, const Direction& direction) {
  return fb.*direction.index != fb.*direction.accepted_index ||
         fb.*direction.input_factor != fb.*direction.accepted_input_factor ||
         fb.*direction.output_factor != fb.*direction.accepted_output_factor;
}

/// Stops the curve, gives it what has changed and starts it again. The first list of a run sends
/// every value: the instance keeps those of an earlier run, which need not be 0.
void add_curve(const Instance& fb, ListWriter& list, const McObj& axis,
               const Direction& direction) {
  const Dfb curve = Dfb{fb.CurveInstance} + direction.curve;
  const bool fresh = maker_limiter::is_first_list(fb);
  list.add(curve[DfbPar::CurveMode], CurveMode::Off);
  list.add(curve[DfbPar::CurveInput], ParId::ActualPosition);
  if (fresh || fb.*direction.index != fb.*direction.accepted_index) {
    list.add(curve[DfbPar::CurveCamIndex], fb.*direction.index);
  }
  if (fresh || fb.*direction.input_factor != fb.*direction.accepted_input_factor) {
    list.add(curve[DfbPar::CurveInputFactor], fb.*direction.input_factor);
  }
  if (fresh || fb.*direction.output_factor != fb.*direction.accepted_output_factor) {
    list.add(curve[DfbPar::CurveOutputFactor], fb.*direction.output_factor);
  }
  list.add(curve[DfbPar::CurveMode],
           axis.modulo.period != 0 ? CurveMode::Periodic : CurveMode::Linear);
}

struct Traits {
  static constexpr BlockKind<ListLock, CyclicLock> kind{.id = FbId::LimitLoadCam,
                                                        .network = NetworkCheck::Before};

  /// A start sends every curve afresh.
  static std::uint8_t initial_flags(Instance& fb) {
    std::uint8_t flags = 0;
    for (const Direction& each : directions) {
      fb.*each.accepted_index = 0;
      fb.*each.accepted_input_factor = 0;
      fb.*each.accepted_output_factor = 0;
      if (fb.*each.index != 0) flags |= each.flags;
    }
    return flags;
  }

  static ErrorCode check_inputs(const Instance& fb) {
    for (const Direction& each : directions) {
      if (fb.*each.index > highest_cam_index) return ErrorCode::DataObjectIndexInvalid;
      if (fb.*each.input_factor < 0 || !std::isfinite(fb.*each.output_factor)) {
        return ErrorCode::InvalidInput;
      }
    }
    return ErrorCode::None;
  }

  static Obstacle claim(Instance& fb, McObj& axis) {
    const DfbClaim claim{.type = DfbType::Curve, .user = kind.id, .count = 2};
    return claim_dfb(axis, claim, fb.CurveInstance);
  }

  static void add_creation(const Instance& fb, ListWriter& list) {
    for (const Direction& each : directions) {
      (void)list.create_once((Dfb{fb.CurveInstance} + each.curve)[DfbPar::CurveMode]);
    }
  }

  static void add_changes(const Instance& fb, ListWriter& list, McObj& axis) {
    for (const Direction& each : directions) {
      if ((fb.SendFlags & each.flags) == 0) continue;
      const bool limits = fb.*each.index != 0;
      if (limits && (maker_limiter::is_first_list(fb) || has_changed(fb, each))) {
        add_curve(fb, list, axis, each);
      }
      const LimiterInput& input = input_of(each, axis);
      const Dfb curve = Dfb{fb.CurveInstance} + each.curve;
      list.add(input.input, limits ? curve[DfbPar::CurveRelativeReal] : input.own_limit);
    }
  }

  static void accept(Instance& fb) {
    for (const Direction& each : directions) {
      fb.*each.accepted_index = fb.*each.index;
      fb.*each.accepted_input_factor = fb.*each.input_factor;
      fb.*each.accepted_output_factor = fb.*each.output_factor;
    }
  }

  static std::uint8_t changes(const Instance& fb, const McObj&) {
    std::uint8_t flags = 0;
    for (const Direction& each : directions) {
      if (is_used(fb, each) && has_changed(fb, each)) flags |= each.flags;
    }
    return flags;
  }

  static void add_release(const Instance& fb, ListWriter& list, const McObj& axis) {
    for (const Direction& each : directions) {
      if (fb.*each.accepted_index == 0) continue;
      const LimiterInput& input = input_of(each, axis);
      list.add(input.input, input.own_limit);
    }
  }
};

}  // namespace
}  // namespace kvx10::mc

void MC_QX_LimitLoadCam(MC_QX_LimitLoadCam_typ* fb) {
  kvx10::mc::maker_limiter::run<kvx10::mc::Traits>(fb);
}
