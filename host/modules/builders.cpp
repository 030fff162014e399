#include <stdexcept>

#include <kvx10/arithmetic.hpp>
#include <kvx10/error_catalogue.hpp>
#include <kvx10/host/modules.hpp>
#include <kvx10/par_texts.hpp>

#include "modules/appender.hpp"
#include "modules/image.hpp"

namespace kvx10::host {

using platform::ModuleKind;

namespace {

std::size_t header_size(std::size_t section_count) {
  return sizeof(ModuleHeader) + (section_count + 1) * sizeof(std::uint32_t);
}

/// A module of exactly `length` bytes, which must leave room for the sections and check words.
ModuleBytes assemble(std::string_view name, ModuleKind kind, const std::vector<Buffer>& sections,
                     std::uint32_t length) {
  const auto packed = pack_name(name);
  if (!packed) {
    throw std::invalid_argument{'"' + std::string{name} + "\" cannot be the name of a module"};
  }
  const ModuleHeader header{.kind = to_underlying(kind),
                            .name = *packed,
                            .section_count = static_cast<std::uint8_t>(sections.size()),
                            .length = length};
  ModuleBytes image;
  Appender out{image};
  auto offset = static_cast<std::uint32_t>(header_size(sections.size()));
  out.bytes(bytes_of(header)).be(offset);
  for (const Buffer& section : sections)
    out.be(offset += static_cast<std::uint32_t>(section.size()));
  for (const Buffer& section : sections) out.bytes(section);
  image.resize(length);
  write_check_words(image);
  return image;
}

Buffer plain_description(std::uint16_t version) {
  return to_buffer(bytes_of(NcModuleDescription{.stamp = ModuleStamp::of(version, build_time)}));
}

NcDescriptor descriptor_for(NcModuleType type, std::uint16_t version) {
  return {.type = type, .software_id = NcDescriptor::nc_manager_id, .version = version};
}

/// The two sections of a text table: an index of {key, place of the text, place of the label}.
class TextTable {
 public:
  void add(std::uint16_t key, std::string_view text, std::string_view label = {}) {
    if (!label.empty() && text.size() >= 0xFF) {
      throw std::invalid_argument{"the text of error " + std::to_string(key) + " is too long"};
    }
    const std::size_t label_offset = label.empty() ? 0 : text.size() + 1;
    Appender{entries_}.le(key).le(static_cast<std::uint32_t>(texts_.size() | label_offset << 24U));
    Appender{texts_}.terminated(text);
    if (!label.empty()) Appender{texts_}.terminated(label);
    ++count_;
  }

  [[nodiscard]] Buffer index() const {
    Buffer section;
    Appender{section}.le(count_).le(static_cast<std::uint32_t>(texts_.size())).bytes(entries_);
    return section;
  }

  [[nodiscard]] const Buffer& texts() const { return texts_; }

