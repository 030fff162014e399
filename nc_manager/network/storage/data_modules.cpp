#include "network/storage/data_modules.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include <kvx10/arithmetic.hpp>

#include "core/platform/binding.hpp"
#include "network/storage/dates.hpp"

namespace kvx10::nc {
namespace {

namespace status = platform::status;

/// Keeps the lengths in the header, with the check words added, within 32 bits.
constexpr std::size_t max_content_length = std::numeric_limits<std::int32_t>::max();

ErrorRecord no_module_memory(std::size_t size) {
  return error_of(ErrorCode::ModuleOutOfMemory,
                  saturate<std::uint32_t>(static_cast<std::int64_t>(size)));
}

Result<platform::DataObjectId> install(const PlatformFunctionSet& functions, void* image) {
  if (functions.uses_old_modules) {
    std::uint16_t index = 0;
    const platform::Status installed = functions.old_modules.QX_install(image, 0, index);
    if (installed != status::ok) return error_of(ErrorCode::ModuleInstallFailed, installed);
    return index + 1U;
  }
  platform::ModuleHandle handle{};
  const platform::Status installed = functions.new_modules.QX_installEx(image, 0, 0, handle);
  if (installed != status::ok) return error_of(ErrorCode::ModuleInstallFailed, installed);
  return functions.new_modules.moHandleToDataObjId(handle);
}

Result<InstalledModule> create(const PlatformFunctionSet& functions, const NewDataModule& module,
                               std::size_t length, Bytes text, Bytes data) {
  const auto name = pack_module_name(module.name);
  if (!name) return name.error();
  if (length > max_content_length) return no_module_memory(length);
  const auto header =
      DataModuleHeader::of(*name, module.descriptor, module.version, nc_get_date_time_t5(),
                           static_cast<std::uint32_t>(length));
  auto image = ModuleMemory::allocate(header.module.length, module.memory);
  if (!image) return image.error();

  ByteWriter{image->bytes()}.bytes(bytes_of(header)).bytes(text).bytes(data);
  const MutableBytes content = image->bytes().subspan(sizeof header, length);
  const auto id = qxmod_checksum_and_install(functions, std::move(*image));
  if (!id) return id.error();
  return InstalledModule{*id, content};
}

}  // namespace

Result<ModuleMemory> ModuleMemory::allocate(std::size_t size, platform::MemoryKind kind) {
  ModuleMemory block;
  if (size == 0) return block;
  void* memory = nullptr;
  if (platform::QxmAllocModuleMemory(size, kind, memory) != status::ok) {
    return no_module_memory(size);
  }
  block.memory_.reset(static_cast<std::uint8_t*>(memory));
  block.size_ = size;
  return block;
}

Result<InstalledModule> ncdatmod_create(const PlatformFunctionSet& functions,
                                        const NewDataModule& module, Bytes text, Bytes data) {
  return create(functions, module, text.size() + data.size(), text, data);
}

Result<InstalledModule> ncdatmod_create(const PlatformFunctionSet& functions,
                                        const NewDataModule& module, std::size_t length) {
  return create(functions, module, length, {}, {});
}

Result<platform::PackedModuleName> pack_module_name(std::string_view name) {
  platform::PackedModuleName packed{};
  const platform::Status converted = platform::conv_asc2qxstr(std::string{name}.c_str(), packed);
  if (converted != status::ok) return error_of(ErrorCode::ModuleNameInvalid, converted);
  return packed;
}

Result<platform::DataObjectId> qxmod_checksum_and_install(const PlatformFunctionSet& functions,
                                                          ModuleMemory image) {
  // The platform asks for two passes, as the first may itself change guarded bytes.
  platform::MO_chk_checksum(image.bytes(), platform::ChecksumMode::Complete);
  platform::MO_chk_checksum(image.bytes(), platform::ChecksumMode::Complete);
  const platform::Status flushed = platform::QxmFlushModuleMemory(image.bytes().data());
  if (flushed != status::ok) return error_of(ErrorCode::ModuleFlushFailed, flushed);

  const auto id = install(functions, image.bytes().data());
  if (id) image.release();
  return id;
}

}  // namespace kvx10::nc
