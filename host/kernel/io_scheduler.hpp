// The I/O scheduler: its tick, and the tasks that follow it to reach the I/O images directly.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include <kvx10/platform/io_scheduler.hpp>

#include "kernel/scheduler.hpp"

namespace kvx10::host {

class SymbolRegistry;

class IoScheduler {
 public:
  IoScheduler(Duration tick, Scheduler& scheduler) : tick_{tick}, scheduler_{scheduler} {}

  [[nodiscard]] Duration tick() const { return tick_; }

  /// Registers an input image, which must stay in place. Images are numbered in this order.
  void add_input_image(const std::uint8_t* image) { images_.push_back(image); }

  platform::ImageConsumer& add_consumer() { return consumers_.emplace_back(); }

  /// An image changes only between tasks, so a consumer can look at the images themselves.
  void update(platform::ImageConsumer& consumer) const { consumer.images = images_; }

  platform::NotificationId subscribe(const platform::IoCallbacks& callbacks);
  platform::Status activate(platform::NotificationId id);
  platform::Status unsubscribe(platform::NotificationId id);

  static void offer(SymbolRegistry& registry);

 private:
  struct Notification {
    platform::NotificationId id;
    platform::IoCallbacks callbacks;
    bool active = false;
  };

  void notify() const;

  Duration tick_;
  Scheduler& scheduler_;
  bool ticking_ = false;
  std::vector<const std::uint8_t*> images_;
  std::deque<platform::ImageConsumer> consumers_;
  std::vector<Notification> notifications_;
  std::uint32_t last_id_ = 0;
};

}  // namespace kvx10::host
