#include "frame/cam/from_points.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include <kvx10/arithmetic.hpp>

#include "frame/cam/equations.hpp"
#include "frame/cam/evaluation.hpp"
#include "frame/cam/polynomial.hpp"

namespace kvx10::mc {
namespace {

constexpr std::size_t max_boundaries = max_cam_polynomials + 1;
constexpr unsigned continuity_order = 3;  ///< Of a best fit: value, slope and curvature.

enum class Method : std::uint8_t { Spline, Slopes, BestFit };

/// What the mode asks for.
struct Job {
  Method method = Method::Spline;
  unsigned degree = 5;
  bool curvatures = false;  ///< Of the slopes method: the points' curvatures, else 0.
};

// The points
// ---------------------------------------------------------------------------------------

/// The table of points, with the searches that the methods use. Indices beyond the last point
/// stand for the last.
class Points {
 public:
  Points(const float* masters, const float* slaves, std::uint16_t count, std::int32_t period)
      : masters_{masters}, slaves_{slaves}, count_{count}, period_{static_cast<float>(period)} {}

  [[nodiscard]] int count() const { return count_; }
  [[nodiscard]] int last() const { return count_ - 1; }

  /// In single precision, as the table holds it.
  [[nodiscard]] float stored_master(int i) const {
    if (i >= last()) return masters_ != nullptr ? masters_[last()] : period_;
    return masters_ != nullptr ? masters_[i]
                               : period_ / static_cast<float>(last()) * static_cast<float>(i);
  }
  [[nodiscard]] double master(int i) const { return stored_master(i); }
  [[nodiscard]] double slave(int i) const { return slaves_[std::min(i, last())]; }

  /// `JobEvaluate`: the slave value interpolated linearly between the points around `x`.
  [[nodiscard]] double evaluate(double x) const {
    const int left = leftnext(x);
    if (left < 0) return slave(0);
    if (left >= last()) return slave(last());
    const double x0 = master(left);
    const double x1 = master(left + 1);
    const double y0 = slave(left);
    return y0 + (slave(left + 1) - y0) * (x - x0) / (x1 - x0);
  }

  /// The point at or before `x`: −1 before the first, the last from the last on.
  [[nodiscard]] int leftnext(double x) const {
    if (count_ == 0 || x < master(0)) return -1;
    if (x >= master(last())) return last();
    int low = 0;
    int high = last();
    while (high - low > 1) {
      const int middle = (low + high) / 2;
      if (near(middle, x)) return middle;
      (master(middle) < x ? low : high) = middle;
    }
    return low;
  }

  /// The point at or after `x`: −1 beyond the last, 0 before the first.
  [[nodiscard]] int rightnext(double x) const {
    if (count_ == 0 || x > master(last())) return -1;
    if (x < master(0)) return 0;
    const int left = leftnext(x);
    return near(left, x) ? left : std::min(left + 1, last());
  }

  /// The nearer of the two; the right one at equal distance.
  [[nodiscard]] int next(double x) const {
    const int left = leftnext(x);
    const int right = rightnext(x);
    if (left < 0 || right < 0) return std::max(left, right);
    return x - master(left) < master(right) - x ? left : right;
  }

  /// `getSlope`: the chord across the point nearest to `x`.
  [[nodiscard]] double slope(double x) const {
    const int p = next(x);
    return chord(std::max(p - 1, 0), std::min(p + 1, last()));
  }

  /// `getCurv`: how the chords beside the point nearest to `x` differ; 0 at either end.
  [[nodiscard]] double curvature(double x) const {
    const int p = next(x);
    if (p <= 0 || p >= last()) return 0;
    const double width = (master(p + 1) - master(p - 1)) / 2;
    return (chord(p, p + 1) - chord(p - 1, p)) / width;
  }

  /// The length of the point chain between two neighbours, in both coordinates.
  [[nodiscard]] double arc_length(int from, int to) const {
    const double dx = master(to) - master(from);
    const double dy = slave(to) - slave(from);
    return std::sqrt(dx * dx + dy * dy);
  }

