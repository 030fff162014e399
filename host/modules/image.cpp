#include "modules/image.hpp"

#include <algorithm>

#include <kvx10/arithmetic.hpp>
#include <kvx10/crc32.hpp>
#include <kvx10/host/modules.hpp>

#include "runtime/runtime.hpp"

namespace kvx10::host {

using namespace platform;

namespace {

/// A name is a number whose digits are its characters, counted from 1 in this alphabet.
constexpr std::string_view alphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$-.#";
constexpr std::uint64_t radix = alphabet.size() + 1;

struct Extent {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
};

/// Where the header says that a section lies.
std::optional<Extent> extent_of(Bytes image, std::uint16_t section) {
  const auto header = header_of(image);
  if (!header || section >= header->section_count) return std::nullopt;
  ByteReader table{image};
  table.seek(sizeof(ModuleHeader) + section * sizeof(std::uint32_t));
  const Extent extent{table.be<std::uint32_t>(), table.be<std::uint32_t>()};
  if (!table.ok() || extent.begin > extent.end) return std::nullopt;
  return extent;
}

Bytes guarded_part(Bytes image) {
  return image.first(image.size() - std::min(image.size(), check_words_size(image.size())));
}

std::uint32_t check_word(Bytes guarded, std::size_t index) {
  return crc32(slice(guarded, index * bytes_per_check_word, bytes_per_check_word));
}

}  // namespace

std::optional<PackedModuleName> pack_name(std::string_view name) {
  if (name.empty() || name.size() > max_module_name_length) return std::nullopt;
  std::uint64_t number = 0;
  for (const char character : name) {
    const std::size_t digit = alphabet.find(character);
    if (digit == std::string_view::npos) return std::nullopt;
    number = number * radix + digit + 1;
  }
  PackedModuleName packed{};
  store_be(packed, 0, number);
  return packed;
}

std::optional<std::string> unpack_name(const PackedModuleName& packed) {
  std::string name;
  for (auto number = load_be<std::uint64_t>(packed); number != 0; number /= radix) {
    if (number % radix == 0) return std::nullopt;
    name.insert(name.begin(), alphabet[number % radix - 1]);
  }
  if (name.empty() || name.size() > max_module_name_length) return std::nullopt;
  return name;
}

std::optional<ModuleHeader> header_of(Bytes image) {
  const auto header = read_record<ModuleHeader>(image);
  if (image.size() < sizeof header || header.mark != ModuleHeader::module_mark) return std::nullopt;
  return header;
}

std::optional<Bytes> find_section(Bytes image, std::uint16_t section) {
  const auto extent = extent_of(image, section);
  if (!extent || extent->end > image.size()) return std::nullopt;
  return image.subspan(extent->begin, extent->end - extent->begin);
}

std::size_t check_words_size(std::size_t image_length) {
  constexpr std::size_t word = sizeof(std::uint32_t);
  return word * ceil_div(image_length, bytes_per_check_word + word);
}

void write_check_words(MutableBytes image, std::size_t offset, std::size_t length) {
  const Bytes guarded = guarded_part(image);
  const std::size_t end = offset + slice(guarded, offset, length).size();
  for (auto i = offset / bytes_per_check_word; i * bytes_per_check_word < end; ++i) {
    store_be(image, guarded.size() + i * sizeof(std::uint32_t), check_word(guarded, i));
  }
}

bool check_words_hold(Bytes image) {
  const Bytes guarded = guarded_part(image);
  ByteReader words{image.subspan(guarded.size())};
  for (std::size_t i = 0; i * bytes_per_check_word < guarded.size(); ++i) {
    if (words.be<std::uint32_t>() != check_word(guarded, i)) return false;
  }
  return true;
}

std::string ModuleView::name() const {
  return unpack_name(read_record<ModuleHeader>(image).name).value_or("");
}

ModuleKind ModuleView::kind() const { return ModuleKind{read_record<ModuleHeader>(image).kind}; }

ModuleStamp ModuleView::stamp() const {
  return read_record<ModuleStamp>(section(description_section));
}

NcDescriptor ModuleView::descriptor() const {
  return read_record<NcModuleDescription>(section(description_section)).descriptor;
}

Bytes ModuleView::section(std::uint16_t number) const {
  return find_section(image, number).value_or(Bytes{});
}

}  // namespace kvx10::host

namespace kvx10::platform {

using host::injected_fault;

Status conv_asc2qxstr(const char* text, PackedModuleName& packed) {
  if (const Status fault = injected_fault(__func__)) return fault;
  const auto name = host::pack_name(text != nullptr ? text : "");
  packed = name.value_or(PackedModuleName{});
  return name ? status::ok : status::invalid_name;
}

Status conv_qxstr2asc(const PackedModuleName& packed, ModuleNameText& text) {
  if (const Status fault = injected_fault(__func__)) return fault;
  const auto name = host::unpack_name(packed);
  set_text(text, name.value_or(""));
  return name ? status::ok : status::invalid_name;
}

Status MO_read(ModuleImage image, std::uint16_t section, Bytes& contents) {
  contents = {};
  if (const Status fault = injected_fault(__func__)) return fault;
  if (section == code_section) {
    const host::StoredModule* module = host::runtime().cabinet.modules.find_image(image.data());
    if (module != nullptr) contents = module->code;
    return contents.empty() ? status::not_found : status::ok;
  }
  const auto found = host::find_section(image, section);
  if (!found) return status::damaged_module;
  contents = *found;
  return status::ok;
}

Status MO_section_lng(ModuleImage image, std::uint16_t section, std::uint32_t& length) {
  if (const Status fault = injected_fault(__func__)) return fault;
  const auto extent = host::extent_of(image, section);
  length = extent ? extent->end - extent->begin : 0;
  return extent ? status::ok : status::damaged_module;
}

Status MO_chk_checksum(MutableBytes image, ChecksumMode mode) {
  if (const Status fault = injected_fault(__func__)) return fault;
  const auto header = host::header_of(image);
  if (!header || header->length > image.size()) return status::damaged_module;
  image = image.first(header->length);
  if (mode == ChecksumMode::Complete) host::write_check_words(image);
  return host::check_words_hold(image) ? status::ok : status::damaged_module;
}

}  // namespace kvx10::platform
