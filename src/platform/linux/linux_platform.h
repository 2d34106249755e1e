// The Linux desktop backend of the platform seam.
#pragma once

#include "platform/platform.h"

namespace rdk {

class LinuxPlatform : public Platform {
 public:
  bool is_old_macos() const override { return false; }
  Result<std::filesystem::path> executable_path() const override;
  std::optional<std::filesystem::path> bundled_resource_dir() const override;

  // An XDG autostart entry, io.roamdesk.app.v2.desktop under $XDG_CONFIG_HOME/autostart
  // (or ~/.config/autostart), whose Exec line starts this program with "--autostart".
  // Enabled means the entry starts this program so and is neither Hidden nor
  // switched off (X-GNOME-Autostart-enabled=false).
  bool login_item_enabled() const override;
  Status login_item_register() const override;
  Status login_item_unregister() const override;

  static std::filesystem::path autostart_entry_path();
};

}  // namespace rdk
