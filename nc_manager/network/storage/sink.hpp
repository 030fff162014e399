/// Where the results of a service go: into a data module, a file or the caller's buffer.
/// For the idle task.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <variant>

#include <kvx10/bytes.hpp>

#include "core/errors/result.hpp"
#include "network/storage/data_modules.hpp"
#include "network/storage/files.hpp"

namespace kvx10::nc {

using Destination = std::variant<NewDataModule, FileName, MutableBytes>;

/// Where the data have gone.
struct Stored {
  std::uint32_t ident = 0;  ///< Of the data module, or the one that the file had while it was open.
  void* data = nullptr;     ///< Null for a file.
};

/// Takes data piece by piece. What has been written stays when the writing fails.
class Sink {
 public:
  virtual ~Sink() = default;

  virtual Result<> write(Bytes data) = 0;

  /// Must follow, also after a failure, which it is given and passes on before any of its own.
  virtual Result<Stored> finish(Result<> writing) = 0;
};

/// A module or a buffer takes `length` bytes in all; a file takes any number.
Result<std::unique_ptr<Sink>> open_sink(const PlatformFunctionSet& functions,
                                        const Destination& destination, std::size_t length);

/// Stores data that are at hand. A data module appears only when it is complete.
Result<Stored> store(const PlatformFunctionSet& functions, const Destination& destination,
                     Bytes first, Bytes second = {});

/// Refuses to let a data module replace a module that is not of the same NC module type.
Result<> check_replaceable(const PlatformFunctionSet& functions, const NewDataModule& module);

}  // namespace kvx10::nc
