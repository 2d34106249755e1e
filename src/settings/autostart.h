// Start at login: makes the system's registration agree with the "autostart"
// switch. New systems use the platform's login-item service; macOS before 13
// gets a per-user LaunchAgent file. Earlier versions' LaunchAgent is always removed first.
#pragma once

#include "core/result.h"
#include "platform/platform.h"

namespace rdk {

Status sync_autostart(const Platform& p);

}  // namespace rdk
