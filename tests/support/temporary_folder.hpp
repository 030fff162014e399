// A folder that serves a test as a file device, and is removed with everything in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace kvx10::test {

class TemporaryFolder {
 public:
  TemporaryFolder() : path_{(std::filesystem::temp_directory_path() / "kvx10-XXXXXX").string()} {
    // `mkdtemp` replaces the X's in place, so from here on `path_` names the folder that was
    // really made.
    if (mkdtemp(path_.data()) == nullptr) throw std::runtime_error{"cannot make " + path_};
  }
  // A copy would remove the same folder in its destructor while the other object still uses it.
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() { std::filesystem::remove_all(path_); }

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string path_of(const std::string& file) const { return path_ + '/' + file; }
  [[nodiscard]] bool has(const std::string& file) const {
    return std::filesystem::exists(path_of(file));
  }

  // A missing file reads as an empty string; `has` tells the two apart. Binary mode keeps every
  // byte as stored.
  [[nodiscard]] std::string read(const std::string& file) const {
    std::ostringstream content;
    content << std::ifstream{path_of(file), std::ios::binary}.rdbuf();
    return content.str();
  }

  // Replaces the content of an existing file rather than appending to it.
  void write(const std::string& file, std::string_view content) const {
    std::ofstream{path_of(file), std::ios::binary} << content;
  }

 private:
  std::string path_;
};

}  // namespace kvx10::test
