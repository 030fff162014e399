// The controller's modules: their images, their memory, and the two interfaces to the module store.
//
// An image begins with the header that `<kvx10/data_module.hpp>` describes. Section 0 is the
// module's description: version high byte at 0, creation time at 1, version low byte at 6, time of
// change at 7 and, in an NC data module, the NC descriptor at 28.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <kvx10/export.hpp>
#include <kvx10/platform/symbols.hpp>

namespace kvx10::platform {

/// The bytes of a module from its header on. Those of an installed module stay valid until
/// power-off, also when another module of the same name replaces it.
using ModuleImage = std::span<const std::uint8_t>;

/// Byte 2 of an image.
enum class ModuleKind : std::uint8_t {
  DataObject = 'A',    ///< a wrapper whose section 1 holds the content
  NcData = 'F',        ///< an NC data module
  Library = 'L',       ///< loadable code
  SystemModule = 'O',  ///< system software of a drive
};

enum class MemoryKind : std::uint8_t { UserRom = 2, UserRam = 65, Unknown = 255 };

/// The position of a module in the store, counted from 1; 0 is none.
using DataObjectId = std::uint32_t;

// Names ------------------------------------------------------------------------------------------

/// A name has 1 to 10 letters, digits or characters of "_$-.#"; case matters.
inline constexpr std::size_t max_module_name_length = 10;

/// A name as it stands in a module's header, and as terminated text.
using PackedModuleName = std::array<std::uint8_t, 8>;
using ModuleNameText = std::array<char, 12>;

KVX10_EXPORT Status conv_asc2qxstr(const char* text, PackedModuleName& packed);
KVX10_EXPORT Status conv_qxstr2asc(const PackedModuleName& packed, ModuleNameText& text);

// Images -----------------------------------------------------------------------------------------

/// For `MO_read`: the loaded code of a library. Each copy of a library has its own.
inline constexpr std::uint16_t code_section = 0x100;

/// The contents of a section, which may be empty. Works on any image, installed or not, and fails
/// when the header is damaged or the section does not lie wholly inside `image`.
KVX10_EXPORT Status MO_read(ModuleImage image, std::uint16_t section,
                            std::span<const std::uint8_t>& contents);

/// The length that the header states for a section.
KVX10_EXPORT Status MO_section_lng(ModuleImage image, std::uint16_t section, std::uint32_t& length);

enum class ChecksumMode : std::uint8_t { Verify = 0, Complete = 1 };

/// Tests or writes the check words at the end of an image.
KVX10_EXPORT Status MO_chk_checksum(std::span<std::uint8_t> image, ChecksumMode mode);

// Module memory ----------------------------------------------------------------------------------

/// The memory that an installed image lies in; `Unknown` for any other address.
KVX10_EXPORT MemoryKind MEM_gettyp(const void* image);

/// Zero-filled memory for an image. Installing the image hands the memory over to the store.
KVX10_EXPORT Status QxmAllocModuleMemory(std::size_t size, MemoryKind kind, void*& memory);
KVX10_EXPORT Status QxmFlushModuleMemory(void* memory);
KVX10_EXPORT Status QxmFreeModuleMemory(void* memory);

// The store --------------------------------------------------------------------------------------

enum class ModuleHandle : std::uint32_t { None = 0 };

namespace symbols {

// The old interface works on the module table. A module's `DataObjectId` is its index + 1.

/// The table is valid until the next installation.
inline constexpr Symbol<Status(std::span<const ModuleImage>& table)> SS_get_tab{"_SS_get_tab"};
inline constexpr Symbol<Status(const PackedModuleName& name, std::uint16_t& index,
                               ModuleImage& image)>
    MO_modul_search{"_MO_modul_search"};

/// Installs an image that lies in module memory and has its check words. It takes the place of a
/// module of the same name. `mode` is 0.
inline constexpr Symbol<Status(void* image, std::uint8_t mode, std::uint16_t& index)> QX_install{
    "_QX_install"};

// The new interface works on handles. The searches answer `None` when there is no (further) module.

inline constexpr Symbol<ModuleHandle()> moGetFirst{"_moGetFirst"};
inline constexpr Symbol<ModuleHandle(ModuleHandle previous)> moGetNext{"_moGetNext"};
inline constexpr Symbol<ModuleHandle(const char* name)> moFindByName{"_moFindByName"};
inline constexpr Symbol<DataObjectId(ModuleHandle)> moHandleToDataObjId{"_moHandleToDataObjId"};
inline constexpr Symbol<const char*(ModuleHandle)> moGetNameRef{"_moGetNameRef"};
inline constexpr Symbol<ModuleImage(ModuleHandle)> moGetModulePtr{"_moGetModulePtr"};
inline constexpr Symbol<ModuleKind(ModuleHandle)> moGetType{"_moGetType"};
inline constexpr Symbol<MemoryKind(ModuleHandle)> moGetMemType{"_moGetMemType"};

/// The high and the low byte of the version.
inline constexpr Symbol<std::uint8_t(ModuleHandle)> moGetVersion{"_moGetVersion"};
inline constexpr Symbol<std::uint8_t(ModuleHandle)> moGetRevision{"_moGetRevision"};

/// An attached module cannot be replaced until it is detached as often.
inline constexpr Symbol<Status(ModuleHandle)> moAttach{"_moAttach"};
inline constexpr Symbol<Status(ModuleHandle)> moDetach{"_moDetach"};

/// Where a section begins in the image.
inline constexpr Symbol<Status(ModuleHandle, std::uint16_t section, std::uint32_t& offset)>
    moOffset{"_moOffset"};

/// Fills `destination` from `offset` within a section; fails when the section ends first.
inline constexpr Symbol<Status(ModuleHandle, std::uint16_t section, std::uint32_t offset,
                               std::span<std::uint8_t> destination)>
    moReadS{"_moReadS"};

/// As `_QX_install`; `mode` and `flags` are 0.
inline constexpr Symbol<Status(void* image, std::uint8_t mode, std::uint32_t flags,
                               ModuleHandle& handle)>
    QX_installEx{"_QX_installEx"};

/// Loads a second copy of a library, with variables of its own. Its init entry does not run.
inline constexpr Symbol<Status(const char* library, const char* name_of_copy)> CopyQxmModuleByName{
    "_CopyQxmModuleByName"};

}  // namespace symbols
}  // namespace kvx10::platform
