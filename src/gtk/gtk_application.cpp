#include "gtk/gtk_application.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "build_settings.h"
#include "core/environment.h"
#include "core/log.h"
#include "gtk/gtk_launch_token.h"
#include "gtk/gtk_shell.h"
#include "gtk/gtk_versions.h"
#include "gtk/gtk_window_keys.h"
#include "platform/system_facts.h"
#include "texts.h"

namespace rdk {

namespace {

struct Application {
  LaunchMode mode;
  ShellWiring wiring;
  std::unique_ptr<GtkShell> shell = nullptr;
  bool first_activation = true;
};

[[noreturn]] void fatal(const std::string& cause) {
  log::error("app", std::string("启动失败：") + cause);
  log::flush();
  std::fprintf(stderr, "%s\n", text::startup_failed(build::kProductName, cause).c_str());
  std::exit(1);
}

void log_start(const LaunchMode& mode) {
  const SystemFacts facts = system_facts();
  log::info("app", std::string(build::kProductName) + " " + build::kVersion + " starting" +
                       (mode.at_login ? " at login" : "") + "; " + facts.os + "; desktop " + facts.desktop +
                       ", session " + facts.session_type + "; " + toolkit_versions());
}

void on_startup(GtkApplication* app, gpointer data) {
  auto* state = static_cast<Application*>(data);
  // The tray and the hidden main window keep the app alive, not the visible windows.
  g_application_hold(G_APPLICATION(app));
  // GTK's start-up capitalises the class it takes from the program name; keep the id as it is.
  gdk_set_program_class(build::kBundleId);
  set_window_key_accels(app);
  use_launch_token_of_first_launch();
  state->shell = std::make_unique<GtkShell>(app, state->mode, state->wiring);
  if (Status started = state->shell->start(); !started) fatal(started.error());
  // The main window is the only one at start-up; the console window adds its own keys.
  for (GList* window = gtk_application_get_windows(app); window; window = window->next) {
    add_window_keys(GTK_WINDOW(window->data), WindowKeys::main);
  }
}

// The primary's own launch was handled at start-up; later ones are second launches.
void on_activate(GtkApplication*, gpointer data) {
  auto* state = static_cast<Application*>(data);
  if (std::exchange(state->first_activation, false)) return;
  state->shell->show_main_window();
}

}  // namespace

int run(int argc, char** argv, ShellWiring wiring) {
  const std::string xpc_service = environment_variable("XPC_SERVICE_NAME").value_or("");
  Application state{.mode = launch_mode(std::vector<std::string>(argv + 1, argv + argc), xpc_service.c_str()),
                    .wiring = std::move(wiring)};
  log_start(state.mode);
  // The window class is the application id, which the launcher names (StartupWMClass),
  // so docks group the windows under the launcher's icon.
  g_set_prgname(build::kBundleId);
  g_set_application_name(build::kProductName);
  GtkApplication* app = new_application(build::kBundleId);
  if (!app) fatal(text::app_not_created());
  g_signal_connect(app, "startup", G_CALLBACK(on_startup), &state);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), &state);
  // Our own arguments are read above; GApplication would take them for files to open.
  const int status = g_application_run(G_APPLICATION(app), 1, argv);
  log::info("app", "quitting");
  log::flush();
  // No clean-up on the way out: worker threads may sit in long waits (a 150 s
  // connect, a workbench port probe) that joining would wait for.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace rdk
