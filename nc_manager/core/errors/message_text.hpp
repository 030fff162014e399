/// Turns an error record into lines of text in the caller's buffer.
#pragma once

#include <kvx10/error_catalogue.hpp>
#include <kvx10/error_record.hpp>
#include <kvx10/nc_services.hpp>

namespace kvx10::nc {

struct ErrorTextChain;
struct NcList;

/// Fills the request's buffer, then its line count or its status.
void message_text(const ErrorTextChain& sets, MessageBlock& request);

/// The same for a request that has been checked, and whose buffer has been cleared.
void write_message(const ErrorTextChain& sets, const ErrorDescription& error,
                   const ErrorRecord& record, TextRequest& request);

/// Idle message 4. With a `copy`, that is translated and `request` gets only the result.
void message_text(NcList& list, MessageBlock& request, MessageBlock* copy = nullptr);

/// Action 1/271 once it is accepted: clears the result, checks the buffer and posts the request to
/// the idle task. With a `copy`, the caller may change its request as soon as this returns.
void post_text_request(NcList& list, MessageBlock& request, MessageBlock* copy);

/// The entry for other modules.
void message_text_export(kvx10::NcList* list, MessageBlock* request, TextMode mode);

}  // namespace kvx10::nc
