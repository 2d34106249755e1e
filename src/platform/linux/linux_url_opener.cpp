// The Linux backend of the URL opener: the freedesktop.org opener, started through GLib.
#include "platform/url_opener.h"

#include <gio/gio.h>

#include "core/g_ptr.h"

namespace rdk {

const char* url_opener_program() { return "xdg-open"; }

namespace {

Failure take_failure(GError* error) {
  Failure failure{error->message};
  g_error_free(error);
  return failure;
}

}  // namespace

Result<bool> run_url_opener(const std::string& opener, const std::string& url) {
  GError* error = nullptr;
  // No pipes: a handler the opener starts may inherit them and outlive it.
  const g_ptr<GSubprocess> child{
      g_subprocess_new(G_SUBPROCESS_FLAGS_NONE, &error, opener.c_str(), url.c_str(), nullptr)};
  if (!child) return take_failure(error);
  if (!g_subprocess_wait(child.get(), nullptr, &error)) return take_failure(error);
  return g_subprocess_get_successful(child.get()) != FALSE;
}

Status open_url(const std::string& url) {
  const char* argv[] = {url_opener_program(), url.c_str(), nullptr};
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib spawns through an intermediate child,
  // so the opener is reaped by the system and never waited for here.
  if (!g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                     &error)) {
    return take_failure(error);
  }
  return {};
}

}  // namespace rdk
