/// Finds modules in the controller's store, through whichever module interface the runtime offers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <kvx10/bytes.hpp>
#include <kvx10/data_module.hpp>
#include <kvx10/platform/modules.hpp>

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct PlatformFunctionSet;

struct ModuleProperties {
  platform::ModuleImage image;  ///< Valid until power-off.
  platform::DataObjectId id = 0;
  platform::ModuleNameText name{};
  std::uint16_t version = 0;
  platform::ModuleKind kind{};
  platform::MemoryKind memory{};

  [[nodiscard]] bool is_nc_data() const { return kind == platform::ModuleKind::NcData; }

  /// A section, which may be empty; else `unreadable` with the platform's status.
  Result<Bytes> read_section(std::uint16_t number, ErrorCode unreadable) const;

  /// The NC descriptor; else `unreadable` with the platform's status.
  Result<NcDescriptor> read_descriptor(ErrorCode unreadable) const;
};

/// The numbers under which a search reports why it failed.
struct SearchErrors {
  ErrorCode missing;
  ErrorCode not_a_data_module;
  ErrorCode wrong_type;       ///< Information: the wanted type × 256 + the type found.
  ErrorCode type_unreadable;  ///< Information: the platform's status.
  ErrorCode data_unreadable;  ///< Information: the platform's status.
  ErrorCode empty;            ///< Information: the section.
};

inline constexpr SearchErrors data_module_errors{
    ErrorCode::DataModuleMissing,        ErrorCode::NotADataModule,
    ErrorCode::DataModuleWrongType,      ErrorCode::DataModuleTypeUnreadable,
    ErrorCode::DataModuleDataUnreadable, ErrorCode::DataModuleEmpty};

inline constexpr SearchErrors par_table_errors{
    ErrorCode::ParTableMissing,        ErrorCode::ParTableNotDataModule,
    ErrorCode::ParTableWrongType,      ErrorCode::ParTableTypeUnreadable,
    ErrorCode::ParTableDataUnreadable, ErrorCode::ParTableEmpty};

/// An NC data module and its data section.
struct NcDataModule {
  ModuleProperties properties;
  NcDescriptor descriptor;
  Bytes data;
};

/// A module of any kind.
[[nodiscard]] std::optional<ModuleProperties> get_ncmod_properties_by_name(
    const PlatformFunctionSet& functions, std::string_view name);

/// The descriptor of a module that must be an NC data module of this type.
Result<NcDescriptor> check_nc_module_type(const ModuleProperties& module, NcModuleType type,
                                          const SearchErrors& errors = data_module_errors);

/// The NC data module of this name and type; its data section is not empty.
Result<NcDataModule> search_nc_mod(const PlatformFunctionSet& functions, std::string_view name,
                                   NcModuleType type,
                                   const SearchErrors& errors = data_module_errors);

inline constexpr std::uint8_t any_software_id = 0;

/// All NC data modules of a type, in the order of the store. `data` is empty where the section
/// cannot be read.
[[nodiscard]] std::vector<NcDataModule> search_all_nc_mods(const PlatformFunctionSet& functions,
                                                           NcModuleType type,
                                                           std::uint8_t software_id);

}  // namespace kvx10::nc
