/// The single entries of a caller's parameter list, in whichever format it has.
#pragma once

#include <cstddef>
#include <optional>

#include <kvx10/error_record.hpp>
#include <kvx10/par_list.hpp>

#include "core/records/lists.hpp"

namespace kvx10::nc {

struct EntryToWrite {
  ParId par_id{};
  ParValue value{};
};

/// What entry `index` wants written. Nothing, with `error` filled in, when it cannot be sent.
[[nodiscard]] std::optional<EntryToWrite> entry_to_write(const ListTransfer& transfer,
                                                         std::size_t index, ErrorRecord& error);

/// The drive has confirmed the entry: brings the sender's shadow up to date, if it has one.
void copy_to_shadow(const ListTransfer& transfer, std::size_t index);

/// The ParID that entry `index` wants read. Nothing, with `error` filled in, when it cannot be.
[[nodiscard]] std::optional<ParId> entry_to_read(const ListTransfer& transfer, std::size_t index,
                                                 ErrorRecord& error);

/// Puts the drive's answer where the entry wants it. False with `error` filled in.
[[nodiscard]] bool store_answer(const ListTransfer& transfer, std::size_t index,
                                const ParValue& answer, ErrorRecord& error);

}  // namespace kvx10::nc
