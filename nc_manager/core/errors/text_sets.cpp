#include "core/errors/text_sets.hpp"

#include <kvx10/arithmetic.hpp>
#include <kvx10/error_catalogue.hpp>
#include <kvx10/par_texts.hpp>

#include "core/config/module_search.hpp"
#include "core/platform/memory.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {
namespace {

// An index is a header of 6 bytes (the row count, then the length of the texts) and rows of 6.
constexpr std::size_t row_size = 6;
constexpr std::uint16_t last_key = 0xFFFF;

struct Row {
  std::uint16_t key;
  std::uint32_t text_offset;
  std::uint8_t label_distance;  ///< From the start of the text; 0 for none.
};

std::size_t row_count(const TextTable& table) { return load_le<std::uint16_t>(table.index); }

Row row_at(const TextTable& table, std::size_t position) {
  ByteReader row{slice(table.index, (position + 1) * row_size, row_size)};
  const auto key = row.le<std::uint16_t>();
  const auto text_offset = load_le<std::uint32_t>(row.take(3));
  return {key, text_offset, row.byte()};
}

ErrorText text_at(const TextTable& table, std::size_t position) {
  const Row row = row_at(table, position);
  const Bytes text = slice(table.texts, row.text_offset);
  return {text_of(text), row.label_distance != 0 ? text_of(slice(text, row.label_distance)) : ""};
}

/// What tells the error table of a module from its ParID table.
struct TableKind {
  TextTable ErrorTextSet::*table;
  std::uint16_t index_section;  ///< The texts lie in the next one.
  std::size_t (*own_count)();
  std::uint16_t (*own_key)(std::size_t position);
  ErrorCode keys_differ;
  ErrorCode last_key_invalid;
};

constexpr TableKind table_kinds[] = {
    {&ErrorTextSet::errors, 1, [] { return error_catalogue().size(); },
     [](std::size_t position) { return to_underlying(error_catalogue()[position].code); },
     ErrorCode::TextErrorListDiffers, ErrorCode::TextLastErrorInvalid},
    {&ErrorTextSet::parameters, 3, [] { return par_text_rows().size(); },
     [](std::size_t position) { return to_underlying(par_text_rows()[position]); },
     ErrorCode::TextParIdListDiffers, ErrorCode::TextLastParIdInvalid}};

Result<> read_sections(const ModuleProperties& module, const TableKind& kind, TextTable& table) {
  std::uint16_t number = kind.index_section;
  for (Bytes* section : {&table.index, &table.texts}) {
    const auto read = module.read_section(number, ErrorCode::TextSectionUnreadable);
    if (!read) return error_of(read.error().number, number);
    *section = *read;
    ++number;
  }
  return {};
}

Result<> check_length(Bytes section, std::size_t needed, std::uint32_t number) {
  if (section.empty()) return error_of(ErrorCode::TextSectionEmpty, number);
  if (section.size() < needed) return error_of(ErrorCode::TextSectionTooShort, number);
  return {};
}

Result<> check_lengths(const ModuleProperties&, const TableKind& kind, TextTable& table) {
  const std::size_t rows = row_count(table);
  const auto index = check_length(table.index, (rows + 1) * row_size, kind.index_section);
  if (!index) return index;

  std::size_t needed = load_le<std::uint32_t>(table.index, sizeof(std::uint16_t));
  for (std::size_t position = 0; position < rows; ++position) {
    const Row row = row_at(table, position);
    needed = std::max<std::size_t>(needed, row.text_offset + row.label_distance + 1);
  }
  return check_length(table.texts, needed, kind.index_section + 1);
}

/// A text is found by its position in the manager's own list, so the two lists must be the same.
Result<> check_keys(const ModuleProperties&, const TableKind& kind, TextTable& table) {
  const std::size_t rows = row_count(table);
  for (std::size_t position = 0; position < rows; ++position) {
    const std::uint16_t key = row_at(table, position).key;
    if (position + 1 == rows && key != last_key) break;
    if (position == kind.own_count() || key != kind.own_key(position)) {
      return error_of(kind.keys_differ, key);
    }
    if (position + 1 == rows) return {};
  }
  return kind.last_key_invalid;
}

Result<> read_module(const NcDataModule& module, std::uint16_t version, ErrorTextSet& set) {
  if (!is_one_of(version, module.properties.version, module.descriptor.version)) {
    return ErrorCode::TextModuleVersion;
  }
  for (const auto step : {read_sections, check_lengths, check_keys}) {
    for (const TableKind& kind : table_kinds) {
      if (const auto done = step(module.properties, kind, set.*kind.table); !done) return done;
    }
  }
  return {};
}

void append(ErrorTextChain& chain, ErrorTextSet& set) {
  ErrorTextSet** link = &chain.first;
  while (*link != nullptr) link = &(*link)->next;
  *link = &set;
}

}  // namespace

ErrorText ErrorTextSet::error_text(const ErrorDescription& error) const {
  if (errors.index.empty()) return {error.text, error.label};
  const ErrorDescription* row = find_error_description(error.code);
  return row != nullptr ? text_at(errors, row - error_catalogue().data()) : ErrorText{};
}

std::string_view ErrorTextSet::parameter_name(ParId par_id) const {
  if (parameters.index.empty()) return par_text(par_id);
  const auto position = find_par_text_row(par_id);
  return position ? text_at(parameters, *position).text : "";
}

Result<> read_nc_etx(NcList& list) {
  for (const NcDataModule& module :
       search_all_nc_mods(list.functions, NcModuleType::ErrorTexts, nc_software_id)) {
    std::span<ErrorTextSet> storage;
    const platform::Status status = allocate_array(storage, 1);
    if (status != platform::status::ok) return error_of(ErrorCode::TextSetOutOfMemory, status);

    ErrorTextSet& set = storage.front();
    set.name = module.properties.name;
    set.error = read_module(module, list.version, set).error();
    append(list.text_sets, set);
  }
  return {};
}

void link_builtin_text_set(NcList& list) {
  set_text(list.text_sets.builtin.name, builtin_text_set_name);
  append(list.text_sets, list.text_sets.builtin);
}

const ErrorTextSet* ptr_etx_ele(const ErrorTextChain& chain, std::string_view name) {
  const ErrorTextSet* set = chain.first;
  while (set != nullptr && text_of(set->name) != name) set = set->next;
  return set;
}

}  // namespace kvx10::nc
