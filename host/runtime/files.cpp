#include "runtime/files.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>

#include <kvx10/platform/hardware_tree.hpp>

#include "runtime/runtime.hpp"

namespace kvx10::host {

using namespace platform;
namespace fs = std::filesystem;

namespace {

Status status_of(std::error_code error) {
  if (!error) return status::ok;
  if (error == std::errc::no_such_file_or_directory) return status::not_found;
  return error == std::errc::file_exists ? status::already_exists : status::device_error;
}

bool lies_below(const fs::path& path, const fs::path& folder) {
  const auto [rest_of_folder, rest_of_path] = std::ranges::mismatch(folder, path);
  return rest_of_folder == folder.end() && rest_of_path != path.end();
}

}  // namespace

Status FileDevices::locate(const char* device, const char* file, std::string& path) const {
  if (device == nullptr || file == nullptr) return status::invalid_name;
  const auto folder = folders_.find(device);
  if (folder == folders_.end()) return status::not_found;
  std::error_code error;
  const fs::path root = fs::canonical(folder->second, error);
  if (error) return status::device_error;

  std::string name = file;
  std::ranges::replace(name, '\\', '/');
  const fs::path resolved = fs::weakly_canonical(root / name, error);
  // A link that remains after resolving points to nothing yet, and could point anywhere.
  if (error || !lies_below(resolved, root) || fs::is_symlink(resolved, error) ||
      fs::is_directory(resolved, error)) {
    return status::invalid_name;
  }
  path = resolved;
  return status::ok;
}

Status FileDevices::open(const char* device, const char* file, const char* mode, FileIdent& ident) {
  ident = 0;
  std::string path;
  if (const Status refusal = locate(device, file, path)) return refusal;
  std::FILE* opened = std::fopen(path.c_str(), mode);
  if (opened == nullptr) return status_of({errno, std::generic_category()});
  ident = ++last_ident_;
  open_[ident].reset(opened);
  return status::ok;
}

Status FileDevices::close(FileIdent ident) {
  auto entry = open_.extract(ident);
  if (!entry) return status::not_found;
  return std::fclose(entry.mapped().release()) == 0 ? status::ok : status::device_error;
}

std::FILE* FileDevices::stream(FileIdent ident) const {
  const auto entry = open_.find(ident);
  return entry != open_.end() ? entry->second.get() : nullptr;
}

namespace {

FileDevices& files() { return runtime().files; }

/// What all file function blocks have in common. They finish within one call here.
template <class Block, class Work>
void run_block(const char* name, Block& block, Work work) {
  if (!block.enable) return;
  block.status = injected_fault(name);
  if (block.status == status::ok) block.status = work();
}

template <class Transfer>
Status transfer_at(FileIdent ident, std::uint32_t offset, Transfer transfer) {
  std::FILE* stream = files().stream(ident);
  if (stream == nullptr) return status::not_found;
  const bool done = std::fseek(stream, offset, SEEK_SET) == 0 && transfer(stream);
  return done ? status::ok : status::device_error;
}

Status measure(FileIdent ident, std::uint32_t& length) {
  std::FILE* stream = files().stream(ident);
  const long end = std::fseek(stream, 0, SEEK_END) == 0 ? std::ftell(stream) : -1;
  if (end < 0 || end > std::numeric_limits<std::uint32_t>::max()) return status::device_error;
  length = static_cast<std::uint32_t>(end);
  return status::ok;
}

void FileCreate(FileCreate_typ& block) {
  run_block(__func__, block,
            [&] { return files().open(block.device, block.file, "w+bx", block.ident); });
}

void FileOpen(FileOpen_typ& block) {
  run_block(__func__, block, [&] {
    const char* mode = block.mode == FileMode::Read ? "rb" : "r+b";
    if (const Status refusal = files().open(block.device, block.file, mode, block.ident)) {
      return refusal;
    }
    const Status result = measure(block.ident, block.length);
    if (result != status::ok) files().close(std::exchange(block.ident, 0));
    return result;
  });
}

void FileClose(FileClose_typ& block) {
  run_block(__func__, block, [&] { return files().close(block.ident); });
}

void FileRead(FileRead_typ& block) {
  run_block(__func__, block, [&] {
    return transfer_at(block.ident, block.offset, [&](std::FILE* stream) {
      return block.length == 0 || std::fread(block.destination, block.length, 1, stream) == 1;
    });
  });
}

void FileWrite(FileWrite_typ& block) {
  run_block(__func__, block, [&] {
    return transfer_at(block.ident, block.offset, [&](std::FILE* stream) {
      if (block.length == 0) return true;
      return std::fwrite(block.source, block.length, 1, stream) == 1 && std::fflush(stream) == 0;
    });
  });
}

void FileCopy(FileCopy_typ& block) {
  run_block(__func__, block, [&] {
    std::string from;
    std::string to;
    Status refusal = files().locate(block.source_device, block.source_file, from);
    if (!refusal) refusal = files().locate(block.destination_device, block.destination_file, to);
    if (refusal) return refusal;
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    return status_of(error);
  });
}

void FileDelete(FileDelete_typ& block) {
  run_block(__func__, block, [&] {
    std::string path;
    if (const Status refusal = files().locate(block.device, block.file, path)) return refusal;
    std::error_code error;
    return fs::remove(path, error) || error ? status_of(error) : status::not_found;
  });
}

// The hardware tree's dump -----------------------------------------------------------------------

TextFile open_text_file(const char* path, const char* mode) {
  if (injected_fault("fopen") || !path || !mode || std::string_view{mode} != "w") {
    return TextFile::None;
  }
  const std::string whole = path;
  const std::size_t colon = whole.find(":\\");
  if (colon == std::string::npos) return TextFile::None;
  FileIdent ident = 0;
  files().open(whole.substr(0, colon).c_str(), whole.substr(colon + 2).c_str(), mode, ident);
  return TextFile{ident};
}

Status hwtreeShowEx(TextFile file, std::uint32_t /*detail*/, std::uint32_t /*root*/,
                    std::uint32_t /*recursive*/) {
  if (const Status fault = injected_fault(__func__)) return fault;
  std::FILE* stream = files().stream(to_underlying(file));
  if (stream == nullptr) return status::not_found;
  for (const HardwareEntry& entry : runtime().powerlink.hardware_tree()) {
    std::fprintf(stream, "%s position %u: type %u %s\n", entry.station.c_str(), entry.position,
                 entry.type, entry.type_name.c_str());
    for (const auto& [name, value] : entry.properties) {
      std::fprintf(stream, "  %s = %s\n", name.c_str(), value.c_str());
    }
  }
  return files().close(to_underlying(file));
}

}  // namespace

void FileDevices::offer(SymbolRegistry& registry) {
  registry.add(symbols::FileCreate, FileCreate);
  registry.add(symbols::FileOpen, FileOpen);
  registry.add(symbols::FileClose, FileClose);
  registry.add(symbols::FileRead, FileRead);
  registry.add(symbols::FileWrite, FileWrite);
  registry.add(symbols::FileCopy, FileCopy);
  registry.add(symbols::FileDelete, FileDelete);
  registry.add(symbols::fopen, open_text_file);
  registry.add(symbols::hwtreeShowEx, hwtreeShowEx);
}

}  // namespace kvx10::host
