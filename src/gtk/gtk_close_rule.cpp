#include "gtk/gtk_close_rule.h"

namespace rdk {

void hide_on_close(GtkWindow* window) {
  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer) -> gboolean {
                     gtk_widget_hide(widget);
                     return TRUE;
                   }),
                   nullptr);
}

GtkWindow* new_app_window(GtkApplication* app, const char* title, int width, int height, int min_width,
                          int min_height) {
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(app));
  gtk_window_set_title(window, title);
  gtk_window_set_default_size(window, width, height);
  GdkGeometry minimum{};
  minimum.min_width = min_width;
  minimum.min_height = min_height;
  gtk_window_set_geometry_hints(window, nullptr, &minimum, GDK_HINT_MIN_SIZE);
  hide_on_close(window);
  return window;
}

}  // namespace rdk
