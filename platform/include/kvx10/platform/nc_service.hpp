// The NC global service of the platform library `axlink`: the place where the three modules meet,
// and NC data objects by name.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kvx10/export.hpp>
#include <kvx10/platform/modules.hpp>
#include <kvx10/platform/symbols.hpp>

namespace kvx10::platform {

/// Asks the NC manager for an object, a record or an entry point. Answers `status::no_nc_manager`
/// when none is published, else what the manager answers.
KVX10_EXPORT Status ncalloc(std::uint16_t interface_word, std::uint16_t node_word,
                            std::uint16_t object_type, std::uint16_t code, void*& result);

/// Asks the NC manager for the structure of the NC object with this name.
KVX10_EXPORT Status ncaccess(std::uint8_t mode, const char* name, void*& result);

/// Finds the data module of this name whose NC descriptor has this NC module type.
KVX10_EXPORT Status ncda_id(std::uint8_t nc_module_type, const char* name, DataObjectId& ident);

/// The data (section 2) of a data module, their length in bytes and the memory they lie in.
KVX10_EXPORT Status ncda_inf(DataObjectId ident, const std::uint8_t*& data, std::uint32_t& length,
                             MemoryKind& memory);

namespace symbols {

inline constexpr Symbol<decltype(platform::ncalloc)> ncalloc{"ncalloc", SymbolTable::Libraries};

/// Overwrites a stretch of a data module's data; fails when it passes their end.
inline constexpr Symbol<Status(DataObjectId ident, const void* data, std::uint32_t length,
                               std::uint32_t offset)>
    ncda_wr{"ncda_wr", SymbolTable::Libraries};

/// Exported by a motion framework that configures the software drive in the NC manager's place.
inline constexpr Symbol<Status(std::uint16_t id, std::uint16_t index, void*& record)>
    wmcGetGdvCfgPtr{"wmcGetGdvCfgPtr", SymbolTable::Libraries};

}  // namespace symbols
}  // namespace kvx10::platform
