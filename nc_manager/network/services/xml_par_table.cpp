#include "network/services/xml_par_table.hpp"

#include <kvx10/arithmetic.hpp>

#include "core/text/text.hpp"

namespace kvx10::nc {
namespace {

constexpr unsigned root_depth = 1;
constexpr unsigned max_group_depth = 10;
constexpr std::size_t max_value_length = 80;

struct ParameterAttributes {
  std::optional<ParId> id;
  std::optional<std::string_view> value;
  std::uint32_t version_from = 0;
  bool disabled = false;
};

/// A number beyond 16 bits must not wrap into another parameter's, so it becomes the invalid 0.
ParId par_id_from(std::string_view text) {
  const std::uint32_t number = nc_text_to_ulong(text);
  return number <= 0xFFFF ? static_cast<ParId>(number) : ParId{};
}

ParameterAttributes read_attributes(XmlReader& xml) {
  ParameterAttributes found;
  while (const auto attribute = nc_xmlAttrNext_GetData(xml)) {
    const auto& [name, value] = *attribute;
    if (name == "ID") found.id = par_id_from(value);
    if (name == "Value") found.value = value;
    if (name == "VersionFrom") found.version_from = nc_text_to_ulong(value);
    if (name == "Disabled") found.disabled = nc_strupr(value) == "TRUE";
  }
  return found;
}

}  // namespace

Result<ParData> TableParameter::convert(bool allow_reserved) const {
  const auto allowed = check_not_reserved(par_id, ParIdUser::Table, allow_reserved);
  if (!allowed) return allowed.error();
  const auto data = convert_text_to_wr_dat(par_id, value.substr(0, max_value_length));
  if (!data) return not_convertible();
  return data;
}

ErrorRecord TableParameter::not_convertible() const {
  return error_of(ErrorCode::ParTableValueNotConvertible, to_underlying(par_id));
}

Bytes TableParameter::value_bytes() const {
  return bytes_of_text(value.substr(0, max_value_length));
}

std::optional<TableParameter> KvxParXmlReader::rd_next_xml_kvx_par() {
  if (!error_.empty() || (!started_ && !init_xml_kvx_par())) return std::nullopt;
  while (error_.empty() && open_next_parameter()) {
    if (const auto parameter = read_parameter()) return parameter;
  }
  return std::nullopt;
}

bool KvxParXmlReader::init_xml_kvx_par() {
  started_ = true;
  const auto root = nc_xmlElOpenNext(xml_);
  if (!root) return fail(ErrorCode::ParTableNoElements);
  return is_one_of(*root, "KorvexParameters", "KorvexParameterTable") ||
         fail(ErrorCode::ParTableRootInvalid);
}

/// Walks into and out of groups until a parameter is open.
bool KvxParXmlReader::open_next_parameter() {
  while (true) {
    const auto name = nc_xmlElOpenNext(xml_);
    if (!name) {
      if (xml_.depth <= root_depth || !nc_xmlElClose(xml_)) return false;
    } else if (*name == "Parameter") {
      return true;
    } else if (xml_.depth > root_depth + max_group_depth) {
      return fail(ErrorCode::ParTableNestedTooDeep, max_group_depth);
    } else {
      read_attributes(xml_);  // A group's name may look like markup.
    }
  }
}

std::optional<TableParameter> KvxParXmlReader::read_parameter() {
  const ParameterAttributes found = read_attributes(xml_);
  // A value that the end of the text cuts off is as good as none.
  const bool complete = nc_xmlElClose(xml_);
  if (!found.id) {
    fail(ErrorCode::ParTableIdMissing, count_ + 1);
  } else if (!found.value || !complete) {
    fail(ErrorCode::ParTableValueMissing, count_ + 1);
  } else if (!found.disabled) {
    ++count_;
    return TableParameter{*found.id, *found.value, found.version_from};
  }
  return std::nullopt;
}

bool KvxParXmlReader::fail(ErrorCode number, std::uint32_t info) {
  error_ = error_of(number, info);
  return false;
}

}  // namespace kvx10::nc
