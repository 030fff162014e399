/// The state machine that has the idle task bring the network up, and then serves every drive.
///
///     AwaitingRequest -> FirstInit ------------------> InitPosted -> InitRunning
///                                                          ^              |
///     Running -> PreparingRepeat -> RepeatFor...Drives ----+              v
///        ^---------------------------------- VerifyingObjects <- ReportingErrors
#pragma once

namespace kvx10::nc {

struct NcList;

void run_global_state(NcList& list);

}  // namespace kvx10::nc
