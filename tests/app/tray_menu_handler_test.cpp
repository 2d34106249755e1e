#include "app/tray_menu_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fake_shell.h"

namespace rdk {
namespace {

using testing::ElementsAre;

TEST(TrayMenuChoice, BringsThePanelForwardBeforeTellingIt) {
  BlockingPool pool;
  test::FakeShell shell;
  ConsoleShows console(shell.console_window, pool);
  manager::WorkbenchManager manager{platform()};
  for (const char* id : {"connect", "disconnect", "open", "status", "quit"}) {
    on_tray_menu_choice(id, shell, console, pool, manager);
  }
  EXPECT_THAT(shell.recorded(), ElementsAre("show_main_window", R"(emit tray-action "connect")", "show_main_window",
                                            R"(emit tray-action "disconnect")", "show_main_window", "quit"));
}

}  // namespace
}  // namespace rdk
