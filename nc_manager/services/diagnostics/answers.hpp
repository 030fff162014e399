/// The XML answers of the information actions of the web diagnostics.
#pragma once

#include <cstdint>

#include <kvx10/diagnostics.hpp>

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct DiagnosticsService;
struct NcList;

/// Actions 2, 3, 4, 10, 11 and 12, and their releases; 32767 for any other number.
Result<> answer_information(NcList& list, DiagnosticsService& service, std::uint32_t ident,
                            DgxAction action, bool release, DgxActionRecord& record);

}  // namespace kvx10::nc
