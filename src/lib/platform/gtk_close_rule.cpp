#include "gtk_close_rule.h"

namespace rdk {

void hide_on_close(GtkWindow* window) {
  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer) -> gboolean {
                     gtk_widget_hide(widget);
                     return TRUE;
                   }),
                   nullptr);
}

}  // namespace rdk
