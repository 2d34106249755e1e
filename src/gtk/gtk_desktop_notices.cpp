#include "gtk/gtk_desktop_notices.h"

#include "build_settings.h"
#include "core/g_ptr.h"
#include "core/log.h"

namespace rdk {

namespace {

void add_show_main_window_action(GtkApplication* app, std::function<void()>* show) {
  g_ptr<GSimpleAction> action{g_simple_action_new("show-main-window", nullptr)};
  g_signal_connect(action.get(), "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                     (*static_cast<std::function<void()>*>(data))();
                   }),
                   show);
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action.get()));
}

}  // namespace

GtkDesktopNotices::GtkDesktopNotices(GtkApplication* app, bool at_login, std::function<void()> show_main_window)
    : app_(app), show_main_window_(std::move(show_main_window)), missing_tray_(at_login) {
  add_show_main_window_action(app_, &show_main_window_);
  host_watch_ = std::make_unique<TrayHostWatch>([this](bool present) {
    log::on_change(log::Level::Info, "tray", "tray host", present ? "present" : "absent");
    missing_tray_.host_changed(present);
  });
  if (at_login) {
    g_timeout_add_seconds(
        static_cast<unsigned>(kLoginTrayHostWait.count()),
        +[](gpointer data) -> gboolean {
          auto* self = static_cast<GtkDesktopNotices*>(data);
          if (self->missing_tray_.login_wait_over()) self->show_main_window_();
          return G_SOURCE_REMOVE;
        },
        this);
  }
}

void GtkDesktopNotices::send(const DesktopNotice& notice) {
  g_ptr<GNotification> notification{g_notification_new(notice.title.c_str())};
  g_notification_set_body(notification.get(), notice.body.c_str());
  g_ptr<GIcon> icon{g_themed_icon_new(build::kBundleId)};
  g_notification_set_icon(notification.get(), icon.get());
  g_notification_set_default_action(notification.get(), "app.show-main-window");
  g_application_send_notification(G_APPLICATION(app_), notice.id.c_str(), notification.get());
}

void GtkDesktopNotices::main_window_hidden() {
  if (auto notice = missing_tray_.window_hidden()) send(*notice);
}

}  // namespace rdk
