#include "gtk/gtk_dark_preference.h"

#include "core/environment.h"

namespace rdk {

namespace {

// The panel's own backgrounds in its two palettes.
constexpr GdkRGBA kLightBackground{1.0, 1.0, 1.0, 1.0};
constexpr GdkRGBA kDarkBackground{0x0a / 255.0, 0x0a / 255.0, 0x0a / 255.0, 1.0};

bool prefers_dark(GtkSettings* settings) {
  gboolean prefer_dark = FALSE;
  gchar* theme = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme, nullptr);
  const bool dark_theme = theme && g_str_has_suffix(theme, "-dark");
  g_free(theme);
  return prefer_dark || dark_theme || environment_text("GTK_THEME").ends_with(":dark");
}

void paint_background(GtkSettings* settings, GParamSpec*, gpointer view) {
  const GdkRGBA colour = prefers_dark(settings) ? kDarkBackground : kLightBackground;
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &colour);
}

}  // namespace

bool desktop_prefers_dark() { return prefers_dark(gtk_settings_get_default()); }

void follow_dark_preference(WebKitWebView* view) {
  GtkSettings* settings = gtk_settings_get_default();
  paint_background(settings, nullptr, view);
  g_signal_connect_object(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(paint_background), view,
                          GConnectFlags(0));
  g_signal_connect_object(settings, "notify::gtk-theme-name", G_CALLBACK(paint_background), view, GConnectFlags(0));
}

}  // namespace rdk
