#include "gtk/gtk_versions.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace rdk {

std::string toolkit_versions() {
  auto dotted = [](unsigned major, unsigned minor, unsigned micro) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
  };
  return "GTK " + dotted(gtk_get_major_version(), gtk_get_minor_version(), gtk_get_micro_version()) +
         ", WebKitGTK " + dotted(webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version());
}

}  // namespace rdk