 private:
  [[nodiscard]] bool near(int i, double x) const {
    return std::abs(master(i) - x) <= static_cast<double>(cam_tolerance);
  }
  [[nodiscard]] double chord(int from, int to) const {
    return (slave(to) - slave(from)) / (master(to) - master(from));
  }

  const float* masters_;
  const float* slaves_;
  int count_;
  float period_;
};

// The interpolation ------------------------------------------------------------------------------

/// `TAip`: the boundaries between the intervals and a polynomial for each.
struct Interpolation {
  const Points& points;
  EquationWorkspace& workspace;
  Job job;
  std::size_t max_polynomials = max_cam_polynomials;
  std::array<float, max_boundaries> boundaries{};
  std::size_t boundary_count = 0;
  std::array<CamPolynomial, max_cam_polynomials> polynomials{};

  [[nodiscard]] std::size_t interval_count() const { return boundary_count - 1; }
  [[nodiscard]] double boundary(std::size_t i) const { return boundaries[i]; }
  [[nodiscard]] double length(std::size_t j) const { return boundary(j + 1) - boundary(j); }

  /// `evalPolyDerivative`
  [[nodiscard]] double derivative_of(std::size_t j, double h, unsigned order) const {
    return order > job.degree ? 0.0 : derivative(polynomials[j], h, order);
  }
  [[nodiscard]] double at_start(std::size_t j, unsigned order) const {
    return derivative_of(j, 0, order);
  }
  [[nodiscard]] double at_end(std::size_t j, unsigned order) const {
    return derivative_of(j, length(j), order);
  }
  /// `evalPosDerivative`
  [[nodiscard]] double at(double x, unsigned order) const {
    std::size_t j = 0;
    while (j + 1 < interval_count() && x >= boundary(j + 1)) ++j;
    return derivative_of(j, x - boundary(j), order);
  }
};

/// `insertBoundaries`: all points while there are few enough, else points at about equal steps
/// of arc length; the last point always ends the last interval.
void insertBoundaries(Interpolation& job) {
  const Points& points = job.points;
  auto& boundaries = job.boundaries;
  boundaries.fill(0);
  if (static_cast<std::size_t>(points.count()) <= job.max_polynomials + 1) {
    for (int i = 0; i < points.count(); ++i) boundaries[i] = points.stored_master(i);
    job.boundary_count = static_cast<std::size_t>(points.count());
    return;
  }
  double full = 0;
  for (int i = 1; i < points.count(); ++i) full += points.arc_length(i - 1, i);
  const double step = full / static_cast<double>(job.max_polynomials);
  std::size_t count = 1;
  boundaries[0] = points.stored_master(0);
  double walked = 0;
  for (int i = 1; i < points.count() && count <= job.max_polynomials; ++i) {
    walked += points.arc_length(i - 1, i);
    if (walked >= static_cast<double>(count) * step - static_cast<double>(cam_tolerance)) {
      boundaries[count++] = points.stored_master(i);
    }
  }
  const float end = points.stored_master(points.last());
  if (boundaries[count - 1] < end) {
    if (count == job.max_polynomials + 1) {
      boundaries[count - 1] = end;
    } else {
      boundaries[count++] = end;
    }
  }
  job.boundary_count = count;
}

// Corrections ------------------------------------------------------------------------------------

constexpr double factorial(unsigned n) { return n <= 1 ? 1.0 : n * factorial(n - 1); }

/// The coefficients of a correction of degree 2m − 1 (m at most 3).
using Correction = std::array<double, 2 * continuity_order>;
using EndValues = std::array<double, continuity_order>;

/// `createPolynom`: derivatives 0 … m − 1 are `left` at h = 0 and `right` at h = `length`.
ErrorCode createPolynom(EquationWorkspace& system, Correction& k, const EndValues& left,
                        const EndValues& right, double length, unsigned m) {
  k.fill(0);
  for (unsigned i = 0; i < m; ++i) k[i] = left[i] / factorial(i);
  CMmaLinearEquationsInit(system, static_cast<std::int32_t>(m));
  for (unsigned r = 0; r < m; ++r) {
    for (unsigned q = 0; q < m; ++q) {
      const unsigned power = m + q - r;
      (void)CMmaSetCoefficient(system, static_cast<std::int32_t>(r + 1),
                               static_cast<std::int32_t>(q + 1),
                               factorial(m + q) / factorial(power) * std::pow(length, power));
    }
    double rest = right[r];
    for (unsigned i = r; i < m; ++i) rest -= left[i] * std::pow(length, i - r) / factorial(i - r);
    (void)CMmaSetRightHandSide(system, static_cast<std::int32_t>(r + 1), rest);
  }
  if (!CMmaCalculate(system)) return ErrorCode::CalculationError;
  for (unsigned q = 0; q < m; ++q)
    k[m + q] = CMmaGetSolution(system, static_cast<std::int32_t>(q + 1));
  return ErrorCode::None;
}

void subtract(CamPolynomial& polynomial, const Correction& k, unsigned m) {
  for (unsigned i = 0; i < 2 * m; ++i) {
    float& a = coefficient(polynomial, i);
    a = store_coefficient(static_cast<double>(a) - k[i]);
  }
}

/// `setLeftDerivative`: the `order`-th derivative at the start of the first polynomial becomes
/// `value`; the lower ones there and derivatives 0 … `order` at its end stay.
ErrorCode setLeftDerivative(Interpolation& job, double value, unsigned order) {
  if (job.boundary_count < 2 || 2 * order >= job.job.degree) return ErrorCode::InternalError;
  EndValues left{};
  left[order] = job.at_start(0, order) - value;
  Correction k;
  if (const ErrorCode error = createPolynom(job.workspace, k, left, {}, job.length(0), order + 1);
      error != ErrorCode::None) {
    return error;
  }
  subtract(job.polynomials[0], k, order + 1);
  return ErrorCode::None;
}

/// `setRightDerivative`: the same at the end of the last polynomial.
ErrorCode setRightDerivative(Interpolation& job, double value, unsigned order) {
  if (job.boundary_count < 2 || 2 * order >= job.job.degree) return ErrorCode::InternalError;
  const std::size_t last = job.interval_count() - 1;
  EndValues right{};
  right[order] = job.at_end(last, order) - value;
  Correction k;
  if (const ErrorCode error =
          createPolynom(job.workspace, k, {}, right, job.length(last), order + 1);
      error != ErrorCode::None) {
    return error;
  }
  subtract(job.polynomials[last], k, order + 1);
  return ErrorCode::None;
}

/// `setCyclic`: both ends get the mean of their slopes, then of their curvatures.
ErrorCode setCyclic(Interpolation& job, unsigned m) {
  const double first = job.boundary(0);
  const double last = job.boundary(job.boundary_count - 1);
  for (unsigned order = 1; order < m; ++order) {
    const double mean = (job.at(first, order) + job.at(last, order)) / 2;
    if (const ErrorCode error = setLeftDerivative(job, mean, order); error != ErrorCode::None) {
      return error;
    }
    if (const ErrorCode error = setRightDerivative(job, mean, order); error != ErrorCode::None) {
      return error;
    }
  }
  return ErrorCode::None;
}

/// The ends as the options ask. Slopes come before curvatures, so that with a single polynomial
/// the correction of one end keeps what the other end has been given.
void set_ends(Interpolation& job, const CamFromPointsOptions& options) {
  // A correction that fails keeps the value that the method has given that end.
  (void)setLeftDerivative(job, options.StartSlope, 1);
  (void)setRightDerivative(job, options.EndSlope, 1);
  (void)setLeftDerivative(job, options.StartCurvature, 2);
  (void)setRightDerivative(job, options.EndCurvature, 2);
}

// Methods ----------------------------------------------------------------------------------------

/// The slopes of a cubic spline through the boundaries, whose end slopes are the end chords.
ErrorCode spline(Interpolation& job) {
  if (job.job.degree < 3) return ErrorCode::InternalError;
  const std::size_t n = job.boundary_count;
  if (n < 3) return ErrorCode::TooFewCurvePoints;
  EquationWorkspace& system = job.workspace;
  std::array<double, max_boundaries> y{};
  for (std::size_t i = 0; i < n; ++i) y[i] = job.points.evaluate(job.boundary(i));
  const auto row = [](std::size_t i) { return static_cast<std::int32_t>(i + 1); };

  CMmaLinearEquationsInit(system, static_cast<std::int32_t>(n));
  (void)CMmaSetCoefficient(system, 1, 1, 1);
  (void)CMmaSetRightHandSide(system, 1, (y[1] - y[0]) / job.length(0));
  (void)CMmaSetCoefficient(system, row(n - 1), row(n - 1), 1);
  (void)CMmaSetRightHandSide(system, row(n - 1), (y[n - 1] - y[n - 2]) / job.length(n - 2));
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double h0 = job.length(i - 1);
    const double h1 = job.length(i);
    (void)CMmaSetCoefficient(system, row(i), row(i - 1), 1 / h0);
    (void)CMmaSetCoefficient(system, row(i), row(i), 2 * (1 / h0 + 1 / h1));
    (void)CMmaSetCoefficient(system, row(i), row(i + 1), 1 / h1);
    (void)CMmaSetRightHandSide(system, row(i),
                               3 * ((y[i] - y[i - 1]) / (h0 * h0) + (y[i + 1] - y[i]) / (h1 * h1)));
  }
  if (!CMmaCalculate(system)) return ErrorCode::CalculationError;

  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double delta = job.length(i);
    const double k0 = CMmaGetSolution(system, row(i));
    const double k1 = CMmaGetSolution(system, row(i + 1));
    const double chord = (y[i + 1] - y[i]) / delta;
    job.polynomials[i] = {.A0 = store_coefficient(y[i]),
                          .A1 = store_coefficient(k0),
                          .A2 = store_coefficient((3 * chord - 2 * k0 - k1) / delta),
                          .A3 = store_coefficient((k0 - 2 * chord + k1) / (delta * delta))};
  }
  return ErrorCode::None;
}

