// The I/O scheduler: the system tick, and a task's direct access to the I/O images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <kvx10/platform/symbols.hpp>

namespace kvx10::platform {

/// One reader's view of the input images. `_imgConsumerAct` brings it up to date.
struct ImageConsumer {
  /// The base address of each input image, by `PlNodeInfo::image_index`.
  std::span<const std::uint8_t* const> images;
};

enum class NotificationId : std::uint32_t { None = 0 };

enum class NotificationMode : std::uint8_t { EveryTick = 2 };

/// What the scheduler calls in a tick, each with `argument`. None of them may wait.
struct IoCallbacks {
  bool (*start)(void* argument) = nullptr;            ///< new inputs are there
  bool (*ready)(void* argument) = nullptr;            ///< asked first; false skips this tick
  bool (*release_outputs)(void* argument) = nullptr;  ///< the output images may be written
  void* argument = nullptr;
};

namespace symbols {

/// The present time in µs, for time stamps.
inline constexpr Symbol<std::uint32_t()> siosGetTimeStamp{"_siosGetTimeStamp"};

/// The system time in µs.
inline constexpr Symbol<std::uint32_t()> siosGetTimeUsec{"_siosGetTimeUsec"};

/// The length of the scheduler's tick in µs.
inline constexpr Symbol<std::uint32_t()> siosGetTickUsec{"_siosGetTickUsec"};

/// Held while an output image is written.
inline constexpr Symbol<void()> siosTakeDataTypeMutex{"_siosTakeDataTypeMutex"};
inline constexpr Symbol<void()> siosReleaseDataTypeMutex{"_siosReleaseDataTypeMutex"};

/// Whether the scheduler treats an overrun tick as a fault.
inline constexpr Symbol<bool()> siosCheckCycleTimeOn{"_siosCheckCycleTimeOn"};

/// A subscription stays silent until it is activated.
inline constexpr Symbol<Status(ImageConsumer* consumer, NotificationMode mode,
                               const IoCallbacks& callbacks, NotificationId& notification)>
    siosSubscribeNotification{"_siosSubscribeNotification"};
inline constexpr Symbol<Status(NotificationId notification)> siosActivateNotification{
    "_siosActivateNotification"};
inline constexpr Symbol<Status(NotificationId notification)> siosUnsubscribeNotification{
    "_siosUnsubscribeNotification"};

/// Null on failure. The consumer lives until power-off.
inline constexpr Symbol<ImageConsumer*(const char* name)> imgConsumerAlloc{"_imgConsumerAlloc"};
inline constexpr Symbol<void(ImageConsumer* consumer)> imgConsumerAct{"_imgConsumerAct"};

}  // namespace symbols
}  // namespace kvx10::platform
