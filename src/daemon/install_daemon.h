// `install_daemon`: runs the bundled "install-daemon.sh" as root with the
// resource directory as its only argument, and maps the outcome to the reply
// {"ok": true} or one text for the user. No deadline: the password dialog may
// stay open as long as the user likes.
#pragma once

#include "core/json.h"
#include "core/result.h"
#include "platform/platform.h"

namespace rdk {

Result<Json> install_daemon(const Platform& p);

}  // namespace rdk
