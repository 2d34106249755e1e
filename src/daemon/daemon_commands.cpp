#include "daemon/daemon_commands.h"

#include "core/redaction.h"
#include "daemon/install_daemon.h"

namespace rdk {

namespace {

using std::chrono::seconds;

// Where a command goes on the daemon, and how long it may take there.
struct Route {
  const char* method;
  const char* path;
  seconds deadline;

  Result<Json> call(daemon::DaemonClient& client, std::optional<Json> body = std::nullopt) const {
    return client.request(method, path, std::move(body), deadline);
  }
};

struct Forward {
  const char* command;
  Route route;
};

// The commands that send no body.
const Forward kForwards[] = {
    {"daemon_connect", {"POST", "/connect", seconds(150)}},
    {"daemon_disconnect", {"POST", "/disconnect", seconds(30)}},
    {"daemon_tcc_warmup", {"POST", "/tcc-warmup", seconds(30)}},
    {"daemon_doctor", {"GET", "/doctor", seconds(45)}},
    {"daemon_services", {"GET", "/services", seconds(10)}},
    {"daemon_services_discover", {"GET", "/services/discover", seconds(15)}},
};

constexpr Route kStatus{"GET", "/status", seconds(15)};
constexpr Route kBindAuth{"POST", "/bind-auth", seconds(45)};
constexpr Route kMount{"POST", "/services/mount", seconds(15)};
constexpr Route kUnmount{"POST", "/services/unmount", seconds(15)};

// A member that the panel may leave out or send as null goes to the daemon as null.
template <class T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

void plug_daemon_commands(CommandSurface& surface, daemon::DaemonClient& client,
                          std::function<void()> status_requested) {
  surface.plug("daemon_status", [&client, status_requested = std::move(status_requested)] {
    status_requested();
    return kStatus.call(client);
  });
  for (const Forward& forward : kForwards) {
    surface.plug(forward.command, [&client, route = forward.route] { return route.call(client); });
  }
  surface.plug<BindAuthArgs>("daemon_bind_auth", [&client](const BindAuthArgs& args) {
    // The account's tokens: never in a log line.
    remember_secret(args.access_token);
    if (args.refresh_token) remember_secret(*args.refresh_token);
    return kBindAuth.call(client,
                          Json{{"accessToken", args.access_token}, {"refreshToken", or_null(args.refresh_token)}});
  });
  surface.plug<ServiceMountArgs>("daemon_service_mount", [&client](const ServiceMountArgs& args) {
    return kMount.call(client, Json{{"name", args.name},
                                    {"localPort", args.local_port},
                                    {"externalPort", or_null(args.external_port)}});
  });
  surface.plug<ServiceUnmountArgs>("daemon_service_unmount", [&client](const ServiceUnmountArgs& args) {
    return kUnmount.call(client, Json{{"localPort", args.local_port}});
  });
  surface.plug("install_daemon", [] { return install_daemon(); });
}

}  // namespace rdk
