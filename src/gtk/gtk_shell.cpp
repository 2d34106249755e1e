#include "gtk/gtk_shell.h"

#include "gtk/gtk_bridge.h"
#include "gtk/gtk_console_window.h"
#include "gtk/gtk_desktop_notices.h"
#include "gtk/gtk_tray.h"
#include "gtk/gtk_web_context.h"
#include "gtk/gtk_window_visibility.h"
#include "platform/platform.h"
#include "platform/url_opener.h"
#include "shell/app_origin.h"
#include "shell/backend_override.h"
#include "shell/panel_assets.h"
#include "shell/platform_script.h"

namespace rdk {

GtkShell::GtkShell(GtkApplication* app, LaunchMode mode, ShellWiring wiring)
    : app_(app), mode_(mode), wiring_(std::move(wiring)), ui_(wiring_.ui), bridge_(wiring_.surface, open_url) {}

GtkShell::~GtkShell() = default;

Status GtkShell::start() {
  const BackendOverride backend = read_backend_override();
  context_ = create_web_context(panel_content_security_policy(backend), mode_.automation, [this] { return main_.view; });
  WebKitUserContentManager* content = create_bridge_content_manager(
      bridge_, platform_script(platform_name()) + language_script(app_language()) + backend_override_script(backend),
      [this] { return is_app_origin(webkit_web_view_get_uri(main_.view)); });
  main_ = create_main_window(app_, context_, content, mode_.automation, [this] { bridge_.listeners().clear(); });
  console_ = std::make_unique<GtkConsoleWindow>(ui_, app_, context_, mode_.automation);
  notices_ = std::make_unique<GtkDesktopNotices>(app_, mode_.at_login, [this] { present_main_window(); });
  main_visibility_ = std::make_unique<GtkWindowVisibility>(main_.window, [this] { notices_->main_window_hidden(); });

  // The icon shows once the settings' start values are applied, with the commands.
  auto tray = create_tray([this](std::string_view id) { wiring_.on_tray_choice(id, *this); }, false);
  if (!tray) return tray.failure();
  tray_ = std::move(tray).value();
  wiring_.plug_commands(*this, tray_->items());

  if (!mode_.at_login) present_main_window();
  return {};
}

void GtkShell::present_main_window() {
  // Show, un-minimise, focus: in this order.
  gtk_widget_show(GTK_WIDGET(main_.window));
  gtk_window_deiconify(main_.window);
  gtk_window_present(main_.window);
}

void GtkShell::show_main_window() {
  if (!main_window_exists()) return;
  ui_.post([this] { present_main_window(); });
}

Status GtkShell::emit(const std::string& event, const Json& payload) {
  ui_.post([this, event, payload] {
    if (bridge_.listeners().has_listeners(event)) emit_to_page(main_.view, event, payload);
  });
  return {};
}

bool GtkShell::main_window_visible() { return main_visibility_ && main_visibility_->visible(); }

std::optional<std::chrono::steady_clock::time_point> GtkShell::main_window_shown_since() {
  if (!main_visibility_) return std::nullopt;
  return main_visibility_->shown_since();
}

void GtkShell::notify(const DesktopNotice& notice) {
  ui_.post([this, notice] { notices_->send(notice); });
}

ConsoleWindow& GtkShell::console() { return *console_; }

Status GtkShell::set_tray_visible(bool visible) { return tray_->change_visibility(ui_, visible); }

void GtkShell::quit() { ui_.post([this] { g_application_quit(G_APPLICATION(app_)); }); }

}  // namespace rdk
