#include "console/workbench_address.h"

#include <gio/gio.h>

#include <thread>
#include <vector>

#include "console/console_url.h"
#include "core/g_ptr.h"
#include "core/log.h"
#include "platform/loopback_listener.h"
#include "texts.h"

namespace rdk {

namespace {

// The host's addresses in the resolver's order, as text ("::1", "127.0.0.1"):
// the resolver the web engine asks too.
Result<std::vector<std::string>> addresses_of(const std::string& host) {
  const g_ptr<GResolver> resolver{g_resolver_get_default()};
  GError* failed = nullptr;
  GList* found = g_resolver_lookup_by_name(resolver.get(), host.c_str(), nullptr, &failed);
  if (!found) {
    const g_ptr<GError, g_error_free> error{failed};
    return Failure{text::workbench_address_unresolved(host, error->message)};
  }
  std::vector<std::string> addresses;
  for (GList* item = found; item; item = item->next) {
    const g_ptr<gchar, g_free> text{g_inet_address_to_string(G_INET_ADDRESS(item->data))};
    addresses.emplace_back(text.get());
  }
  g_resolver_free_addresses(found);
  return addresses;
}

// `text` with its host replaced by `address`; the escapes in the rest stay as they are.
std::string with_host(const std::string& text, const std::string& address) {
  const auto flags = GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED);
  const g_ptr<GUri, g_uri_unref> uri{g_uri_parse(text.c_str(), flags, nullptr)};
  const g_ptr<gchar, g_free> joined{g_uri_join(G_URI_FLAGS_ENCODED, g_uri_get_scheme(uri.get()),
                                               g_uri_get_userinfo(uri.get()), address.c_str(),
                                               g_uri_get_port(uri.get()), g_uri_get_path(uri.get()),
                                               g_uri_get_query(uri.get()), g_uri_get_fragment(uri.get()))};
  return joined.get();
}

}  // namespace

Result<std::optional<std::string>> pinned_console_url(const std::string& text) {
  Result<ConsoleUrl> url = parse_console_url(text);
  if (!url) return url.failure();
  const std::string& host = url.value().host;
  const uint16_t port = url.value().port;
  Result<std::vector<std::string>> addresses = addresses_of(host);
  if (!addresses) return addresses.failure();
  const std::string at_port = " port " + std::to_string(port);
  bool others_listen = false;
  for (const std::string& address : addresses.value()) {
    const std::vector<uid_t> owners = listener_owners(address, port);
    if (owned_here(owners)) {
      log::on_change(log::Level::Info, "console", "workbench address", address + at_port);
      return address == host ? text : with_host(text, address);
    }
    if (owners.empty()) continue;
    others_listen = true;
    // Once per change: the watchdog asks again every period.
    log::on_change(log::Level::Warning, "console", "listener on " + address + at_port,
                   "another user's: the workbench is not loaded there");
  }
  if (others_listen) return Failure{text::workbench_port_other_user(std::to_string(port))};
  return std::nullopt;
}

Result<std::optional<std::string>> wait_for_workbench(const std::string& url, PortWait wait) {
  for (int attempt = 1;; ++attempt) {
    Result<std::optional<std::string>> pinned = pinned_console_url(url);
    if (!pinned || pinned.value() || attempt >= wait.attempts) return pinned;
    std::this_thread::sleep_for(wait.pause);
  }
}

bool listened_by_others(const std::string& url) {
  Result<ConsoleUrl> parsed = parse_console_url(url);
  if (!parsed || parsed.value().host.empty()) return false;
  const std::vector<uid_t> owners = listener_owners(parsed.value().host, parsed.value().port);
  return !owners.empty() && !owned_here(owners);
}

}  // namespace rdk