/// The curvature that the slopes method takes at boundary `i`.
double boundary_curvature(const Interpolation& job, std::size_t i) {
  const Points& points = job.points;
  const double b = job.boundary(i);
  if (i == 0) return points.curvature(b);
  const double before = job.boundary(i - 1);
  const double after = i + 1 < job.boundary_count ? job.boundary(i + 1) : b;
  return (points.curvature((3 * b + before) / 4) + points.curvature(b) +
          points.curvature((3 * b + after) / 4)) /
         3;
}

/// `setAllCoeffs` for each interval: a quintic through the points' positions and chord slopes,
/// with curvatures 0 or those of the points.
ErrorCode slopes(Interpolation& job) {
  if (job.job.degree <= 4 || job.boundary_count < 2) return ErrorCode::InternalError;
  const auto knot = [&](std::size_t i) {
    const double b = job.boundary(i);
    return CamKnot{b, job.points.evaluate(b), job.points.slope(b),
                   job.job.curvatures ? boundary_curvature(job, i) : 0.0};
  };
  CamKnot from = knot(0);
  for (std::size_t j = 0; j < job.interval_count(); ++j) {
    const CamKnot to = knot(j + 1);
    job.polynomials[j] = setAllCoeffs(from, to);
    from = to;
  }
  return ErrorCode::None;
}

