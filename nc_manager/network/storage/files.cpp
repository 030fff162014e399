#include "network/storage/files.hpp"

#include <string>

#include "core/platform/binding.hpp"
#include "core/platform/clock.hpp"
#include "network/storage/dates.hpp"

namespace kvx10::nc {
namespace {

using namespace platform;

/// Calls a file function block until it is through, and returns it with its outputs.
template <class Block>
Result<Block> run(void (*function)(Block&), Block block, ErrorCode failure) {
  for (function(block); block.status == status::busy; function(block)) nc_wait_ticks(0);
  if (block.status != status::ok) return error_of(failure, block.status);
  return block;
}

/// The names as the platform takes them.
struct Path {
  std::string device;
  std::string file;
};

Result<Path> path_of(const FileFunctions& files, const FileName& file) {
  if (!files.available) return ErrorCode::FileFunctionsMissing;
  if (file.device.empty()) return ErrorCode::FileDeviceMissing;
  if (file.name.empty()) return ErrorCode::DataObjectNameMissing;
  Path path{std::string{file.device}, std::string{file.name}};
  if (file.add_date) path.file += nc_file_date_time_string(nc_get_date_time());
  path.file += file.extension;
  return path;
}

Result<FileOpen_typ> open(const FileFunctions& files, const Path& path) {
  return run<FileOpen_typ>(files.FileOpen,
                           {.device = path.device.c_str(), .file = path.file.c_str()},
                           ErrorCode::FileOpenFailed);
}

Result<> delete_if_present(const FileFunctions& files, const Path& path) {
  const auto existing = open(files, path);
  if (!existing) return {};
  // A file that stays open cannot be deleted, which is then reported.
  static_cast<void>(nc_file_close(files, existing->ident));
  return run<FileDelete_typ>(files.FileDelete,
                             {.device = path.device.c_str(), .file = path.file.c_str()},
                             ErrorCode::FileDeleteFailed)
      .error();
}

Result<ModuleMemory> read_contents(const FileFunctions& files, const FileOpen_typ& file) {
  auto memory = ModuleMemory::allocate(file.length);
  if (!memory || file.length == 0) return memory;
  const auto read = run<FileRead_typ>(
      files.FileRead,
      {.ident = file.ident, .destination = memory->bytes().data(), .length = file.length},
      ErrorCode::FileReadFailed);
  if (!read) return read.error();
  return memory;
}

}  // namespace

Result<FileIdent> nc_file_create_new_file(const FileFunctions& files, const FileName& file) {
  const auto path = path_of(files, file);
  if (!path) return path.error();
  if (const auto deleted = delete_if_present(files, *path); !deleted) return deleted.error();
  const auto created = run<FileCreate_typ>(
      files.FileCreate, {.device = path->device.c_str(), .file = path->file.c_str()},
      ErrorCode::FileCreateFailed);
  if (!created) return created.error();
  return created->ident;
}

Result<> nc_file_write(const FileFunctions& files, FileIdent ident, std::uint32_t offset,
                       Bytes data) {
  if (data.empty()) return {};
  const FileWrite_typ block{.ident = ident,
                            .offset = offset,
                            .source = data.data(),
                            .length = static_cast<std::uint32_t>(data.size())};
  return run<FileWrite_typ>(files.FileWrite, block, ErrorCode::FileWriteFailed).error();
}

Result<> nc_file_close(const FileFunctions& files, FileIdent ident) {
  return run<FileClose_typ>(files.FileClose, {.ident = ident}, ErrorCode::FileCloseFailed).error();
}

Result<ModuleMemory> read_whole_file(const FileFunctions& files, const FileName& file) {
  const auto path = path_of(files, file);
  if (!path) return path.error();
  const auto opened = open(files, *path);
  if (!opened) return opened.error();
  auto contents = read_contents(files, *opened);
  const auto closed = nc_file_close(files, opened->ident);
  if (contents && !closed) return closed.error();
  return contents;
}

}  // namespace kvx10::nc
