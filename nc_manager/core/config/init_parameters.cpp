#include "core/config/init_parameters.hpp"

#include <algorithm>
#include <vector>

#include "core/config/module_search.hpp"
#include "core/errors/error_records.hpp"
#include "core/platform/memory.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {
namespace {

void keep_as_template(InitTemplate& kept, const NcDataModule& module) {
  kept = as_template(module);
  MutableBytes copy;
  kept.allocation_status = allocate_array(copy, kept.image.size());
  copy_bytes(copy, kept.image);
  kept.image = copy;
}

NcObj* find_addressed_object(NcList& list, const InitParDescriptor& address) {
  const auto kind = static_cast<InterfaceKind>(address.interface_word & 0xFF);
  NcMod* mod = list.find_module(kind, address.interface_index, address.node);
  if (mod == nullptr || interface_word(kind) != address.interface_word) return nullptr;
  return mod->find_object(static_cast<NcObjectType>(address.object_type), address.channel);
}

/// Applies modules at start-up, and remembers which objects were offered one.
class Distributor {
 public:
  explicit Distributor(NcList& list) : list_{list} {}

  void distribute(const NcDataModule& module) {
    const InitParDescriptor descriptor = InitParDescriptor::of(module.data);
    if (descriptor.software_id != nc_software_id) return;
    if (NcObj* object = find_addressed_object(list_, descriptor))
      apply_by_position(*object, module);

    for (const DeploymentRecord& record : list_.config.deployment) {
      if (record.object != nullptr &&
          record.init_parameter_module == text_of(module.properties.name)) {
        apply(*record.object, module);
      }
    }
  }

  void report_missing_modules() const {
    for (const DeploymentRecord& record : list_.config.deployment) {
      if (record.object != nullptr && !record.init_parameter_module.empty() &&
          std::ranges::find(served_, record.object) == served_.end()) {
        write_err_rec(*record.object, error_of(ErrorCode::InitModuleMissing));
      }
    }
  }

 private:
  void apply_by_position(NcObj& object, const NcDataModule& module) {
    if (object.deployment != nullptr) {
      write_err_rec(object, error_of(ErrorCode::InitModuleByPositionAndDeployment));
    }
    apply(object, module);
    if (object.is_virtual_axis()) object.drive_channel().has_virtual_axis = true;
  }

  void apply(NcObj& object, const NcDataModule& module) {
    served_.push_back(&object);
    const auto entered = enter_initpar_dat(object, module);
    if (!entered) write_err_rec(object, entered.error());
  }

  NcList& list_;
  std::vector<const NcObj*> served_;
};

}  // namespace

InitParDescriptor InitParDescriptor::of(Bytes section) {
  InitParDescriptor descriptor;
  copy_bytes(mutable_bytes_of(descriptor), slice(section, offset));
  return descriptor;
}

InitParBlocks::InitParBlocks(Bytes section, std::size_t structure_size)
    : section_{section}, structure_size_{structure_size} {
  section_.seek(InitParDescriptor::offset + load_le<std::uint16_t>(section));
}

std::optional<InitParBlock> InitParBlocks::next() {
  const auto position = static_cast<std::uint32_t>(section_.position());
  InitParBlock block{.length = section_.le<std::uint16_t>()};
  if (block.length == 0 && section_.ok()) return std::nullopt;

  block.structure_offset = section_.le<std::uint16_t>();
  block.section_offset = section_.position();
  section_.skip(block.length);
  if (section_.ok() && block.structure_offset + block.length <= structure_size_) return block;
  error_ = error_of(ErrorCode::InitModuleBlockInvalid, position);
  return std::nullopt;
}

void read_initpar_mod(NcList& list) {
  Distributor distributor{list};
  for (const NcDataModule& module :
       search_all_nc_mods(list.functions, NcModuleType::InitParameters, any_software_id)) {
    distributor.distribute(module);
  }
  distributor.report_missing_modules();
}

Result<> check_fits_object(const InitParDescriptor& descriptor, const NcObj& object) {
  if (descriptor.software_id != object.software_id) {
    return error_of(ErrorCode::InitModuleSoftwareId, descriptor.software_id);
  }
  if (descriptor.object_type != to_underlying(object.type)) {
    return error_of(ErrorCode::InitModuleObjectType, descriptor.object_type);
  }
  return {};
}

InitTemplate& init_template_for(const NcObj& axis) {
  InitTemplates& templates = axis.list().init_templates;
  return axis.is_real_axis() ? templates.axis : templates.virtual_axis;
}

InitTemplate as_template(const NcDataModule& module) {
  const Bytes image = module.properties.image;
  const auto data_offset = static_cast<std::size_t>(module.data.data() - image.data());
  return {.present = true,
          .image = image.first(data_offset + module.data.size()),
          .data_offset = data_offset};
}

Result<> enter_initpar_dat(NcObj& object, const NcDataModule& module) {
  const InitParDescriptor descriptor = InitParDescriptor::of(module.data);
  if (const auto fits = check_fits_object(descriptor, object); !fits) return fits;
  if (!versions_match(descriptor.version, object.list().version)) {
    return error_of(ErrorCode::InitModuleVersion, descriptor.version);
  }

  const MutableBytes structure{static_cast<std::uint8_t*>(object.structure), object.structure_size};
  InitParBlocks blocks{module.data, structure.size()};
  while (const auto block = blocks.next()) {
    copy_bytes(structure.subspan(block->structure_offset),
               module.data.subspan(block->section_offset, block->length));
  }
  if (!blocks.outcome() || !object.is_axis()) return blocks.outcome();

  set_text(object.axis().init_module.name, text_of(module.properties.name));
  object.axis().init_module.ident = module.properties.id;
  if (!init_template_for(object).present) keep_as_template(init_template_for(object), module);
  return {};
}

}  // namespace kvx10::nc
