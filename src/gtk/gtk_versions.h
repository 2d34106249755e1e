// The versions of the toolkit libraries the app runs on, for the log and the
// diagnostics bundle. Needs no display.
#pragma once

#include <string>

namespace rdk {

// "GTK 3.24.38, WebKitGTK 2.50.6"
std::string toolkit_versions();

}  // namespace rdk
