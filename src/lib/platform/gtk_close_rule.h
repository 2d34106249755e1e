// The close rule of every app window: a close request hides the window and is
// vetoed, so windows live until the process ends.
#pragma once

#include <gtk/gtk.h>

namespace rdk {

void hide_on_close(GtkWindow* window);

}  // namespace rdk
