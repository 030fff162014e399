/// The sets of error and parameter texts: the built-in English one, and those of error-text
/// modules.
#pragma once

#include <array>
#include <string_view>

#include <kvx10/bytes.hpp>
#include <kvx10/error_catalogue.hpp>
#include <kvx10/error_record.hpp>

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct NcList;

inline constexpr std::string_view builtin_text_set_name = builtin_text_set;

/// The index and the texts of one table of an error-text module.
struct TextTable {
  Bytes index;
  Bytes texts;
};

struct ErrorText {
  std::string_view text;
  std::string_view label;  ///< Of the information; empty when there is none.
};

struct ErrorTextSet {
  std::array<char, 12> name{};
  ErrorRecord error;  ///< Why the module is unusable.
  ErrorTextSet* next = nullptr;
  TextTable errors;  ///< Both tables are empty in the built-in set.
  TextTable parameters;

  /// The text is empty for a number without a row, and in the built-in set for a foreign one.
  [[nodiscard]] ErrorText error_text(const ErrorDescription& error) const;
  [[nodiscard]] std::string_view parameter_name(ParId par_id) const;
};

/// The registered sets, in the order of their registration.
struct ErrorTextChain {
  ErrorTextSet* first = nullptr;
  ErrorTextSet builtin;
};

/// Phase 0: registers every error-text module. Fails only for want of memory.
Result<> read_nc_etx(NcList& list);

/// The end of phase 0: appends the English set.
void link_builtin_text_set(NcList& list);

[[nodiscard]] const ErrorTextSet* ptr_etx_ele(const ErrorTextChain& chain, std::string_view name);

}  // namespace kvx10::nc
