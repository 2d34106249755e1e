// What the tray's menu items do. Runs on the UI thread and never waits.
#pragma once

#include <string_view>

#include "console/console_window.h"
#include "core/blocking_pool.h"
#include "manager/manager_runner.h"
#include "platform/app_shell.h"

namespace rdk {

void on_tray_menu_choice(std::string_view id, AppShell& shell, ConsoleShows& console, BlockingPool& pool,
                         manager::WorkbenchManager& manager);

}  // namespace rdk
