// Finding functions by name at run time, with their types kept.
//
// A function that a controller may lack is declared as a `Symbol` in `namespace symbols`, beside
// the imported functions of its topic. A module holds it in a `Bound`:
//
//     Bound<symbols::siosGetTimeStamp> time_stamp;
//     time_stamp.bind();
//     const std::uint32_t now_us = time_stamp ? time_stamp() : RtkReadUsecCounter();
#pragma once

#include <cstdint>
#include <type_traits>

#include <kvx10/export.hpp>
#include <kvx10/platform/status.hpp>

namespace kvx10::platform {

/// The address of a function whose type only its name tells.
using AnyFunction = void (*)();

/// Finds a function that a library exports. Leaves `function` null when it fails.
KVX10_EXPORT Status SystemGotSearch(const char* name, AnyFunction& function);

/// Finds a function of the runtime itself; null when there is none.
KVX10_EXPORT AnyFunction sysSymFindByName(const char* name);

/// Which of the two look-ups finds a symbol.
enum class SymbolTable : std::uint8_t {
  Libraries,  ///< `SystemGotSearch`
  Runtime,    ///< `sysSymFindByName`
};

/// The name of a function together with its type.
template <class Signature>
struct Symbol {
  using Function = Signature;

  const char* name;
  SymbolTable table = SymbolTable::Runtime;
};

/// The function behind `symbol`, or null while it is not bound. All-zero memory is a valid `Bound`.
template <const auto& symbol>
class Bound {
 public:
  using Function = typename std::remove_cvref_t<decltype(symbol)>::Function;

  static constexpr const char* name = symbol.name;
  static constexpr SymbolTable table = symbol.table;

  /// Looks the function up, silently. Returns the status of the look-up.
  Status bind() {
    AnyFunction found = nullptr;
    Status result = status::ok;
    if constexpr (table == SymbolTable::Libraries) {
      result = SystemGotSearch(name, found);
    } else if (found = sysSymFindByName(name); found == nullptr) {
      result = status::not_found;
    }
    function_ = reinterpret_cast<Function*>(found);
    return result;
  }

  void reset() { function_ = nullptr; }

  /// Lets a `Bound` be tested and called like the function pointer that it holds.
  operator Function*() const { return function_; }  // NOLINT(google-explicit-constructor)

 private:
  Function* function_ = nullptr;
};

}  // namespace kvx10::platform