/// The points whose fit gives interval `j`: they reach a fifth of the way into its neighbours.
struct Window {
  int first = 0;
  int last = 0;
};

ErrorCode window_of(const Interpolation& job, std::size_t j, unsigned degree, Window& window) {
  const Points& points = job.points;
  const auto between = [&](std::size_t near, std::size_t far) {
    return static_cast<int>(0.5 + 0.8 * points.next(job.boundary(near)) +
                            0.2 * points.next(job.boundary(far)));
  };
  const std::size_t last_interval = job.interval_count() - 1;
  int first = j == 0 ? points.next(job.boundary(0)) : between(j, j - 1);
  int last = j == last_interval ? points.next(job.boundary(j + 1)) : between(j + 1, j + 2);
  const int d = static_cast<int>(degree);
  if (last - first + 1 < d + 1) {
    const int shift = (d + first - last) / 2;
    int start = first - shift;
    if (start < 0) {
      last = d;
      start = 0;
    } else {
      last = first + d - shift;
    }
    if (last > points.last()) {
      start -= last - points.last();
      last = points.last();
    }
    if (last - start != d) return ErrorCode::InternalError;
    first = start;
  }
  if (first < 0 || last < first || last > points.last()) return ErrorCode::CalculationError;
  window = {first, last};
  return ErrorCode::None;
}

