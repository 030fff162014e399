// An application that calls every exported block with inputs drawn from a seeded generator:
// sensible ones mixed with hostile ones, axes that change under a running block, and `Execute` or
// `Enable` toggled at any moment. The same seed gives the same run.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include <kvx10/mc.hpp>

namespace kvx10::test {

/// Draws the inputs of one instance.
class Inputs {
 public:
  Inputs(std::mt19937& random, std::span<KVX10AXIS_typ* const> axes, std::span<std::byte> buffer)
      : random_{random}, axes_{axes}, buffer_{buffer} {}

  /// Draws every input named; `bool`s are the start inputs, which toggle now and then.
  template <class... Members>
  void operator()(Members&... members) {
    (pick(members), ...);
  }

  bool chance(double probability) { return std::bernoulli_distribution{probability}(random_); }

 private:
  template <class T>
  T one_of(std::initializer_list<T> values) {
    const auto index = std::uniform_int_distribution<std::size_t>{0, values.size() - 1}(random_);
    return values.begin()[index];
  }

  void pick(bool& input) {
    if (chance(0.3)) input = !input;
  }
  void pick(float& value);
  void pick(double& value);
  void pick(AxisRef& axis);
  void pick(ParId& par_id);
  void pick(Parameter& number);

  template <class T>
  void pick(Ptr32<T>& address) {
    address = Ptr32<T>::from_word(address_word());
  }

  template <std::size_t N>
  void pick(char (&text)[N]) {
    const std::string_view drawn = one_of<std::string_view>(
        {"", "line", "axis1", "no such name", "a name far longer than any field"});
    const std::size_t length = std::min(drawn.size(), N - 1);
    drawn.copy(text, length);
    text[length] = '\0';
  }

  template <class T, std::size_t N>
    requires(!std::is_same_v<T, char>)
  void pick(T (&values)[N]) {
    for (T& value : values) pick(value);
  }

  template <class T>
    requires std::is_integral_v<T> || std::is_enum_v<T>
  void pick(T& value) {
    using Raw =
        std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>;
    value = static_cast<T>(integer<typename Raw::type>());
  }

  /// A record of inputs that has no rule of its own keeps what it has.
  template <class T>
    requires std::is_class_v<T>
  void pick(T&) {}

  template <class T>
  T integer() {
    using Limits = std::numeric_limits<T>;
    switch (std::uniform_int_distribution{0, 9}(random_)) {
      case 0: return Limits::max();
      case 1: return Limits::min();
      case 2:
        return static_cast<T>(std::uniform_int_distribution<long long>{
            Limits::min(),
            static_cast<long long>(std::min<unsigned long long>(Limits::max(), 1 << 16))}(random_));
      case 3:
      case 4: return static_cast<T>(std::uniform_int_distribution{0, 255}(random_));
      default: return static_cast<T>(std::uniform_int_distribution{0, 10}(random_));
    }
  }

  std::uint32_t address_word();

  std::mt19937& random_;
  std::span<KVX10AXIS_typ* const> axes_;
  std::span<std::byte> buffer_;
};

/// One instance of a block, as the application keeps it.
class Instance {
 public:
  virtual ~Instance() = default;
  virtual void draw(Inputs& inputs) = 0;
  /// Drops `Execute` and `Enable`, and every other start input.
  virtual void release() = 0;
  virtual void call() = 0;
  [[nodiscard]] virtual bool busy() const = 0;
  [[nodiscard]] virtual std::span<std::byte> buffer() = 0;

  /// What the instance has shown since it was made: that it ran, and that it failed.
  bool was_busy = false;
  bool failed = false;
};

template <class Fb>
class TypedInstance final : public Instance {
 public:
  using Draw = void (*)(Fb&, Inputs&);

  TypedInstance(void (*block)(Fb*), Draw draw) : block_{block}, draw_{draw} {}

  void draw(Inputs& inputs) override { draw_(fb_, inputs); }
  void release() override {
    if constexpr (requires { fb_.Execute; }) fb_.Execute = false;
    if constexpr (requires { fb_.Enable; }) fb_.Enable = false;
  }
  void call() override {
    block_(&fb_);
    was_busy |= fb_.Busy;
    failed |= fb_.Error;
  }
  [[nodiscard]] bool busy() const override { return fb_.Busy; }
  [[nodiscard]] std::span<std::byte> buffer() override { return buffer_; }

 private:
  void (*block_)(Fb*);
  Draw draw_;
  Fb fb_{};
  /// What an address input may point to: room for as many floats as a 16-bit count names.
  alignas(8) std::byte buffer_[1 << 18]{};
};

/// A row of the table: an exported block and the inputs that an application sets.
struct BlockRow {
  const char* name;
  std::unique_ptr<Instance> (*make)();
};

/// Every exported block, one row each.
std::span<const BlockRow> every_block();

}  // namespace kvx10::test

/// `KVX10_BLOCK(MC_Halt, fb.Axis, fb.Deceleration, fb.Execute)`: the block and its inputs.
#define KVX10_BLOCK(block, ...)                                                             \
  ::kvx10::test::BlockRow {                                                                 \
    #block, [] {                                                                            \
      return std::unique_ptr<::kvx10::test::Instance>{                                      \
          std::make_unique<::kvx10::test::TypedInstance<block##_typ>>(                      \
              block, [](block##_typ& fb, ::kvx10::test::Inputs& in) { in(__VA_ARGS__); })}; \
    }                                                                                       \
  }
