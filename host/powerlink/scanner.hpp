// Takes a name apart, from left to right.
#pragma once

#include <charconv>
#include <string_view>

namespace kvx10::host {

class Scanner {
 public:
  explicit Scanner(const char* text) : rest_{text != nullptr ? text : ""} {}

  /// Each of these takes what it is asked for and says true, or takes nothing.
  bool literal(std::string_view expected) {
    if (!rest_.starts_with(expected)) return false;
    rest_.remove_prefix(expected.size());
    return true;
  }

  bool number(unsigned& value) {
    const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
    if (error != std::errc{}) return false;
    rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
    return true;
  }

  [[nodiscard]] bool at_end() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

}  // namespace kvx10::host
