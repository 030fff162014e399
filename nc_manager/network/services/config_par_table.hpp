/// The binary parameter tables in section 1 of `kvx10cfg`: one for each drive channel.
#pragma once

#include <cstdint>
#include <optional>

#include <kvx10/bytes.hpp>

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct NcList;

/// Phase 0: gives each channel its table, which reaches to the end of the section.
Result<> read_p_cfg_kvx_par(NcList& list);

struct ConfigParameter {
  static constexpr std::size_t max_length = 8;

  ParId par_id{};
  std::uint16_t version_from = 0;  ///< The lowest NC-system version that knows the parameter.
  Bytes data;
};

class ConfigParReader {
 public:
  /// An empty table has no parameters.
  explicit ConfigParReader(Bytes table = {}) : table_{table} {}

  /// Nothing at the end of the table or after an error.
  std::optional<ConfigParameter> next();

  /// Whether the reading has ended at an error in the table.
  [[nodiscard]] Result<> outcome() const { return error_; }

 private:
  ByteReader table_;
  ErrorRecord error_;
};

}  // namespace kvx10::nc
