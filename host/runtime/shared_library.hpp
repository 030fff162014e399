// A shared library, loaded for as long as this object lives.
#pragma once

#include <string>

#include <kvx10/bytes.hpp>

namespace kvx10::host {

class SharedLibrary {
 public:
  enum class Instance : std::uint8_t {
    Shared,  ///< The one that the process may already have, because it was linked with it.
    Copy,    ///< A further one, with variables of its own.
  };

  /// Loads "lib<name>.so" from the folder of the host library. Throws `std::runtime_error`.
  SharedLibrary(const std::string& name, Instance instance);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  /// An exported function, or null.
  template <class Function>
  [[nodiscard]] Function* find(const char* name) const {
    return reinterpret_cast<Function*>(address_of(name));
  }

  /// All the addresses that the library is loaded to.
  [[nodiscard]] Bytes code() const;

 private:
  [[nodiscard]] void* address_of(const char* name) const;

  int copy_ = -1;  ///< The file in memory that a copy is loaded from.
  void* handle_ = nullptr;
};

}  // namespace kvx10::host
