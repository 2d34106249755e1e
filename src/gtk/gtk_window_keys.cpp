#include "gtk/gtk_window_keys.h"

namespace rdk {

namespace {

// Window actions ("win.*") fire only in a window that has them: a key bound to
// another window's action goes on to the focused widget, the page.
struct KeyBinding {
  const char* action;
  const char* keys;
};
constexpr KeyBinding kBindings[] = {
    {"win.hide-main", "<Primary>w"},
    {"win.quit-main", "<Primary>q"},
    {"win.hide-workbench", "<Primary><Shift>w"},
    {"win.quit-workbench", "<Primary><Shift>q"},
};

void hide(GSimpleAction*, GVariant*, gpointer window) { gtk_widget_hide(GTK_WIDGET(window)); }

void quit(GSimpleAction*, GVariant*, gpointer window) {
  if (GtkApplication* app = gtk_window_get_application(GTK_WINDOW(window))) g_application_quit(G_APPLICATION(app));
}

}  // namespace

void set_window_key_accels(GtkApplication* app) {
  for (const KeyBinding& binding : kBindings) {
    const char* keys[] = {binding.keys, nullptr};
    gtk_application_set_accels_for_action(app, binding.action, keys);
  }
}

void add_window_keys(GtkWindow* window, WindowKeys keys) {
  const bool main = keys == WindowKeys::main;
  const GActionEntry actions[] = {
      {main ? "hide-main" : "hide-workbench", hide, nullptr, nullptr, nullptr, {}},
      {main ? "quit-main" : "quit-workbench", quit, nullptr, nullptr, nullptr, {}},
  };
  g_action_map_add_action_entries(G_ACTION_MAP(window), actions, G_N_ELEMENTS(actions), window);
}

}  // namespace rdk
