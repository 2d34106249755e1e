// The keys that hide a window and quit the app, per window. The main window
// answers Ctrl+W and Ctrl+Q. The console window hosts terminals, where Ctrl+W
// deletes a word: it answers Ctrl+Shift+W and Ctrl+Shift+Q, as Linux terminals
// do, and its page receives the plain keys.
#pragma once

#include <gtk/gtk.h>

namespace rdk {

enum class WindowKeys { main, console };

// Binds the keys to the windows' actions; once, at start-up.
void set_window_key_accels(GtkApplication* app);

// Gives an application window the actions its keys trigger.
void add_window_keys(GtkWindow* window, WindowKeys keys);

}  // namespace rdk
