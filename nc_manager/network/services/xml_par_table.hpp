/// Reads a KORVEX parameter table in XML, parameter by parameter.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <kvx10/bytes.hpp>

#include "core/errors/result.hpp"
#include "core/parameters/par_data.hpp"
#include "core/text/xml_reader.hpp"

namespace kvx10::nc {

struct TableParameter {
  ParId par_id{};
  std::string_view value;          ///< A slice of the table's text.
  std::uint32_t version_from = 0;  ///< The lowest NC-system version that knows the parameter.

  [[nodiscard]] constexpr bool applies_to(std::uint16_t system_version) const {
    return version_from <= system_version;
  }

  /// The value as the drive takes it. A long value is sent in segments from `value_bytes`, padded
  /// with zeros to its length.
  Result<ParData> convert(bool allow_reserved) const;
  [[nodiscard]] Bytes value_bytes() const;

  /// The error of a value that cannot be converted, in either direction.
  [[nodiscard]] ErrorRecord not_convertible() const;
};

class KvxParXmlReader {
 public:
  KvxParXmlReader() = default;
  explicit KvxParXmlReader(Bytes table) : xml_{nc_xmlMemOpen(table)} {}

  /// The next parameter that is not disabled; nothing at the end of the table or after an error.
  std::optional<TableParameter> rd_next_xml_kvx_par();

  /// Whether the reading has ended at an error in the table.
  [[nodiscard]] Result<> outcome() const { return error_; }

  /// The number of parameters delivered so far.
  [[nodiscard]] std::uint32_t count() const { return count_; }

 private:
  bool init_xml_kvx_par();
  bool open_next_parameter();
  std::optional<TableParameter> read_parameter();
  bool fail(ErrorCode number, std::uint32_t info = 0);

  XmlReader xml_;
  bool started_ = false;
  std::uint32_t count_ = 0;
  ErrorRecord error_;
};

}  // namespace kvx10::nc
