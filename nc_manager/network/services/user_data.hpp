/// What the two kinds of transfer request, `DatBlockUser` and `DataBlockService`, say about their
/// data, and how they learn of success.
#pragma once

#include <cstddef>

#include <kvx10/axis.hpp>
#include <kvx10/par_list.hpp>

#include "core/errors/result.hpp"
#include "network/storage/sink.hpp"
#include "network/storage/source.hpp"

namespace kvx10::nc {

struct NcList;

/// The caller's own memory.
Result<MutableBytes> user_memory_of(const DatBlockUser& request);

/// The data module that the request names, or without a name the caller's memory.
Result<LoadedData> load_user_data(const NcList& list, const DatBlockUser& request,
                                  NcModuleType type);

/// The texts are slices of `request`.
[[nodiscard]] FileName stored_name_of(const DataBlockService& request);

void report_done(DataBlockService& service, const Stored& where, std::size_t length);

}  // namespace kvx10::nc
