// The time now in the local time zone, as text, for log lines and file names.
#pragma once

#include <string>

namespace rdk {

// Written by GLib's g_date_time_format with `format` ("%Y%m%d-%H%M%S").
std::string local_time_text(const char* format);

// Written as ISO 8601 with the zone's offset (GLib's g_date_time_format_iso8601).
std::string local_time_iso8601();

}  // namespace rdk