 private:
  std::uint16_t count_ = 0;
  Buffer entries_;
  Buffer texts_;
};

Buffer description_of(const SystemImage& image) {
  const SystemDescription description{.stamp = ModuleStamp::of(image.version, image.date),
                                      .hardware = image.hardware,
                                      .part = to_underlying(image.part),
                                      .variant = image.variant,
                                      .extended_hardware = image.extended_hardware};
  return to_buffer(bytes_of(description));
}

std::string_view name_of(SystemPart part) { return part == SystemPart::BootLoader ? "bsl" : "sys"; }

}  // namespace

ModuleBytes make_module(std::string_view name, ModuleKind kind,
                        const std::vector<Buffer>& sections) {
  if (sections.size() > 0xFF) throw std::invalid_argument{"a module has at most 255 sections"};
  std::size_t size = header_size(sections.size());
  for (const Buffer& section : sections) size += section.size();
  return assemble(name, kind, sections,
                  module_length_with_check_words(static_cast<std::uint32_t>(size)));
}

ModuleBytes make_library_module(std::string_view name, std::uint16_t version,
                                const std::vector<Buffer>& data) {
  std::vector<Buffer> sections{plain_description(version)};
  sections.insert(sections.end(), data.begin(), data.end());
  return make_module(name, ModuleKind::Library, sections);
}

ModuleBytes make_data_object(std::string_view name, Bytes content) {
  return make_module(name, ModuleKind::DataObject,
                     {plain_description(package_version), to_buffer(content)});
}

ModuleBytes make_nc_module(std::string_view name, const NcDescriptor& descriptor,
                           const std::vector<Buffer>& contents, std::uint16_t version) {
  const NcModuleDescription description{.stamp = ModuleStamp::of(version, build_time),
                                        .descriptor = descriptor};
  std::vector<Buffer> sections{to_buffer(bytes_of(description))};
  sections.insert(sections.end(), contents.begin(), contents.end());
  return make_module(name, ModuleKind::NcData, sections);
}

ModuleBytes make_data_module(std::string_view name, NcModuleType type, Bytes data,
                             std::uint16_t version) {
  return make_nc_module(name, descriptor_for(type, version), {{}, to_buffer(data)}, version);
}

ModuleBytes make_data_module(std::string_view name, NcModuleType type, std::string_view text,
                             std::uint16_t version) {
  return make_data_module(name, type, bytes_of_text(text), version);
}

ModuleBytes make_drive_data_block(std::string_view name, std::uint8_t node, ParId par_id,
                                  Bytes data) {
  NcDescriptor descriptor = descriptor_for(NcModuleType::DriveDataBlock, package_version);
  descriptor.block_par_id = to_underlying(par_id);
  descriptor.node = node;
  return make_nc_module(name, descriptor, {{}, to_buffer(data)});
}

ModuleBytes make_init_module(std::string_view name, const InitParameters& parameters) {
  constexpr std::uint32_t descriptor_size = 12;
  Buffer data;
  Appender out{data};
  out.le(descriptor_size).byte(parameters.software_id).byte(0).be(parameters.version);
  out.le(parameters.interface_word).byte(parameters.interface_index).byte(0);
  out.byte(static_cast<std::uint8_t>(parameters.type)).byte(parameters.channel);
  out.byte(parameters.node).byte(0);
  for (const InitBlock& block : parameters.blocks) {
    out.le(static_cast<std::uint16_t>(block.data.size())).le(block.offset).bytes(block.data);
  }
  out.le(std::uint32_t{0});  // a block of length 0 ends the list
  return make_data_module(name, NcModuleType::InitParameters, data);
}

std::string parameter_table_xml(const std::vector<TableParameter>& parameters) {
  std::string xml = "<KorvexParameters>\n";
  for (const auto& [par_id, value, version_from] : parameters) {
    xml +=
        "  <Parameter ID=\"" + std::to_string(to_underlying(par_id)) + "\" Value=\"" + value + '"';
    if (version_from != 0) xml += " VersionFrom=\"" + std::to_string(version_from) + '"';
    xml += "/>\n";
  }
  return xml + "</KorvexParameters>\n";
}

ModuleBytes make_parameter_table(std::string_view name,
                                 const std::vector<TableParameter>& parameters) {
  return make_data_module(name, NcModuleType::ParameterTable, parameter_table_xml(parameters));
}

ModuleBytes make_error_text_module(std::string_view name, const Translation& translation) {
  TextTable errors;
  for (const ErrorDescription& row : error_catalogue()) {
    ErrorText text{std::string{row.text}, std::string{row.label}};
    if (translation.error) translation.error(row.code, text);
    errors.add(to_underlying(row.code), text.text, text.label);
  }
  TextTable parameters;
  for (const ParId id : par_text_rows()) {
    std::string text{par_text(id)};
    if (translation.parameter) translation.parameter(id, text);
    parameters.add(to_underlying(id), text);
  }
  return make_nc_module(name, descriptor_for(NcModuleType::ErrorTexts, translation.version),
                        {errors.index(), errors.texts(), parameters.index(), parameters.texts()},
                        translation.version);
}

ModuleBytes make_system_image(const SystemImage& image) {
  const Buffer description = description_of(image);
  const std::size_t frame = header_size(2) + description.size() + check_words_size(image.length);
  if (image.length < frame) throw std::invalid_argument{"a system image cannot be so short"};
  Buffer code(image.length - frame);
  // No two segments of a download are alike, so one that is lost or repeated shows.
  for (std::size_t i = 0; i < code.size(); ++i) {
    code[i] = static_cast<std::uint8_t>(i + i / 251 + image.version);
  }
  return assemble(name_of(image.part), ModuleKind::SystemModule, {description, code}, image.length);
}

ModuleBytes make_system_container(const std::vector<SystemImage>& images) {
  if (images.empty()) throw std::invalid_argument{"a container holds at least one image"};
  SystemImage whole = images.front();
  whole.hardware = SystemDescription::container;
  std::vector<Buffer> sections{description_of(whole)};
  for (const SystemImage& image : images) sections.push_back(make_system_image(image));
  return make_module(name_of(whole.part), ModuleKind::SystemModule, sections);
}

}  // namespace kvx10::host
