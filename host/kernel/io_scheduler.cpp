/*
 * Polls subscribed I/O callbacks on a periodic timer and answers the platform's calls for them. A
 * subscription starts inactive; `activate` lets `notify` consider it at each tick, and the first
 * activation also starts the timer. The free functions work on the current runtime, several of
 * them after asking whether a fault is to be injected, and `offer` enters them in the symbol
 * registry.
 */
#include "kernel/io_scheduler.hpp"

#include <algorithm>

#include "runtime/runtime.hpp"

namespace kvx10::host {

using namespace platform;

// Ids count up from 1 and are not reused after an unsubscribe until the counter wraps, so an old
// id finds nothing instead of a newer subscription.
NotificationId IoScheduler::subscribe(const IoCallbacks& callbacks) {
  return notifications_.emplace_back(Notification{NotificationId{++last_id_}, callbacks}).id;
}

Status IoScheduler::activate(NotificationId id) {
  const auto notification = std::ranges::find(notifications_, id, &Notification::id);
  if (notification == notifications_.end()) return status::not_found;
  notification->active = true;
  // Until somebody listens, the tick would only cost time.
  if (!std::exchange(ticking_, true)) {
    const auto notify = [](void* io, Duration /*instant*/) {
      static_cast<IoScheduler*>(io)->notify();
    };
    // `ticking_` is never cleared: after the last unsubscribe the timer runs on with nothing to
    // call, and a later activation adds no second one.
    scheduler_.add_timer(Scheduler::TimerRank::IoScheduler, tick_, notify, this);
  }
  return status::ok;
}

Status IoScheduler::unsubscribe(NotificationId id) {
  const auto removed = std::erase_if(notifications_, [&](const auto& n) { return n.id == id; });
  return removed != 0 ? status::ok : status::not_found;
}

void IoScheduler::notify() const {
  for (const auto& [id, callbacks, active] : notifications_) {
    // A subscriber that is not ready misses this tick; nothing is queued for it.
    if (!active || !callbacks.ready(callbacks.argument)) continue;
    callbacks.start(callbacks.argument);
    callbacks.release_outputs(callbacks.argument);
  }
}

namespace {

std::uint32_t siosGetTimeUsec() { return runtime().scheduler.now_us(); }

std::uint32_t siosGetTickUsec() {
  // The result has no room for a status, so an injected fault shows as a tick of 0.
  return injected_fault(__func__) ? 0 : static_cast<std::uint32_t>(runtime().io.tick().count());
}

/// No task is ever interrupted, so the images need no lock.
void no_lock_needed() {}

/// A tick cannot overrun on virtual time.
bool siosCheckCycleTimeOn() { return false; }

Status siosSubscribeNotification(ImageConsumer* consumer, NotificationMode mode,
                                 const IoCallbacks& callbacks, NotificationId& notification) {
  if (const Status fault = injected_fault(__func__)) return fault;
  // `notify` calls all three without testing them, so an incomplete set has to be refused here.
  const bool complete = callbacks.start && callbacks.ready && callbacks.release_outputs;
  if (!consumer || mode != NotificationMode::EveryTick || !complete)
    return status::invalid_argument;
  notification = runtime().io.subscribe(callbacks);
  return status::ok;
}

Status siosActivateNotification(NotificationId notification) {
  if (const Status fault = injected_fault(__func__)) return fault;
  return runtime().io.activate(notification);
}

Status siosUnsubscribeNotification(NotificationId notification) {
  if (const Status fault = injected_fault(__func__)) return fault;
  return runtime().io.unsubscribe(notification);
}

ImageConsumer* imgConsumerAlloc(const char* /*name*/) {
  // The consumer lives in a deque, where adding more leaves its address valid.
  return injected_fault(__func__) ? nullptr : &runtime().io.add_consumer();
}

void imgConsumerAct(ImageConsumer* consumer) { runtime().io.update(*consumer); }

}  // namespace

void IoScheduler::offer(SymbolRegistry& registry) {
  // Both names share one function, so both give the virtual clock in microseconds.
  registry.add(symbols::siosGetTimeStamp, siosGetTimeUsec);
  registry.add(symbols::siosGetTimeUsec, siosGetTimeUsec);
  registry.add(symbols::siosGetTickUsec, siosGetTickUsec);
  registry.add(symbols::siosTakeDataTypeMutex, no_lock_needed);
  registry.add(symbols::siosReleaseDataTypeMutex, no_lock_needed);
  registry.add(symbols::siosCheckCycleTimeOn, siosCheckCycleTimeOn);
  registry.add(symbols::siosSubscribeNotification, siosSubscribeNotification);
  registry.add(symbols::siosActivateNotification, siosActivateNotification);
  registry.add(symbols::siosUnsubscribeNotification, siosUnsubscribeNotification);
  registry.add(symbols::imgConsumerAlloc, imgConsumerAlloc);
  registry.add(symbols::imgConsumerAct, imgConsumerAct);
}

}  // namespace kvx10::host
