#include "network/storage/dates.hpp"

#include <kvx10/platform/calendar.hpp>

#include "core/platform/log.hpp"

namespace kvx10::nc {

NcDateTime nc_get_date_time() {
  platform::DTStructure now;
  platform::RtkGetRealTimeClock(now);
  const auto hundredths = static_cast<std::uint8_t>(now.millisecond / 10);
  return {now.year, now.month, now.day, now.hour, now.minute, now.second, hundredths};
}

DateTimeT5 nc_get_date_time_t5() { return DateTimeT5::pack(nc_get_date_time()); }

std::string nc_QxModDefaultNameDateTimeKey(std::string_view suffix) {
  const NcDateTime now = nc_get_date_time();
  const auto key = formatted("%02u%02u%02u%02u", now.day, now.hour, now.minute, now.second);
  return std::string{key.c_str()}.append(suffix);
}

std::string nc_file_date_time_string(const NcDateTime& time) {
  return formatted("_%u%02u%02u_%02u%02u%02u%02u", time.year, time.month, time.day, time.hour,
                   time.minute, time.second, time.hundredths)
      .c_str();
}

}  // namespace kvx10::nc
