/*
 * Draws block inputs that mix plausible values with ones an application should never pass. Every
 * draw advances the shared generator `random_`, so adding, removing or reordering draws changes
 * all the values that follow for the same seed.
 */
#include "sweeps/random_application.hpp"

namespace kvx10::test {
namespace {

constexpr float hostile_numbers[] = {0,
                                     -1,
                                     1e30f,
                                     -1e30f,
                                     -3.4e38f,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};

/// A word that no window was ever issued for.
constexpr std::uint32_t never_issued = 0xFFE0'0000;

}  // namespace

void Inputs::pick(float& value) {
  // Three draws in ten give a hostile number, three a value of either sign up to 1000, and four
  // one from 0 to 200.
  switch (std::uniform_int_distribution{0, 9}(random_)) {
    case 0:
    case 1:
    case 2: {
      std::uniform_int_distribution<std::size_t> index{0, std::size(hostile_numbers) - 1};
      value = hostile_numbers[index(random_)];
      break;
    }
    case 3:
    case 4:
    case 5: value = std::uniform_real_distribution{-1000.0f, 1000.0f}(random_); break;
    default: value = std::uniform_real_distribution{0.0f, 200.0f}(random_);
  }
}

void Inputs::pick(double& value) {
  // Drawn as a float, so doubles get the same mix, infinities and NaN included.
  float narrow = 0;
  pick(narrow);
  value = narrow;
}

void Inputs::pick(AxisRef& axis) {
  // The upper bound is inclusive and leaves two places past the axes. With two axes, 0 and 1 pick
  // an axis, 2 the empty reference and 3 the word never issued.
  const auto index = std::uniform_int_distribution<std::size_t>{0, axes_.size() + 1}(random_);
  if (index < axes_.size()) {
    axis = axes_[index];
  } else {
    axis = index == axes_.size() ? AxisRef{} : AxisRef::from_word(never_issued);
  }
}

void Inputs::pick(ParId& par_id) {
  // Raw writes go to user variables only; a block that reads may also take a drive's values.
  par_id = one_of(
      {ParId::None, ParId::UserInteger1, ParId::UserInteger2, ParId::UserReal1, ParId::UserReal2});
}

void Inputs::pick(Parameter& number) {
  // The second chance applies to the remaining nine tenths, so the two narrow ranges get about 45
  // % each.
  if (chance(0.1)) {
    number = Parameter{integer<std::uint16_t>()};
  } else if (chance(0.5)) {
    number = Parameter{static_cast<std::uint16_t>(std::uniform_int_distribution{1, 16}(random_))};
  } else {
    number =
        Parameter{static_cast<std::uint16_t>(std::uniform_int_distribution{1000, 1020}(random_))};
  }
}

std::uint32_t Inputs::address_word() {
  switch (std::uniform_int_distribution{0, 3}(random_)) {
    case 0: return 0;
    case 1: return never_issued;
    // Both 2 and 3 land here, so half the draws point at the real buffer.
    default: return Ptr32<std::byte>{buffer_.data()}.word();
  }
}

}  // namespace kvx10::test
