#include <chrono>

#include <kvx10/platform/calendar.hpp>

#include "runtime/runtime.hpp"

namespace kvx10::host {
namespace {

using namespace platform;
using namespace std::chrono;

sys_time<Duration> moment_of(const DTStructure& t) {
  const sys_days date = year{t.year} / t.month / t.day;
  return date + hours{t.hour} + minutes{t.minute} + seconds{t.second} + milliseconds{t.millisecond};
}

DTStructure structure_of(sys_time<Duration> moment) {
  const auto midnight = floor<days>(moment);
  const year_month_day date{midnight};
  const hh_mm_ss time{floor<milliseconds>(moment - midnight)};
  return {.year = static_cast<std::uint16_t>(int{date.year()}),
          .month = static_cast<std::uint8_t>(unsigned{date.month()}),
          .day = static_cast<std::uint8_t>(unsigned{date.day()}),
          .hour = static_cast<std::uint8_t>(time.hours().count()),
          .minute = static_cast<std::uint8_t>(time.minutes().count()),
          .second = static_cast<std::uint8_t>(time.seconds().count()),
          .millisecond = static_cast<std::uint16_t>(time.subseconds().count())};
}

sys_time<Duration> present() {
  return moment_of(runtime().cabinet.machine.platform.date_at_power_on) + runtime().scheduler.now();
}

Status siosClockGetTime(ClockTime& now) {
  if (const Status fault = injected_fault(__func__)) return fault;
  const Duration since_1970 = present().time_since_epoch();
  now = {static_cast<std::uint32_t>(floor<seconds>(since_1970).count()),
         static_cast<std::uint32_t>(nanoseconds{since_1970 % seconds{1}}.count())};
  return status::ok;
}

void DT_TO_DTStructure(std::uint32_t since_1970, DTStructure& moment) {
  moment = structure_of(sys_seconds{seconds{since_1970}});
}

std::uint32_t DTStructure_TO_DT(const DTStructure& moment) {
  return static_cast<std::uint32_t>(floor<seconds>(moment_of(moment).time_since_epoch()).count());
}

}  // namespace

void offer_calendar(SymbolRegistry& registry) {
  registry.add(symbols::siosClockGetTime, siosClockGetTime);
  registry.add(symbols::DT_TO_DTStructure, DT_TO_DTStructure);
  registry.add(symbols::DTStructure_TO_DT, DTStructure_TO_DT);
}

}  // namespace kvx10::host

namespace kvx10::platform {

Status RtkGetRealTimeClock(DTStructure& now) {
  if (const Status fault = host::injected_fault(__func__)) return fault;
  now = host::structure_of(host::present());
  return status::ok;
}

}  // namespace kvx10::platform
