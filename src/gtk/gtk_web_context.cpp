#include "gtk/gtk_web_context.h"

#include <filesystem>
#include <optional>

#include "build_settings.h"
#include "console/website_data.h"
#include "core/g_ptr.h"
#include "core/log.h"
#include "core/private_files.h"
#include "gtk/gtk_app_scheme.h"
#include "platform/system_facts.h"

namespace rdk {

namespace {

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  g_ptr<WebKitApplicationInfo, webkit_application_info_unref> info{webkit_application_info_new()};
  webkit_application_info_set_name(info.get(), build::kProductName);
  webkit_automation_session_set_application_info(session, info.get());
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                     return (*static_cast<std::function<WebKitWebView*()>*>(data))();
                   }),
                   data);
}

// Why the web engine's folders may not hold what it stores, or nothing: its local
// storage holds the panel's tokens, so the folders must be this user's alone
// (made or tightened to 0700) before it writes there.
std::optional<std::string> web_folders_refused() {
  for (const std::filesystem::path& folder : {web_data_folder(), web_cache_folder()}) {
    if (Result<FileDescriptor> opened = open_private_folder(folder); !opened) return opened.error();
  }
  return std::nullopt;
}

// Local storage and service workers where the console's clean-ups look for them;
// everything in memory only when the folders are not private.
WebKitWebsiteDataManager* website_data_manager() {
  if (const std::optional<std::string> why = web_folders_refused()) {
    log::warning("app", "website data kept in memory only, nothing stored across runs: " + *why);
    return webkit_website_data_manager_new_ephemeral();
  }
  const std::string data_dir = website_data_dir().string();
  const std::string cache_dir = (web_cache_folder() / "WebsiteCache").string();
  const std::string local_storage = local_storage_dir().string();
  const std::string service_workers = service_workers_dir().string();
  return webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                         cache_dir.c_str(), "local-storage-directory", local_storage.c_str(),
                                         "service-worker-registrations-directory", service_workers.c_str(), nullptr);
}

}  // namespace

WebKitWebContext* create_web_context(std::string panel_policy, bool automation,
                                     std::function<WebKitWebView*()> main_view) {
  g_ptr<WebKitWebsiteDataManager> data{website_data_manager()};
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data.get());
  // The panel is one page that never navigates: no page cache and no memory cache to
  // fill. The workbench page loads from localhost, where a cache saves little.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_app_scheme(context, std::move(panel_policy), main_view);
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started),
                     new std::function<WebKitWebView*()>(std::move(main_view)));
  }
  return context;
}

}  // namespace rdk
