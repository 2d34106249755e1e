// The platform seam: what the core needs from the operating system.
// `platform()` is this build's backend; tests derive from a backend to pin a
// fact (say, an old macOS) and pass their instance where the core takes one.
// Facilities owned by one subsystem (the admin runner, the URL opener, the
// windows and the tray) have seam headers of their own beside this one.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/result.h"

namespace rdk {

class Platform {
 public:
  virtual ~Platform() = default;

  // macOS before 13.0, where start at login uses a LaunchAgent file instead of
  // the login-item service. Looked up once per process.
  virtual bool is_old_macos() const = 0;

  virtual Result<std::filesystem::path> executable_path() const = 0;

  // Where the app's shipped resources live (the manager script, the install
  // script, an optional Node.js runtime); not set when it cannot be determined.
  // `resource_dir()` below applies the development override first.
  virtual std::optional<std::filesystem::path> bundled_resource_dir() const = 0;

  // The login-item service: the app's own registration to start at login.
  // Failures carry the service's own description (callers add the context).
  virtual bool login_item_enabled() const = 0;
  virtual Status login_item_register() const = 0;
  virtual Status login_item_unregister() const = 0;
};

// The backend of this build.
const Platform& platform();

// The name the panel knows this build's platform by ("linux", "macos"): it picks the
// texts that name the computer and the places of its desktop.
std::string_view platform_name();

// "ROAMDESK_RESOURCE_DIR" when set and not empty, else the bundled directory.
std::optional<std::filesystem::path> resource_dir(const Platform& p);

// The home directory: HOME, or "/" when HOME is not set.
std::filesystem::path home_dir();

}  // namespace rdk
