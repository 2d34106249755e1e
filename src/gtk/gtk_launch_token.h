// The launch's token goes with the window a launch brings forward: a compositor grants a
// window with the token of its launch the focus it refuses to a window that just asks
// (xdg-activation on Wayland, startup notification on X11). X11 launchers hand the token
// over as DESKTOP_STARTUP_ID, which GTK 3 forwards by itself; Wayland launchers hand it
// over as XDG_ACTIVATION_TOKEN, which GTK 3 does not know.
#pragma once

#include <gtk/gtk.h>

namespace rdk {

// A GtkApplication that also carries XDG_ACTIVATION_TOKEN: a second launch sends it to
// the running app with its activation ("activation-token", as GLib 2.76 and later send
// it), where it serves as the startup id of the window that comes forward. The variable
// is not passed on to children.
GtkApplication* new_application(const char* id);

// For the first launch: its token serves the main window's first showing.
void use_launch_token_of_first_launch();

}  // namespace rdk
