// The motion laws of a section. A law that is not a polynomial is a normalized shape s(u) from
// s(0) = 0 to s(1) = 1, stretched between the section's points and sampled at knots that depend
// on the turning point; each interval between two knots becomes a quintic.

#include <array>
#include <cmath>
#include <numbers>

#include "cam/sections/from_sections.hpp"
#include "frame/cam/evaluation.hpp"
#include "frame/cam/polynomial.hpp"

namespace kvx10::mc {
namespace {

using std::numbers::pi;

/// Turning-point ratios must lie strictly between these.
constexpr double lowest_ratio = cam_tolerance;
// This is 1 − 2⁻²³, so that the gap below 1 is a single-precision rounding step.
constexpr double highest_ratio = 0.9999998807907104;

// The values are the column numbers of NumPolyArray and the motion law numbers of the points, so
// they can't be renumbered alone.
enum class Law : std::uint16_t {
  Line = 1,
  Parabola = 2,
  SimpleSine = 3,
  Polynomial = 4,
  InclinedSine = 5,
  Trapezoid = 6,
  ModifiedSine = 7,
  Harmonic = 8,
};

/// Rows: boundary code 0 to 15; columns: motion law 0 to 8.
constexpr std::uint16_t NumPolyArray[16][9] = {
    {0, 1, 2, 4, 1, 4, 10, 6, 0}, {0, 0, 0, 0, 1, 0, 0, 8, 0}, {0, 0, 0, 0, 1, 0, 8, 0, 6},
    {0, 0, 0, 0, 1, 0, 0, 0, 0},  {0, 0, 0, 0, 1, 0, 0, 8, 0}, {0, 1, 0, 0, 1, 0, 0, 8, 0},
    {0, 0, 0, 0, 1, 0, 0, 0, 6},  {0, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 8, 0, 6},
    {0, 0, 0, 0, 1, 0, 0, 0, 6},  {0, 0, 0, 4, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 0, 0, 0, 0},  {0, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 0, 0, 0, 0},
};

/// Boundary codes, by which values are not 0.
namespace code {
constexpr std::uint8_t end_curvature = 2;
constexpr std::uint8_t start_slope = 4;
constexpr std::uint8_t start_curvature = 8;
constexpr std::uint8_t both_slopes = 5;
constexpr std::uint8_t start_slope_and_end_curvature = 6;
constexpr std::uint8_t start_curvature_and_end_slope = 9;
}  // namespace code

/// The normalized law at u: position, slope and curvature.
struct Shape {
  // Slope and curvature are derivatives by u; knot_values scales them to the section.
  double s = 0, slope = 0, curvature = 0;
};

/// What a shape depends on besides u.
struct ShapeInputs {
  double lambda = 0.5;  ///< The turning-point ratio.
  double p = 0, q = 0;  ///< Normalized start and end slope (modified sine).
  double g = 0;         ///< Normalized boundary slope (harmonic combination).
};

// The angle is rounded to single precision before the double-precision function, so cos_of(pi / 2)
// gives about −4.4e-8 and not 0. Knot values carry such small remainders, which is why knot_values
// sets the ends itself.
double sin_of(double angle) { return std::sin(static_cast<double>(static_cast<float>(angle))); }
double cos_of(double angle) { return std::cos(static_cast<double>(static_cast<float>(angle))); }

// Shapes ------------------------------------------------------------------------------------------

Shape parabola(const ShapeInputs& in, double u) {
  // Two parabolas that meet at u = λ with s = λ and slope 2. The curvature jumps there: for λ =
  // 0.5 it goes from 4 to −4, and u = 0.25 gives s = 0.125.
  const double l = in.lambda;
  if (u < l) return {u * u / l, 2 * u / l, 2 / l};
  return {1 - (1 - u) * (1 - u) / (1 - l), 2 * (1 - u) / (1 - l), -2 / (1 - l)};
}

// A quarter cosine up to λ, then a quarter sine. Both give s = λ, slope π/2 and curvature 0 at λ.
// The curvature at the start is π²/(4λ), which simple_sine_lambda solves for λ.
Shape simple_sine(const ShapeInputs& in, double u) {
  const double l = in.lambda;
  if (u < l) {
    const double phi = pi * u / (2 * l);
    return {l * (1 - cos_of(phi)), pi / 2 * sin_of(phi), pi * pi / (4 * l) * cos_of(phi)};
  }
  const double phi = pi * (u - l) / (2 * (1 - l));
  return {l + (1 - l) * sin_of(phi), pi / 2 * cos_of(phi),
          -(pi * pi / (4 * (1 - l))) * sin_of(phi)};
}

Shape inclined_sine(const ShapeInputs& in, double u) {
  const double l = in.lambda;
  const bool first_half = u < l;
  // The phase runs from 0 to 0.5 before λ and from 0.5 to 1 after it. At λ both branches give s =
  // λ and slope 2, and the curvature is 0 there and at both ends.
  const double o = first_half ? u / (2 * l) : 0.5 + (u - l) / (2 * (1 - l));
  const double z = o - sin_of(2 * pi * o) / (2 * pi);
  const double slope = 1 - cos_of(2 * pi * o);
  if (first_half) return {2 * l * z, slope, pi * sin_of(2 * pi * o) / l};
  return {l + 2 * (1 - l) * (z - 0.5), slope, pi * sin_of(2 * pi * o) / (1 - l)};
}

/// The normalized trapezoid T of a phase v up to 1/2, with T″/2 as its curvature.
Shape trapezoid_rise(double v) {
  constexpr double k = 0.38898452964834274;  // 1 / (1 + π/2)
  constexpr double two_pi_k = 2.4440619945526123;
  // The curvature rises as a sine up to 1/8, stays constant up to 3/8 and falls back to 0 at 1/2,
  // where the position is 1/2 and the slope 2.
  if (v < 0.125) {
    const double phi = 4 * pi * v;
    return {k * (v - sin_of(phi) / (4 * pi)), k * (1 - cos_of(phi)), two_pi_k * sin_of(phi)};
  }
  if (v < 0.375) {
    // The added constant makes the position continuous: at v = 1/8 this piece and the one before
    // both give about 0.0454 · k.
    return {k / 2 * (4 * pi * v * v - (pi - 2) * v + 0.03719459775746673),
            k / 2 * (8 * pi * v + 2 - pi), two_pi_k};
  }
  const double phi = 4 * pi * (v - 0.25);
  return {k * ((pi + 1) * v - sin_of(phi) / (4 * pi) - pi / 4), k * (pi + 1 - cos_of(phi)),
          two_pi_k * sin_of(phi)};
}

/// The second half mirrors the first.
Shape trapezoid_phase(double v) {
  if (v < 0.5) return trapezoid_rise(v);
  // For v = 0.75 this takes the rise at 0.25. Mirroring about the middle keeps the slope and turns
  // the sign of the curvature.
  const Shape mirror = trapezoid_rise(1 - v);
  return {1 - mirror.s, mirror.slope, -mirror.curvature};
}

Shape trapezoid(const ShapeInputs& in, double u) {
  const double l = in.lambda;
  if (u < l) {
    // Maps 0 to λ onto the phases 0 to 1/2. The factor 2λ on the position cancels the inner
    // derivative, so the slope needs no factor, and the curvature, already halved in
    // trapezoid_rise, is divided by λ alone.
    const Shape t = trapezoid_phase(u / (2 * l));
    return {2 * l * t.s, t.slope, t.curvature / l};
  }
  const Shape t = trapezoid_phase(0.5 + (u - l) / (2 * (1 - l)));
  return {l + 2 * (1 - l) * (t.s - 0.5), t.slope, t.curvature / (1 - l)};
}

/// The trapezoid that ends with a curvature (R of codes 2 and 8).
Shape curved_trapezoid(const ShapeInputs& in, double e) {
  const double l = in.lambda;
  // The curvature at the end of the shape, negative for λ between 0 and 1. For λ = 0.5 it is about
  // −4.22; curved_trapezoid_lambda goes the other way, from curvature to λ.
  const auto big_l = static_cast<double>(
      static_cast<float>(-315.82734083485946 / (156.04406601634037 - 2 * l * 84.26006899544505 +
                                                l * l * 12.476071974549729)));
  // The peak curvature before λ, chosen so that the slopes on both sides of λ agree; about 4.68
  // for λ = 0.5.
  const double o = -((1 - l) / l) * (11.42477796076938 / 10.283185307179586) * big_l;
  const double rho = l / (2 * pi);
  const double u = rho * o;
  // The curvature rises to o at λ/4, holds until 3λ/4, falls to 0 at λ, sinks to big_l at (1 +
  // 3λ)/4 and holds that value to the end. The branch limits are also knots, so a change here
  // needs one in the knot tables.
  if (e < l / 4) {
    const double phi = 2 * pi * e / l;
    return {u * (e - rho * sin_of(phi)), u * (1 - cos_of(phi)), o * sin_of(phi)};
  }
  if (e < 3 * l / 4) {
    return {o * (rho * e + (e - l / 4) * (e - l / 4) / 2 - rho * rho), o * (e - l / 4 + rho), o};
  }
  if (e < l) {
    const double phi = 2 * pi * e / l - 3 * pi / 2;
    return {u * ((pi + 1) * e - pi / 2 * l - rho * cos_of(phi)), u * (sin_of(phi) + pi + 1),
            o * cos_of(phi)};
  }
  if (e < (1 + 3 * l) / 4) {
    const double phi = 2 * pi * (e - l) / (1 - l);
    const double d = (1 - l) / (2 * pi);
    return {big_l * d * (1.8561944901923448 * l - 3 * pi / 2 * e - d * sin_of(phi)),
            -big_l * d * (cos_of(phi) + 3 * pi / 2), big_l * sin_of(phi)};
  }
  // big_l is negative, so at e = 1 the product with −1/|big_l| is 1: the shape ends at s = 1 with
  // slope 0 and curvature big_l.
  return {big_l * ((e - 1) * (e - 1) / 2 - 1 / std::abs(big_l)), big_l * (e - 1), big_l};
}

Shape modified_sine(const ShapeInputs& in, double x) {
  const double l = in.lambda;
  const double p = in.p;
  const double q = in.q;
  const double o = (p - q) * l * 0.4316901138162093;
  // The peak curvature after λ, reached at 3/4 + λ/4. With p = q = 0 and λ = 0.5 it is about
  // −5.53, and big_g is about 5.53.
  const double big_u = -2 * pi * pi * (1 - q - o) / ((1 - l) * (pi + 4));
  // Chosen so that the slopes meet at λ: p + 4a from the left equals q + 4b from the right.
  const double big_g = (q - p) * (pi / 2) / l - (1 - l) * big_u / l;
  const double a = l * big_g / (2 * pi);
  const double b = -(1 - l) * big_u / (2 * pi);
  // The first two branches share the peak big_g at λ/4, and the curvature is 0 at the start and
  // again at λ.
  if (x < l / 4) {
    const double phi = 2 * pi * x / l;
    return {p * x + a * (x - l / (2 * pi) * sin_of(phi)), p + a * (1 - cos_of(phi)),
            big_g * sin_of(phi)};
  }
  if (x < l) {
    const double phi = 2 * pi * (x + l / 2) / (3 * l);
    return {p * x + a * (x - 9 * l / (2 * pi) * sin_of(phi) + 4 * l / pi),
            p + a * (1 - 3 * cos_of(phi)), big_g * sin_of(phi)};
  }
  if (x < 0.75 + l / 4) {
    const double phi = 2 * pi * (x + (3 - 5 * l) / 2) / (3 * (1 - l));
    return {o + q * x + b * (4 * l / pi + x - 9 * (1 - l) / (2 * pi) * sin_of(phi)),
            q + b * (1 - 3 * cos_of(phi)), -big_u * sin_of(phi)};
  }
  // At x = 1 the angle is 2π, so position, slope and curvature come to 1, q and 0, apart from
  // rounding.
  const double phi = 2 * pi * (x - l) / (1 - l);
  return {1 + b * (x - (1 - l) / (2 * pi) * sin_of(phi) - 1) + q * (x - 1),
          q + b * (1 - cos_of(phi)), -big_u * sin_of(phi)};
}

constexpr double harmonic_kappa = 0.43169011381620936;  // 3/4 − 1/π

/// H of the harmonic combination. Its terms g·B and g stand for u·(g·B/|u|) and u·(g/|u|), equal
/// for the positive u that the slope check guarantees and defined also where u is 0.
Shape harmonic(const ShapeInputs& in, double x) {
  const double l = in.lambda;
  const double g = in.g;
  // The curvature at the end of the shape. With g = 0 and λ = 0.5 it is about −5.21;
  // harmonic_lambda solves this formula for λ.
  const double r = (1 - g * l * harmonic_kappa) * (-2 * pi * pi) / ((1 - l) * (8 - (4 - pi) * l));
  const double t = (1 - l) * (-r) / pi;
  // The peak curvature before λ, chosen so that both sides have the slope 2t at λ. It reaches 0
  // where g meets the limit checked at the end of harmonic_lambda.
  const double u = ((1 - l) * (-r) - g * pi / 2) / l;
  const double rho = l / (2 * pi);
  if (x < l / 4) {
    const double phi = 2 * pi * x / l;
    return {g * x + u * rho * (x - rho * sin_of(phi)), g + u * rho * (1 - cos_of(phi)),
            u * sin_of(phi)};
  }
  if (x < l) {
    const double phi = 2 * pi * (x - l / 4) / (3 * l);
    return {g * x + u * rho * (x - 9 * l / (2 * pi) * cos_of(phi) + 4 * l / pi),
            g + u * rho * (1 + 3 * sin_of(phi)), u * cos_of(phi)};
  }
  const double phi = pi / 2 * (x - l) / (1 - l);
  // r is negative as long as g · λ · κ stays below 1, and the sign is then 1.
  const double sign = -r > 0 ? 1 : (-r < 0 ? -1 : 0);
  return {l * g * harmonic_kappa * sign + t / pi * (l / 2 * (pi + 4) + 4 * (1 - l) * sin_of(phi)),
          2 * t * cos_of(phi), r * sin_of(phi)};
}

// Knots -------------------------------------------------------------------------------------------

/// A knot at `constant` + `per_lambda` · λ of the section.
struct Knot {
  // Example: {0.125, 0.875} with λ = 0.5 lies at 0.5625.
  float constant = 0;
  float per_lambda = 0;
};

// A table has one knot more than NumPolyArray gives polynomials for its law and code: three knots
// here, two polynomials. The two must change together, since the engine writes one polynomial per
// interval into a span of that size.
constexpr Knot parabola_knots[] = {{0, 0}, {0, 1}, {1, 0}};
// Besides the ends and λ, the knots halve the two sine pieces at λ/2 and (1 + λ)/2.
constexpr Knot sine_knots[] = {{0, 0}, {0, 0.5f}, {0, 1}, {0.5f, 0.5f}, {1, 0}};
// The knots at λ/4, λ, 3/4 · λ and their counterparts after λ are the limits of the shape's
// pieces; those at λ/8 and 7λ/8 halve the sine pieces. The stretches of constant curvature stay
// one interval.
constexpr Knot trapezoid_knots[] = {
    {0, 0},           {0, 0.125f},    {0, 0.25f},     {0, 0.75f},       {0, 0.875f}, {0, 1},
    {0.125f, 0.875f}, {0.25f, 0.75f}, {0.75f, 0.25f}, {0.875f, 0.125f}, {1, 0}};
constexpr Knot curved_trapezoid_knots[] = {{0, 0},           {0, 0.125f},    {0, 0.25f},
                                           {0, 0.75f},       {0, 0.875f},    {0, 1},
                                           {0.125f, 0.875f}, {0.25f, 0.75f}, {1, 0}};
// These are 1 minus the knots of the table above, in reverse order. λ is counted from the
// section's end here: with λ = 0.7 the knot {1, −1} lies at 0.3, where the turning point is.
constexpr Knot mirrored_curved_trapezoid_knots[] = {{0, 0},      {0.75f, -0.75f}, {0.875f, -0.875f},
                                                    {1, -1},     {1, -0.875f},    {1, -0.75f},
                                                    {1, -0.25f}, {1, -0.125f},    {1, 0}};
constexpr Knot modified_sine_knots[] = {{0, 0},         {0, 0.125f},      {0, 0.25f}, {0, 1},
                                        {0.75f, 0.25f}, {0.875f, 0.125f}, {1, 0}};
// Adds the middle of the two long sine pieces, 0.625 λ and 0.375 + 0.625 λ, to the table above.
constexpr Knot sloped_modified_sine_knots[] = {{0, 0},         {0, 0.125f},      {0, 0.25f},
                                               {0, 0.625f},    {0, 1},           {0.375f, 0.625f},
                                               {0.75f, 0.25f}, {0.875f, 0.125f}, {1, 0}};
constexpr Knot harmonic_knots[] = {{0, 0}, {0, 0.125f},  {0, 0.25f}, {0, 0.625f},
                                   {0, 1}, {0.5f, 0.5f}, {1, 0}};
// Again 1 minus the unmirrored knots in reverse order, so both tables must be changed alike.
constexpr Knot mirrored_harmonic_knots[] = {{0, 0},      {0.5f, -0.5f}, {1, -1}, {1, -0.625f},
                                            {1, -0.25f}, {1, -0.125f},  {1, 0}};

/// A law as the knot engine runs it.
struct StretchedLaw {
  Shape (*shape)(const ShapeInputs&, double);
  // Refers to the tables at namespace scope, which outlive the call.
  std::span<const Knot> knots;
  bool mirrored = false;  ///< s(u) = 1 − shape(1 − u).
  bool quintics = true;   ///< Else each interval keeps the values of its first knot.
};

/// The values of the law at a knot of the section, in single precision.
struct KnotValues {
  float x = 0, y = 0, slope = 0, curvature = 0;
};

KnotValues knot_values(const StretchedLaw& law, const ShapeInputs& inputs,
                       const SectionContext& section, float u) {
  const auto wide_u = static_cast<double>(u);
  Shape at = law.shape(inputs, law.mirrored ? 1.0 - wide_u : wide_u);
  // Differentiating 1 − shape(1 − u) turns the sign twice for the slope and three times for the
  // curvature, so just the curvature changes sign.
  if (law.mirrored) at = {1 - at.s, at.slope, -at.curvature};
  const double dx = section.dx();
  const double dy = section.dy();
  // The section's own points, where the shape's rounding would shift them: a profile that is
  // to start at 0 does so exactly, and the next section starts where this one ends.
  if (u == 0 || u == 1) at.s = u;
  const float x = u == 1 ? section.x1 : section.x0 + section.dx() * u;
  const float y =
      u == 1 ? section.y1 : static_cast<float>(static_cast<double>(section.y0) + dy * at.s);
  // Undoes the normalization. With dx = 100 and dy = 50, a normalized slope of 2 becomes 1 and a
  // curvature of 4 becomes 0.02.
  return {x, y, static_cast<float>(dy / dx * at.slope),
          static_cast<float>(dy / (dx * dx) * at.curvature)};
}

CamKnot wide(const KnotValues& knot) {
  return {static_cast<double>(knot.x), static_cast<double>(knot.y), static_cast<double>(knot.slope),
          static_cast<double>(knot.curvature)};
}

/// The knot engine.
void write_stretched(const StretchedLaw& law, const ShapeInputs& inputs,
                     const SectionContext& section, std::span<CamPolynomial> polynomials) {
  const auto lambda = static_cast<float>(inputs.lambda);
  const auto u_of = [&](std::size_t knot) {
    // The last knot is set to exactly 1, on which knot_values relies to return the section's own
    // end point.
    return knot + 1 == law.knots.size()
               ? 1.0f
               : law.knots[knot].constant + law.knots[knot].per_lambda * lambda;
  };
  // Where the shape's curvature jumps, at a knot, an interval takes the branch that starts there.
  KnotValues from = knot_values(law, inputs, section, 0);
  for (std::size_t knot = 1; knot < law.knots.size(); ++knot) {
    const KnotValues to = knot_values(law, inputs, section, u_of(knot));
    // The interval that ends at this knot has the index knot − 1, so the first polynomial starts
    // at the section's start.
    CamPolynomial& polynomial = polynomials[knot - 1];
    if (law.quintics) {
      polynomial = CalcPoly(wide(from), wide(to));
    } else {
      // Used for the parabola, whose curvature is constant within an interval. A quintic would
      // also take over the curvature of the next branch at its end, for example −4 after 4, and
      // leave the parabola.
      polynomial = {.A0 = from.y, .A1 = from.slope, .A2 = from.curvature / 2, .SectionEnd = to.x};
    }
    // Neighbouring quintics share these values, so position, slope and curvature agree at the
    // knot.
    from = to;
  }
}

// Turning points ----------------------------------------------------------------------------------

/// λ from the section's turning point, 0.5 without one.
ErrorCode GetLambda(const SectionContext& section, double& lambda) {
  const float turn = section.turning_point;
  const float dx = section.dx();
  if (turn == 0) {
    lambda = 0.5;
    return ErrorCode::None;
  }
  // In double precision, so that the tolerance counts also beside a large position.
  const auto wide = [](float value) { return static_cast<double>(value); };
  // Here the turning point is a distance from the section's start: 10 in a section of length 40
  // gives 0.25.
  if (section.relative_turning_point) {
    if (!(wide(turn) >= lowest_ratio && wide(dx) >= wide(turn) + lowest_ratio)) {
      return ErrorCode::TurningPointOutsideSection;
    }
    lambda = static_cast<float>(turn / dx);
    return ErrorCode::None;
  }
  // Here it is a master position: 110 between 100 and 140 gives 0.25. As above, the comparison is
  // negated so that NaN is refused.
  if (!(wide(section.x0) + lowest_ratio <= wide(turn) &&
        wide(turn) <= wide(section.x1) - lowest_ratio)) {
    return ErrorCode::TurningPointOutsideSection;
  }
  lambda = static_cast<float>((turn - section.x0) / dx);
  return ErrorCode::None;
}

[[nodiscard]] bool is_ratio(double lambda) {
  return lambda > lowest_ratio && lambda < highest_ratio;
}

/// λ of a law whose shape is mirrored when the turning point comes from the other end.
ErrorCode mirrored_lambda(const SectionContext& section, bool mirrored, double& lambda) {
  const ErrorCode error = GetLambda(section, lambda);
  // The mirrored shape is evaluated from the section's end, so a turning point at 0.3 has to
  // become 0.7.
  if (error == ErrorCode::None && mirrored) lambda = static_cast<float>(1 - lambda);
  return error;
}

/// The curvature that sets λ when no turning point is given: at the end for the unmirrored
/// shapes (not above −2⁻²³), at the start for the mirrored ones (not below 2⁻²³).
ErrorCode boundary_curvature(const SectionContext& section, bool mirrored, double& magnitude) {
  // The normalized value already includes the direction of travel: in a falling section a positive
  // end curvature becomes negative here and is accepted.
  const double a = mirrored ? section.a0n : section.a1n;
  const bool fits = mirrored ? a >= lowest_ratio : a <= -lowest_ratio;
  if (!fits) return ErrorCode::BoundaryParametersInvalid;
  magnitude = std::abs(a);
  return ErrorCode::None;
}

ErrorCode simple_sine_lambda(const SectionContext& section, double& lambda) {
  // Without boundary values the default of 0.5 will do; with them and no turning point, λ has to
  // follow from the start curvature.
  if (section.turning_point != 0 || section.code == 0) return GetLambda(section, lambda);
  if (!(static_cast<double>(section.a0n) >= lowest_ratio))
    return ErrorCode::BoundaryParametersInvalid;
  // Solves a0n = π²/(4λ) for λ: a start curvature of about 4.93 gives 0.5. At about 2.47 or less λ
  // would reach 1 and is refused.
  lambda = static_cast<float>(2.4674011998123877 / static_cast<double>(section.a0n));
  return lambda >= lowest_ratio && lambda <= highest_ratio ? ErrorCode::None
                                                           : ErrorCode::BoundaryParametersInvalid;
}

ErrorCode curved_trapezoid_lambda(const SectionContext& section, bool mirrored, double& lambda) {
  // A given turning point takes precedence; the curvature then has no part in finding λ.
  if (section.turning_point != 0) return mirrored_lambda(section, mirrored, lambda);
  double a = 0;
  if (const ErrorCode error = boundary_curvature(section, mirrored, a); error != ErrorCode::None) {
    return error;
  }
  // Sets the magnitude of big_l in curved_trapezoid equal to a and solves the resulting quadratic
  // for its smaller root. Example: a of about 4.22 gives a radicand of about 39.1, a root of about
  // 6.25 and λ = 0.5.
  const double radicand = 45.612918853759766 - (8 + (15 - 32 / a) * pi * pi) / 12.476072311401367;
  if (!(radicand >= lowest_ratio)) return ErrorCode::BoundaryParametersInvalid;
  lambda = static_cast<float>(6.7537336349487305 - std::sqrt(radicand));
  // Below a normalized curvature of about 2 the root gives no ratio, and the knots would fall.
  return is_ratio(lambda) ? ErrorCode::None : ErrorCode::BoundaryParametersInvalid;
}

ErrorCode harmonic_lambda(const SectionContext& section, bool mirrored, double g, double& lambda) {
  if (section.turning_point != 0) {
    if (const ErrorCode error = mirrored_lambda(section, mirrored, lambda);
        error != ErrorCode::None) {
      return error;
    }
  } else {
    double a = 0;
    if (const ErrorCode error = boundary_curvature(section, mirrored, a);
        error != ErrorCode::None) {
      return error;
    }
    // Sets the magnitude of r in harmonic equal to a, which gives λ² − 2pλ + q = 0. Example: g = 0
    // and a of about 5.21 give p = 5.16 and q = 4.91, so the roots are about 9.82 and 0.5, and the
    // second is taken.
    const double q = (8 - 2 * pi * pi / a) / (4 - pi);
    const double p = ((12 - pi) - g * 2 * pi * pi * (3 * pi - 4) / (4 * pi * a)) / (2 * (4 - pi));
    const double radicand = p * p - q;
    if (!(radicand >= lowest_ratio)) return ErrorCode::BoundaryParametersInvalid;
    const double root = std::sqrt(radicand);
    if (is_ratio(p + root)) {
      lambda = p + root;
    } else if (is_ratio(p - root)) {
      lambda = p - root;
    } else {
      return ErrorCode::BoundaryParametersInvalid;
    }
  }
  // Equivalent to u in harmonic not being negative, so that the slope does not fall at the start
  // of the shape. For λ = 0.5 the limit for g is about 1.22. It applies to a given turning point
  // too.
  return pi / (2 + lambda * (pi - 2)) >= g ? ErrorCode::None : ErrorCode::BoundaryParametersInvalid;
}

// Laws --------------------------------------------------------------------------------------------

ErrorCode write_line(const SectionContext& section, CamPolynomial& polynomial) {
  // Slopes at both ends must match the line, which has normalized slope 1: with dx = 100 and dy =
  // 50 both have to be 0.5.
  if (section.code == code::both_slopes) {
    const auto is_one = [](float slope) {
      return std::abs(static_cast<double>(slope) - 1) <= lowest_ratio;
    };
    if (!is_one(section.d0n) || !is_one(section.d1n)) return ErrorCode::BoundaryParametersInvalid;
  }
  polynomial = {.A0 = section.y0,
                .A1 = store_coefficient(static_cast<double>(section.dy()) /
                                        static_cast<double>(section.dx())),
                .SectionEnd = section.x1};
  return ErrorCode::None;
}

// Zero slopes and curvatures are taken as boundary values here, so no boundary code is needed, and
// nothing is divided by the travel.
CamPolynomial polynomial_of(const SectionContext& section) {
  return CalcPoly({section.x0, section.y0, section.d0, section.a0},
                  {section.x1, section.y1, section.d1, section.a1});
}

// Filled by choose_stretched and then handed to write_stretched.
struct LawChoice {
  StretchedLaw law;
  ShapeInputs inputs;
};

// Picks shape, knots and inputs, and returns the error of the λ calculation. It relies on
// polynomial_count having accepted the code: the branches test for some codes and take the rest as
// the remaining allowed ones.
ErrorCode choose_stretched(Law law, const SectionContext& section, LawChoice& choice) {
  ShapeInputs& in = choice.inputs;
  switch (law) {
    case Law::Parabola:
      choice.law = {parabola, parabola_knots, false, false};
      return GetLambda(section, in.lambda);
    case Law::SimpleSine:
      choice.law = {simple_sine, sine_knots};
      return simple_sine_lambda(section, in.lambda);
    case Law::InclinedSine:
      choice.law = {inclined_sine, sine_knots};
      return GetLambda(section, in.lambda);
    case Law::Trapezoid: {
      // The table allows the codes 0, 2 and 8 for this law, so a code that is neither 0 nor 8 is
      // an end curvature.
      if (section.code == 0) {
        choice.law = {trapezoid, trapezoid_knots};
        return GetLambda(section, in.lambda);
      }
      const bool mirrored = section.code == code::start_curvature;
      choice.law = {curved_trapezoid,
                    mirrored ? std::span<const Knot>{mirrored_curved_trapezoid_knots}
                             : std::span<const Knot>{curved_trapezoid_knots},
                    mirrored};
      return curved_trapezoid_lambda(section, mirrored, in.lambda);
    }
    case Law::ModifiedSine:
      // The sloped table has two intervals more, matching the counts 6 and 8 in NumPolyArray.
      choice.law = {modified_sine, section.code == 0
                                       ? std::span<const Knot>{modified_sine_knots}
                                       : std::span<const Knot>{sloped_modified_sine_knots}};
      in.p = section.d0n;
      in.q = section.d1n;
      return GetLambda(section, in.lambda);
    case Law::Harmonic: {
      // The shape carries its boundary curvature at its end, so a section with the curvature at
      // its start uses it mirrored.
      const bool mirrored = section.code == code::start_curvature ||
                            section.code == code::start_curvature_and_end_slope;
      // The shape has its slope g at x = 0, which is the section's end when mirrored; hence the
      // end slope for code 9. Codes 2 and 8 have no slope.
      in.g = section.code == code::start_slope_and_end_curvature   ? section.d0n
             : section.code == code::start_curvature_and_end_slope ? section.d1n
                                                                   : 0.0f;
      choice.law = {harmonic,
                    mirrored ? std::span<const Knot>{mirrored_harmonic_knots}
                             : std::span<const Knot>{harmonic_knots},
                    mirrored};
      return harmonic_lambda(section, mirrored, in.g, in.lambda);
    }
    default: return ErrorCode::CamSectionTypeInvalid;
  }
}

}  // namespace

std::uint16_t polynomial_count(std::uint16_t law, std::uint8_t boundary_code) {
  // Both indices are checked before the table is read. Example: law 6 with code 2 gives 8, the
  // intervals between the nine knots of the curved trapezoid.
  return law <= to_underlying(Law::Harmonic) && boundary_code < 16
             ? NumPolyArray[boundary_code][law]
             : 0;
}

ErrorCode write_section(std::uint16_t law, const SectionContext& section,
                        std::span<CamPolynomial> polynomials) {
  // A line and a polynomial take one entry and need neither knots nor λ; the other laws go through
  // choose_stretched and write_stretched.
  switch (Law{law}) {
    case Law::Line: return write_line(section, polynomials.front());
    case Law::Polynomial: polynomials.front() = polynomial_of(section); return ErrorCode::None;
    default: break;
  }
  LawChoice choice;
  // λ is settled before the first polynomial is written, so an error here leaves the span
  // untouched.
  if (const ErrorCode error = choose_stretched(Law{law}, section, choice);
      error != ErrorCode::None) {
    return error;
  }
  write_stretched(choice.law, choice.inputs, section, polynomials);
  return ErrorCode::None;
}

}  // namespace kvx10::mc
