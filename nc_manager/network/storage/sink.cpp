#include "network/storage/sink.hpp"

#include <utility>

#include <kvx10/platform/memory.hpp>

#include "core/config/module_search.hpp"
#include "core/platform/binding.hpp"

namespace kvx10::nc {
namespace {

namespace status = platform::status;
using Opened = Result<std::unique_ptr<Sink>>;

class BufferSink final : public Sink {
 public:
  explicit BufferSink(MutableBytes buffer) : start_{buffer.data()}, writer_{buffer} {}

  Result<> write(Bytes data) override {
    if (!writer_.bytes(data).ok()) return ErrorCode::BlockBufferTooSmall;
    return {};
  }

  Result<Stored> finish(Result<> writing) override {
    if (!writing) return writing.error();
    return Stored{.data = start_};
  }

 private:
  void* start_;
  ByteWriter writer_;
};

class ModuleSink final : public Sink {
 public:
  ModuleSink(const PlatformFunctionSet& functions, InstalledModule module)
      : functions_{functions}, module_{module} {}

  Result<> write(Bytes data) override {
    if (data.empty()) return {};
    const auto length = static_cast<std::uint32_t>(data.size());
    const platform::Status written = functions_.ncda_wr(module_.id, data.data(), length, offset_);
    if (written != status::ok) return error_of(ErrorCode::DataModuleWriteFailed, written);
    offset_ += length;
    return {};
  }

  Result<Stored> finish(Result<> writing) override {
    if (!writing) return writing.error();
    return Stored{module_.id, module_.content.data()};
  }

 private:
  const PlatformFunctionSet& functions_;
  InstalledModule module_;
  std::uint32_t offset_ = 0;
};

/// Gathers small pieces, as a device is slow. Without memory for that it writes each by itself.
class FileSink final : public Sink {
 public:
  FileSink(const FileFunctions& files, platform::FileIdent ident) : files_{files}, ident_{ident} {
    void* memory = nullptr;
    if (platform::SM_malloc(buffer_size, memory) == status::ok) {
      buffer_ = {static_cast<std::uint8_t*>(memory), buffer_size};
    }
  }
  ~FileSink() override {
    if (!buffer_.empty()) platform::SM_free(buffer_.size(), buffer_.data());
  }
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  Result<> write(Bytes data) override { return nc_file_write_buffered(data); }

  Result<Stored> finish(Result<> writing) override {
    if (writing) writing = flush();
    const auto closed = nc_file_close(files_, ident_);
    if (!writing) return writing.error();
    if (!closed) return closed.error();
    return Stored{.ident = ident_};
  }

 private:
  static constexpr std::size_t buffer_size = 20'000;

  Result<> nc_file_write_buffered(Bytes data) {
    if (fill_ + data.size() > buffer_.size()) {
      if (const auto flushed = flush(); !flushed) return flushed;
    }
    if (data.size() > buffer_.size()) return append(data);
    fill_ += copy_bytes(buffer_.subspan(fill_), data);
    return {};
  }

  Result<> flush() { return append(buffer_.first(std::exchange(fill_, 0))); }

  Result<> append(Bytes data) {
    const auto end = static_cast<std::uint32_t>(offset_ + data.size());
    return nc_file_write(files_, ident_, std::exchange(offset_, end), data);
  }

  const FileFunctions& files_;
  platform::FileIdent ident_;
  MutableBytes buffer_;
  std::size_t fill_ = 0;
  std::uint32_t offset_ = 0;
};

Opened open(const PlatformFunctionSet&, MutableBytes buffer, std::size_t length) {
  if (buffer.size() < length) return ErrorCode::BlockBufferTooSmall;
  return {std::make_unique<BufferSink>(buffer)};
}

Opened open(const PlatformFunctionSet& functions, const NewDataModule& module, std::size_t length) {
  const auto created = ncdatmod_create(functions, module, length);
  if (!created) return created.error();
  return {std::make_unique<ModuleSink>(functions, *created)};
}

Opened open(const PlatformFunctionSet& functions, const FileName& file, std::size_t) {
  const auto ident = nc_file_create_new_file(functions.files, file);
  if (!ident) return ident.error();
  return {std::make_unique<FileSink>(functions.files, *ident)};
}

}  // namespace

Opened open_sink(const PlatformFunctionSet& functions, const Destination& destination,
                 std::size_t length) {
  return std::visit([&](const auto& target) { return open(functions, target, length); },
                    destination);
}

Result<Stored> store(const PlatformFunctionSet& functions, const Destination& destination,
                     Bytes first, Bytes second) {
  if (const auto* module = std::get_if<NewDataModule>(&destination)) {
    const auto created = ncdatmod_create(functions, *module, first, second);
    if (!created) return created.error();
    return Stored{created->id, created->content.data()};
  }
  const auto opened = open_sink(functions, destination, first.size() + second.size());
  if (!opened) return opened.error();
  Sink& sink = **opened;
  const auto written = sink.write(first);
  return sink.finish(written ? sink.write(second) : written);
}

Result<> check_replaceable(const PlatformFunctionSet& functions, const NewDataModule& module) {
  const auto existing = get_ncmod_properties_by_name(functions, module.name);
  if (!existing) return {};
  return check_nc_module_type(*existing, module.descriptor.type).error();
}

}  // namespace kvx10::nc
