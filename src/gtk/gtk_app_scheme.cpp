#include "gtk/gtk_app_scheme.h"

#include <functional>
#include <string>

#include "core/g_ptr.h"
#include "shell/app_origin.h"
#include "shell/panel_assets.h"

namespace rdk {

namespace {

struct Scheme {
  std::string policy;
  std::function<WebKitWebView*()> panel_view;
};

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& scheme = *static_cast<const Scheme*>(data);
  const std::string& policy = scheme.policy;
  const g_ptr<GUri, g_uri_unref> uri{g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr)};
  const bool on_app_host = uri && g_uri_get_host(uri.get()) && kAppHost == g_uri_get_host(uri.get());
  const bool for_panel = webkit_uri_scheme_request_get_web_view(request) == scheme.panel_view();
  AssetResponse asset = on_app_host && for_panel ? panel_asset(webkit_uri_scheme_request_get_path(request))
                                                 : AssetResponse{404, "text/plain; charset=utf-8", "Not Found"};

  // The bytes are static: the stream only borrows them.
  g_ptr<GInputStream> stream{g_memory_input_stream_new_from_data(asset.body.data(), asset.body.size(), nullptr)};
  g_ptr<WebKitURISchemeResponse> response{webkit_uri_scheme_response_new(stream.get(), asset.body.size())};
  webkit_uri_scheme_response_set_status(response.get(), asset.status, asset.status == 200 ? "OK" : "Not Found");
  webkit_uri_scheme_response_set_content_type(response.get(), std::string(asset.mime_type).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  soup_message_headers_append(headers, "Content-Type", std::string(asset.mime_type).c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, std::string content_security_policy,
                         std::function<WebKitWebView*()> panel_view) {
  const std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve,
                                         new Scheme{std::move(content_security_policy), std::move(panel_view)},
                                         [](gpointer data) { delete static_cast<Scheme*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace rdk
