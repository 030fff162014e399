#include "core/idle/messages.hpp"

#include <type_traits>

#include "core/records/records.hpp"

namespace kvx10::nc {

platform::Status post(const NcList& list, const NcMessage& message) {
  static_assert(std::is_trivially_copyable_v<NcMessage>, "the FIFO carries its bytes");
  return platform::RtkWriteFifo(list.idle_fifo, &message, sizeof message);
}

}  // namespace kvx10::nc
