#include "gtk/gtk_tray.h"

#include <libayatana-appindicator/app-indicator.h>

#include "build_settings.h"
#include "core/g_ptr.h"
#include "core/ui_call.h"
#include "gtk/gtk_brand_icon.h"
#include "gtk/gtk_dark_preference.h"
#include "gtk/gtk_tray_images.h"
#include "platform/platform_texts.h"
#include "shell/tray_model.h"
#include "texts.h"

#include <algorithm>
#include <map>

namespace rdk {

namespace {

constexpr int kMenuImageSize = 16;

class IndicatorIcon final : public TrayIcon {
 public:
  // `brand`: the icon name of the app's image; `state_images`: whether the images of
  // the states were written beside it.
  IndicatorIcon(AppIndicator* indicator, std::string brand, bool state_images)
      : indicator_(indicator), brand_(std::move(brand)), state_images_(state_images) {}
  Status set_visible(bool visible) override {
    app_indicator_set_status(indicator_, visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
    return {};
  }
  Status set_image(TrayImage image) override {
    const std::string name = image == TrayImage::Brand || !state_images_ ? brand_ : tray_image_name(image);
    app_indicator_set_icon_full(indicator_, name.c_str(), nullptr);
    return {};
  }

 private:
  AppIndicator* indicator_;
  std::string brand_;
  bool state_images_;
};

class MenuItem final : public TrayMenuItem {
 public:
  explicit MenuItem(GtkWidget* item) : item_(item) {}

  Status set_image(const std::vector<uint8_t>& rgba, int size) override {
    g_ptr<GBytes, g_bytes_unref> bytes{g_bytes_new(rgba.data(), rgba.size())};
    g_ptr<GdkPixbuf> full{
        gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4)};
    g_ptr<GdkPixbuf> shown{gdk_pixbuf_scale_simple(full.get(), kMenuImageSize, kMenuImageSize, GDK_INTERP_BILINEAR)};
    if (!shown) return Failure{text::tray_status_dot_failed()};
    // Only GtkImageMenuItem carries an image over to the exported (D-Bus) menu.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_image_menu_item_set_image(GTK_IMAGE_MENU_ITEM(item_), gtk_image_new_from_pixbuf(shown.get()));
    G_GNUC_END_IGNORE_DEPRECATIONS
    return {};
  }
  Status set_text(const std::string& text) override {
    gtk_menu_item_set_label(GTK_MENU_ITEM(item_), text.c_str());
    return {};
  }
  Status set_enabled(bool enabled) override {
    gtk_widget_set_sensitive(item_, enabled);
    return {};
  }

 private:
  GtkWidget* item_;
};

struct MenuChoice {
  std::string id;
  TrayChoiceHandler on_choice;
};

GtkWidget* build_item(const TrayMenuEntry& entry, const TrayChoiceHandler& on_choice) {
  if (entry.id.empty()) return gtk_separator_menu_item_new();
  const std::string text(entry.text);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget* item = entry.id == "status" ? gtk_image_menu_item_new_with_label(text.c_str())
                                         : gtk_menu_item_new_with_label(text.c_str());
  if (entry.id == "status") gtk_image_menu_item_set_always_show_image(GTK_IMAGE_MENU_ITEM(item), TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_widget_set_sensitive(item, entry.enabled);
  g_signal_connect_data(
      item, "activate",
      G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
        auto* choice = static_cast<MenuChoice*>(data);
        choice->on_choice(choice->id);
      }),
      new MenuChoice{std::string(entry.id), on_choice},
      [](gpointer data, GClosure*) { delete static_cast<MenuChoice*>(data); }, GConnectFlags(0));
  return item;
}

std::filesystem::path icon_dir() { return std::filesystem::path(g_get_user_cache_dir()) / build::kBundleId / "icons"; }

// The largest scale among the displays' monitors (GDK_SCALE, or the compositor's output
// scale): the tray host shows the image that large, so it is drawn with that many pixels.
int display_scale() {
  GdkDisplay* display = gdk_display_get_default();
  int scale = 1;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    scale = std::max(scale, gdk_monitor_get_scale_factor(gdk_display_get_monitor(display, i)));
  }
  return scale;
}

}  // namespace

Status GtkTray::change_visibility(UiExecutor& ui, bool visible) {
  std::optional<Status> changed = call_on_ui<Status>(ui, [this, visible] {
    return items_.with_items([visible](TrayItems& items) { return items.tray->set_visible(visible); });
  });
  if (!changed) return Failure{platform_texts().tray_unresponsive()};
  return *changed;
}

Result<std::unique_ptr<GtkTray>> create_tray(const TrayChoiceHandler& on_choice, bool visible) {
  GtkWidget* menu = gtk_menu_new();
  std::map<std::string_view, GtkWidget*> kept;
  for (const TrayMenuEntry& entry : tray_menu()) {
    GtkWidget* item = build_item(entry, on_choice);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    if (!entry.id.empty()) kept[entry.id] = item;
  }
  gtk_widget_show_all(menu);
  auto status_item = std::make_unique<MenuItem>(kept["status"]);
  if (Status s = status_item->set_image(status_dot(kOfflineColor), kStatusDotSize); !s) return s.failure();

  const std::string id(kTrayIconId);
  const auto category = APP_INDICATOR_CATEGORY_APPLICATION_STATUS;
  // The icon host reads the drawn image from a file. Without a writable cache
  // folder the app's themed icon, by name, stands in: the tray's menu matters
  // more than its picture.
  const bool drawn = write_brand_icon(icon_dir(), display_scale()).ok();
  const std::string brand = drawn ? tray_image_name(TrayImage::Brand) : build::kBundleId;
  AppIndicator* indicator = drawn ? app_indicator_new_with_path(id.c_str(), brand.c_str(), category, icon_dir().c_str())
                                  : app_indicator_new(id.c_str(), brand.c_str(), category);
  // Without them the icon keeps the app's image whatever the state.
  const bool state_images = drawn && write_tray_state_images(icon_dir(), desktop_prefers_dark()).ok();
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  auto icon = std::make_unique<IndicatorIcon>(indicator, brand, state_images);
  (void)icon->set_visible(visible);

  // As built: the grey dot, the start-up text, 连接 on and 断开 off.
  const TrayLine start_up{TrayImage::Brand, kOfflineColor, std::string(tray_menu().front().text), true, false};
  return std::make_unique<GtkTray>(TrayItems{std::move(icon), std::move(status_item),
                                             std::make_unique<MenuItem>(kept["connect"]),
                                             std::make_unique<MenuItem>(kept["disconnect"]), start_up});
}

}  // namespace rdk
