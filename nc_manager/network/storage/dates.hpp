/// The controller's date and time, as stored modules and the names of recordings carry it.
#pragma once

#include <string>
#include <string_view>

#include <kvx10/date_time.hpp>

namespace kvx10::nc {

[[nodiscard]] NcDateTime nc_get_date_time();
[[nodiscard]] DateTimeT5 nc_get_date_time_t5();

/// Day, hour, minute and second of now, then `suffix`: the name of a module that was given none.
[[nodiscard]] std::string nc_QxModDefaultNameDateTimeKey(std::string_view suffix);

/// What a dated file gets behind its name, such as "_20240301_08150042".
[[nodiscard]] std::string nc_file_date_time_string(const NcDateTime& time);

}  // namespace kvx10::nc
