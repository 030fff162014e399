/// The idle task, which does everything that may take long, one message after the other.
#pragma once

namespace kvx10::nc {

/// The body of the task. The argument is the `NcList`.
[[noreturn]] void nc_man(void* list);

}  // namespace kvx10::nc
