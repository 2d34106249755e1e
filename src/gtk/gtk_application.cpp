#include "gtk/gtk_application.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "build_settings.h"
#include "gtk/gtk_shell.h"

namespace rdk {

namespace {

struct Application {
  LaunchMode mode;
  ShellWiring wiring;
  std::unique_ptr<GtkShell> shell;
  bool first_activation = true;
};

[[noreturn]] void fatal(const std::string& cause) {
  std::fprintf(stderr, "%s：启动失败：%s\n", build::kProductName, cause.c_str());
  std::exit(1);
}

void add_accelerators(GtkApplication* app) {
  const GActionEntry actions[] = {
      {"quit", +[](GSimpleAction*, GVariant*, gpointer app) { g_application_quit(G_APPLICATION(app)); }, nullptr,
       nullptr, nullptr, {}},
      {"hide-window",
       +[](GSimpleAction*, GVariant*, gpointer app) {
         if (GtkWindow* window = gtk_application_get_active_window(GTK_APPLICATION(app))) {
           gtk_widget_hide(GTK_WIDGET(window));
         }
       },
       nullptr, nullptr, nullptr, {}},
  };
  g_action_map_add_action_entries(G_ACTION_MAP(app), actions, G_N_ELEMENTS(actions), app);
  const char* quit_keys[] = {"<Primary>q", nullptr};
  const char* hide_keys[] = {"<Primary>w", nullptr};
  gtk_application_set_accels_for_action(app, "app.quit", quit_keys);
  gtk_application_set_accels_for_action(app, "app.hide-window", hide_keys);
}

void on_startup(GtkApplication* app, gpointer data) {
  auto* state = static_cast<Application*>(data);
  // The tray and the hidden main window keep the app alive, not the visible windows.
  g_application_hold(G_APPLICATION(app));
  add_accelerators(app);
  state->shell = std::make_unique<GtkShell>(app, state->mode, state->wiring);
  if (Status started = state->shell->start(); !started) fatal(started.error());
}

// The primary's own launch was handled at start-up; later ones are second launches.
void on_activate(GtkApplication*, gpointer data) {
  auto* state = static_cast<Application*>(data);
  if (std::exchange(state->first_activation, false)) return;
  state->shell->show_main_window();
}

}  // namespace

int run(int argc, char** argv, ShellWiring wiring) {
  Application state;
  state.wiring = std::move(wiring);
  state.mode = launch_mode(std::vector<std::string>(argv + 1, argv + argc), std::getenv("XPC_SERVICE_NAME"));
  GtkApplication* app = gtk_application_new(build::kBundleId, G_APPLICATION_DEFAULT_FLAGS);
  if (!app) fatal("无法创建应用程序");
  g_signal_connect(app, "startup", G_CALLBACK(on_startup), &state);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), &state);
  // Our own arguments are read above; GApplication would take them for files to open.
  const int status = g_application_run(G_APPLICATION(app), 1, argv);
  // No clean-up on the way out: worker threads may sit in long waits (a 150 s
  // connect, a workbench port probe) that joining would wait for.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace rdk
