// The whole program: builds the GTK application "io.roamdesk.app.v2" and runs
// its main loop. A second launch hands over to the running instance, which
// brings its main window forward, and ends.
#pragma once

#include "gtk/gtk_shell.h"

namespace rdk {

// Returns only when the process ends (Ctrl+Q or the tray's 退出: status 0).
int run(int argc, char** argv, ShellWiring wiring);

}  // namespace rdk
