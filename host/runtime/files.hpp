// File devices, which are folders of this machine, and the files that are open on them.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <kvx10/platform/files.hpp>

namespace kvx10::host {

class SymbolRegistry;

class FileDevices {
 public:
  explicit FileDevices(const std::map<std::string, std::string>& folders) : folders_{folders} {}

  /// The path of a file. Refuses a name that would lead out of its device, by a link too.
  platform::Status locate(const char* device, const char* file, std::string& path) const;

  /// `mode` is that of `std::fopen`.
  platform::Status open(const char* device, const char* file, const char* mode,
                        platform::FileIdent& ident);
  platform::Status close(platform::FileIdent ident);

  /// Null unless the file is open.
  [[nodiscard]] std::FILE* stream(platform::FileIdent ident) const;

  static void offer(SymbolRegistry& registry);

 private:
  struct Close {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
  };

  const std::map<std::string, std::string>& folders_;
  std::map<platform::FileIdent, std::unique_ptr<std::FILE, Close>> open_;
  platform::FileIdent last_ident_ = 0;
};

}  // namespace kvx10::host
