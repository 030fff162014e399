// The functions that can be found by name. Both look-ups see all of them.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>

#include <kvx10/platform/symbols.hpp>

namespace kvx10::host {

class SymbolRegistry {
 public:
  /// Holds every function of the platform.
  SymbolRegistry();

  template <class Signature>
  void add(const platform::Symbol<Signature>& symbol, std::type_identity_t<Signature>* function) {
    set(symbol.name, reinterpret_cast<platform::AnyFunction>(function));
  }

  /// A null function hides the name.
  void set(std::string_view name, platform::AnyFunction function) {
    functions_[std::string{name}] = function;
  }

  [[nodiscard]] platform::AnyFunction find(std::string_view name) const {
    const auto entry = functions_.find(name);
    return entry != functions_.end() ? entry->second : nullptr;
  }

 private:
  std::map<std::string, platform::AnyFunction, std::less<>> functions_;
};

// Services without a class of their own.
void offer_calendar(SymbolRegistry& registry);
void offer_nc_service(SymbolRegistry& registry);

}  // namespace kvx10::host
