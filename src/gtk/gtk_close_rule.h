// The app's windows and their close rule: a close request hides the window and
// is vetoed, so windows live until the process ends.
#pragma once

#include <gtk/gtk.h>

namespace rdk {

void hide_on_close(GtkWindow* window);

// A window of `app` with its title, default size and minimum size, created
// hidden and following the close rule.
GtkWindow* new_app_window(GtkApplication* app, const char* title, int width, int height, int min_width,
                          int min_height);

}  // namespace rdk