/// `createBestfitPolynom`: the least-squares polynomial of interval `j`.
ErrorCode createBestfitPolynom(Interpolation& job, std::size_t j) {
  const unsigned degree = std::min<unsigned>(job.job.degree, job.points.last());
  Window window;
  if (const ErrorCode error = window_of(job, j, degree, window); error != ErrorCode::None) {
    return error;
  }
  EquationWorkspace& system = job.workspace;
  const auto size = static_cast<std::int32_t>(degree + 1);
  CMmaLinearEquationsInit(system, size);
  for (int i = window.first; i <= window.last; ++i) {
    const double h = job.points.master(i) - job.boundary(j);
    const double y = job.points.slave(i);
    for (std::int32_t r = 1; r <= size; ++r) {
      (void)CMmaSetRightHandSide(system, r,
                                 CMmaGetRightHandSide(system, r) + y * std::pow(h, r - 1));
      for (std::int32_t t = 1; t <= size; ++t) {
        (void)CMmaSetCoefficient(system, r, t,
                                 CMmaGetCoefficient(system, r, t) + std::pow(h, r + t - 2));
      }
    }
  }
  if (!CMmaCalculate(system)) return ErrorCode::CalculationError;
  CamPolynomial& polynomial = job.polynomials[j];
  polynomial = {};
  for (std::int32_t r = 1; r <= size; ++r) {
    coefficient(polynomial, static_cast<unsigned>(r - 1)) =
        store_coefficient(CMmaGetSolution(system, r));
  }
  return ErrorCode::None;
}

/// `modifyPolynom`: the start of polynomial `j` moves to the mean of both sides, its end onto the
/// start of the next one, which has been corrected already.
ErrorCode modifyPolynom(Interpolation& job, std::size_t j) {
  EndValues left{};
  EndValues right{};
  for (unsigned k = 0; k < continuity_order; ++k) {
    if (j > 0) left[k] = (job.at_start(j, k) - job.at_end(j - 1, k)) / 2;
    if (j + 1 < job.interval_count()) right[k] = job.at_end(j, k) - job.at_start(j + 1, k);
  }
  Correction k;
  if (const ErrorCode error =
          createPolynom(job.workspace, k, left, right, job.length(j), continuity_order);
      error != ErrorCode::None) {
    return error;
  }
  subtract(job.polynomials[j], k, continuity_order);
  return ErrorCode::None;
}

ErrorCode best_fit(Interpolation& job) {
  if (job.job.degree + 1 < 2 * continuity_order || job.boundary_count < 2) {
    return ErrorCode::InternalError;
  }
  for (std::size_t j = 0; j < job.interval_count(); ++j) {
    if (const ErrorCode error = createBestfitPolynom(job, j); error != ErrorCode::None) {
      return error;
    }
  }
  for (std::size_t j = job.interval_count(); j-- > 0;) {
    if (const ErrorCode error = modifyPolynom(job, j); error != ErrorCode::None) return error;
  }
  return ErrorCode::None;
}

/// `createInterpolation`
ErrorCode createInterpolation(Interpolation& job) {
  insertBoundaries(job);
  switch (job.job.method) {
    case Method::Spline: return spline(job);
    case Method::Slopes: return slopes(job);
    case Method::BestFit: return best_fit(job);
  }
  return ErrorCode::InternalError;
}

// The calculation
// ----------------------------------------------------------------------------------

