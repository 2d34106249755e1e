#include "gtk/gtk_window_visibility.h"

#include <utility>

namespace rdk {

GtkWindowVisibility::GtkWindowVisibility(GtkWindow* window, std::function<void()> on_hidden)
    : window_(window), on_hidden_(std::move(on_hidden)) {
  GtkWidget* widget = GTK_WIDGET(window_);
  g_signal_connect_swapped(widget, "show", G_CALLBACK(+[](GtkWindowVisibility* self) { self->update(); }), this);
  g_signal_connect_swapped(widget, "hide", G_CALLBACK(+[](GtkWindowVisibility* self) {
                             self->update();
                             self->on_hidden_();
                           }),
                           this);
  g_signal_connect_swapped(widget, "window-state-event", G_CALLBACK(+[](GtkWindowVisibility* self) -> gboolean {
                             self->update();
                             return FALSE;
                           }),
                           this);
}

std::optional<std::chrono::steady_clock::time_point> GtkWindowVisibility::shown_since() const {
  const Ticks since = shown_since_;
  if (since == kNotShown) return std::nullopt;
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(since));
}

// Shown and not minimised.
void GtkWindowVisibility::update() {
  GtkWidget* widget = GTK_WIDGET(window_);
  GdkWindow* surface = gtk_widget_get_window(widget);
  const bool minimised = surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_ICONIFIED);
  if (!gtk_widget_get_visible(widget) || minimised) {
    shown_since_ = kNotShown;
  } else if (shown_since_ == kNotShown) {
    shown_since_ = std::chrono::steady_clock::now().time_since_epoch().count();
  }
}

}  // namespace rdk
