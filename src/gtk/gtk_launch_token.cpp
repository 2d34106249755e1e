#include "gtk/gtk_launch_token.h"

#include <gdk/gdkwayland.h>

#include <string>

#include "core/environment.h"

namespace rdk {

namespace {

constexpr const char* kTokenKey = "activation-token";
constexpr const char* kStartupIdKey = "desktop-startup-id";

// The token of this launch, taken out of the environment once.
const std::string& launch_token() {
  static const std::string token = [] {
    std::string taken = environment_variable("XDG_ACTIVATION_TOKEN").value_or("");
    g_unsetenv("XDG_ACTIVATION_TOKEN");
    return taken;
  }();
  return token;
}

struct LaunchTokenApplication {
  GtkApplication parent;
};
struct LaunchTokenApplicationClass {
  GtkApplicationClass parent_class;
};

G_DEFINE_TYPE(LaunchTokenApplication, launch_token_application, GTK_TYPE_APPLICATION)

// In the second launch: the token goes along with the activation.
void add_platform_data(GApplication* app, GVariantBuilder* builder) {
  G_APPLICATION_CLASS(launch_token_application_parent_class)->add_platform_data(app, builder);
  if (!launch_token().empty()) g_variant_builder_add(builder, "{sv}", kTokenKey, g_variant_new_string(launch_token().c_str()));
}

// In the running app: a token without a startup id becomes the startup id GTK presents with.
void before_emit(GApplication* app, GVariant* platform_data) {
  const char* token = nullptr;
  GVariantDict dict;
  g_variant_dict_init(&dict, platform_data);
  if (g_variant_dict_lookup(&dict, kTokenKey, "&s", &token) && !g_variant_dict_contains(&dict, kStartupIdKey)) {
    g_variant_dict_insert(&dict, kStartupIdKey, "s", token);
  }
  GVariant* data = g_variant_ref_sink(g_variant_dict_end(&dict));
  G_APPLICATION_CLASS(launch_token_application_parent_class)->before_emit(app, data);
  g_variant_unref(data);
}

void launch_token_application_class_init(LaunchTokenApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->add_platform_data = add_platform_data;
  G_APPLICATION_CLASS(klass)->before_emit = before_emit;
}

void launch_token_application_init(LaunchTokenApplication*) {}

}  // namespace

GtkApplication* new_application(const char* id) {
  (void)launch_token();
  return GTK_APPLICATION(g_object_new(launch_token_application_get_type(), "application-id", id, "flags",
                                      G_APPLICATION_DEFAULT_FLAGS, nullptr));
}

void use_launch_token_of_first_launch() {
  GdkDisplay* display = gdk_display_get_default();
  if (!launch_token().empty() && GDK_IS_WAYLAND_DISPLAY(display)) {
    gdk_wayland_display_set_startup_notification_id(display, launch_token().c_str());
  }
}

}  // namespace rdk
