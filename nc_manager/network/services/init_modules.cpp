/*
 * Loads INIT parameters into an axis and saves them back as data modules. A save never builds a
 * module from nothing: it takes an existing module, or else the axis's kept template, as a
 * pattern, copies its image and overwrites the mapped values from the axis structure. The copy
 * gets a new header, time stamp and descriptor before it is installed with fresh checksums. Since
 * installation is the last step, an earlier error leaves the installed modules as they were.
 */
#include "network/services/init_modules.hpp"

#include <algorithm>

#include "core/config/init_parameters.hpp"
#include "core/config/module_search.hpp"
#include "core/records/records.hpp"
#include "network/storage/data_modules.hpp"
#include "network/storage/dates.hpp"

namespace kvx10::nc {
namespace {

/// The module that a saved one is a copy of. It says which ranges of the structure are kept.
struct Pattern {
  InitTemplate source;
  InitParDescriptor descriptor;
  platform::MemoryKind memory = platform::MemoryKind::UserRam;
};

Result<Pattern> pattern_from_module(const NcObj& axis, std::string_view name) {
  SearchErrors errors = data_module_errors;
  // Both ways of finding something that is no INIT module under this name are reported with the
  // same number.
  errors.not_a_data_module = errors.wrong_type = ErrorCode::NotAnInitModule;
  const auto module =
      search_nc_mod(axis.list().functions, name, NcModuleType::InitParameters, errors);
  if (!module) return module.error();

  const InitParDescriptor descriptor = InitParDescriptor::of(module->data);
  // A module made for another object is refused here, before its descriptor can serve as a
  // pattern.
  if (const auto fits = check_fits_object(descriptor, axis); !fits) return fits.error();
  return Pattern{as_template(*module), descriptor, known_memory_kind(module->properties.memory)};
}

Result<Pattern> pattern_from_template(const NcObj& axis) {
  // An object with another software ID has no template here, so the caller sees the same error as
  // for a module that does not exist.
  if (axis.software_id != nc_software_id) return ErrorCode::DataModuleMissing;
  if (!axis.is_axis()) return ErrorCode::NotForThisObjectType;
  const InitTemplate& kept = init_template_for(axis);
  if (!kept.present) return ErrorCode::InitTemplateMissing;
  // A template that was found but could not be kept is told apart from one that never existed,
  // with the platform's status as additional information.
  if (kept.allocation_status != platform::status::ok) {
    return error_of(ErrorCode::InitTemplateOutOfMemory, kept.allocation_status);
  }
  // The new module must not go to the object that the template was addressed to.
  InitParDescriptor descriptor = InitParDescriptor::of(kept.image.subspan(kept.data_offset));
  descriptor.interface_index = descriptor.channel = InitParDescriptor::any;
  descriptor.node = 0;
  return Pattern{kept, descriptor};
}

template <class Record, class Change>
void change_record(MutableBytes place, Change change) {
  // The record is copied out, changed and written back, because its place in the image need not be
  // aligned for its type.
  Record record;
  copy_bytes(mutable_bytes_of(record), place);
  change(record);
  copy_bytes(place, bytes_of(record));
}

void renew_header(MutableBytes image, const platform::PackedModuleName& name) {
  change_record<ModuleHeader>(image, [&](ModuleHeader& header) {
    header.name = name;
    header.section_count = data_section + 1;  // Any further sections have been cut off.
    // The length is that of the new image, which includes the check words, and not the length of
    // the pattern.
    header.length = static_cast<std::uint32_t>(image.size());
    std::ranges::fill(std::span{header.reserved_18}.last(2), 0);
  });
  // The offset of the description follows directly behind the header and is stored big-endian,
  // unlike the parameter data.
  const auto description = load_be<std::uint32_t>(image, sizeof(ModuleHeader));
  change_record<ModuleStamp>(slice(image, description), [](ModuleStamp& stamp) {
    stamp.created = stamp.changed = nc_get_date_time_t5();
  });
}

/// The part of a block that lies inside the range.
InitParBlock get_ipar_copy_shift(const InitParBlock& block, StructureRange range) {
  // A block of 20 bytes at structure offset 100 and section offset 40, with a range of 50 bytes
  // from 110, gives structure offset 110, section offset 50 and length 10.
  const std::size_t begin = std::max(block.structure_offset, range.offset);
  const std::size_t end =
      std::min(block.structure_offset + block.length, range.offset + range.length);
  // Ranges that merely touch share nothing. The empty block returned has length 0, so the caller
  // copies no bytes for it.
  if (begin >= end) return {};
  return {begin, block.section_offset + (begin - block.structure_offset), end - begin};
}

Result<> refresh_blocks(MutableBytes section, Bytes structure, StructureRange range) {
  InitParBlocks blocks{section, structure.size()};
  while (const auto block = blocks.next()) {
    const InitParBlock part = get_ipar_copy_shift(*block, range);
    copy_bytes(section.subspan(part.section_offset),
               structure.subspan(part.structure_offset, part.length));
  }
  // The loop ends both after the last block and at a faulty one; the outcome tells which it was.
  return blocks.outcome();
}

Result<platform::DataObjectId> save(NcObj& axis, const Pattern& pattern, std::string_view name,
                                    StructureRange range) {
  // The name is checked before memory is requested.
  const auto packed_name = pack_module_name(name);
  if (!packed_name) return packed_name.error();
  const Bytes source = pattern.source.image;
  auto memory = ModuleMemory::allocate(
      module_length_with_check_words(static_cast<std::uint32_t>(source.size())), pattern.memory);
  if (!memory) return memory.error();

  const MutableBytes image = memory->bytes();
  copy_bytes(image, source);
  renew_header(image, *packed_name);
  // The section ends with the pattern's own bytes, which keeps the blocks out of the check words
  // behind them.
  const MutableBytes section = image.first(source.size()).subspan(pattern.source.data_offset);
  // The descriptor is written separately, since that of a template has had its address replaced
  // while the image still holds the old one.
  copy_bytes(slice(section, InitParDescriptor::offset), bytes_of(pattern.descriptor));
  // Values outside the range keep what the pattern had.
  const auto refreshed = refresh_blocks(section, bytes_of(axis.axis()), range);
  if (!refreshed) return refreshed.error();
  // Ownership of the memory passes on with this call. The checksum has to come after all changes
  // to the image.
  return qxmod_checksum_and_install(axis.list().functions, std::move(*memory));
}

}  // namespace

Result<> rzt_cmd_load_init_par(NcObj& axis) {
  const auto module = search_nc_mod(axis.list().functions, text_of(axis.axis().init_module.name),
                                    NcModuleType::InitParameters);
  if (!module) return module.error();
  return enter_initpar_dat(axis, *module);
}

Result<> rzt_cmd_save_init_par(NcObj& axis) {
  InitModuleStatus& request = axis.axis().init_module;
  const std::string_view name = text_of(request.name);
  auto pattern = pattern_from_module(axis, name);
  // Only a missing module leads to the template. A module of the wrong type or for another object
  // keeps its error, so it is not replaced by a save.
  if (pattern.error().number == ErrorCode::DataModuleMissing) pattern = pattern_from_template(axis);
  if (!pattern) return pattern.error();

  const auto id = save(axis, *pattern, name, {0, sizeof(KVX10AXIS_typ)});
  // The ident changes only on success; after an error the request keeps its former one.
  if (id) request.ident = *id;
  return id.error();
}

Result<platform::DataObjectId> update_init_module(NcObj& axis, std::string_view name,
                                                  StructureRange range) {
  // There is no template to fall back on here: a partial update of a module that does not exist
  // would fill the rest with values nobody asked for.
  const auto pattern = pattern_from_module(axis, name);
  if (!pattern) return pattern.error();
  return save(axis, *pattern, name, range);
}

}  // namespace kvx10::nc