ErrorCode check_points(const float* masters, std::uint16_t count, std::int32_t period) {
  if (count < 2) return ErrorCode::TooFewCurvePoints;
  if (masters == nullptr) return period > 0 ? ErrorCode::None : ErrorCode::MasterPeriodZero;
  if (!(std::abs(masters[0]) < cam_tolerance)) return ErrorCode::FirstCamPointNotZero;
  const float last = masters[count - 1];
  if (!fits<std::uint32_t>(last) ||
      !(std::abs(last - static_cast<float>(saturate<std::uint32_t>(last))) < cam_tolerance)) {
    return ErrorCode::LastCamPointPositionInvalid;
  }
  for (std::uint16_t i = 1; i < count; ++i) {
    if (!(masters[i] - masters[i - 1] >= cam_tolerance)) {
      return ErrorCode::MasterPositionsNotMonotonic;
    }
  }
  return ErrorCode::None;
}

/// `TaInterpolInit`'s choice of method, by the high byte of the mode.
ErrorCode job_of(std::uint16_t mode, Job& job) {
  switch (mode >> 8) {
    case 0x0:
    case 0x1: job = {Method::Spline, 5}; return ErrorCode::None;
    case 0x2: job = {Method::Slopes, 5, false}; return ErrorCode::None;
    case 0x3: job = {Method::Slopes, 5, true}; return ErrorCode::None;
    case 0x4: job = {Method::BestFit, 5}; return ErrorCode::None;
    case 0x5: job = {Method::BestFit, 6}; return ErrorCode::None;
    default: return ErrorCode::InterpolationModeInvalid;
  }
}

ErrorCode write_profile(const Interpolation& job, const Points& points, CamProfileData& profile) {
  const double travel = points.slave(points.last()) - points.slave(0);
  const double rounded = travel < 0 ? travel - 0.5 : travel + 0.5;
  if (!fits<std::int32_t>(rounded)) return ErrorCode::LastCamPointPositionInvalid;
  for (std::size_t i = 0; i < job.interval_count(); ++i) {
    CamPolynomial& record = profile.Polynomials[i];
    record = job.polynomials[i];
    record.SectionEnd = job.boundaries[i + 1];
    record.Reserved = 0;
    if (has_nan(record)) return ErrorCode::CalculationError;
  }
  profile.Polynomials[0].A0 = static_cast<float>(points.slave(0));
  profile.PolynomialCount = static_cast<std::uint32_t>(job.interval_count());
  profile.MasterPeriod =
      saturate<std::uint32_t>(points.stored_master(points.last()) - points.stored_master(0));
  profile.SlavePeriod = saturate<std::int32_t>(rounded);
  return ErrorCode::None;
}

}  // namespace

ErrorCode CalculateCamFromPoints(EquationWorkspace& workspace, const float* masters,
                                 const float* slaves, std::uint16_t count,
                                 const CamFromPointsOptions& options, CamProfileData& profile) {
  if (const ErrorCode error = check_points(masters, count, options.MasterPeriod);
      error != ErrorCode::None) {
    return error;
  }
  if (slaves == nullptr) return ErrorCode::DataAddressInvalid;
  Job method;
  if (const ErrorCode error = job_of(options.Mode, method); error != ErrorCode::None) return error;
  if (options.MaxPolynomialCount > max_cam_polynomials) return ErrorCode::TooManyPolynomials;

  // A slave value that is no number would otherwise be left out wherever no boundary lies near
  // it, and the profile would pass it by.
  if (std::any_of(slaves, slaves + count, [](float slave) { return std::isnan(slave); })) {
    return ErrorCode::CalculationError;
  }
  const Points points{masters, slaves, count, options.MasterPeriod};
  Interpolation job{.points = points, .workspace = workspace, .job = method};
  if (options.MaxPolynomialCount != 0) job.max_polynomials = options.MaxPolynomialCount;
  if (const ErrorCode error = createInterpolation(job); error != ErrorCode::None) return error;

  if (options.Cyclic == 1) {
    if (const ErrorCode error = setCyclic(job, continuity_order); error != ErrorCode::None) {
      return error;
    }
  } else {
    set_ends(job, options);
  }
  return write_profile(job, points, profile);
}

}  // namespace kvx10::mc
