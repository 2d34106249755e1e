#include "core/local_time.h"

#include <glib.h>

#include "core/g_ptr.h"

namespace rdk {

namespace {

template <class Write>
std::string now_written(Write write) {
  g_ptr<GDateTime, g_date_time_unref> now{g_date_time_new_now_local()};
  g_ptr<gchar, g_free> text{write(now.get())};
  return text ? text.get() : "";
}

}  // namespace

std::string local_time_text(const char* format) {
  return now_written([format](GDateTime* now) { return g_date_time_format(now, format); });
}

std::string local_time_iso8601() { return now_written(g_date_time_format_iso8601); }

}  // namespace rdk
