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
  Command<> command;
  Route route;
};

// The commands that send no body.
const Forward kForwards[] = {
    {{"daemon_connect"}, {"POST", "/connect", seconds(150)}},
    {{"daemon_disconnect"}, {"POST", "/disconnect", seconds(30)}},
    {{"daemon_tcc_warmup"}, {"POST", "/tcc-warmup", seconds(30)}},
    {{"daemon_doctor"}, {"GET", "/doctor", seconds(45)}},
    {{"daemon_services"}, {"GET", "/services", seconds(10)}},
    {{"daemon_services_discover"}, {"GET", "/services/discover", seconds(15)}},
};

constexpr Command<> kStatus{"daemon_status"};
constexpr Command<BindAuthArgs> kBindAuth{"daemon_bind_auth"};
constexpr Command<ServiceMountArgs> kMount{"daemon_service_mount"};
constexpr Command<ServiceUnmountArgs> kUnmount{"daemon_service_unmount"};
constexpr Command<> kInstall{"install_daemon"};

constexpr Route kStatusRoute{"GET", "/status", seconds(15)};
constexpr Route kBindAuthRoute{"POST", "/bind-auth", seconds(45)};
constexpr Route kMountRoute{"POST", "/services/mount", seconds(15)};
constexpr Route kUnmountRoute{"POST", "/services/unmount", seconds(15)};

// A member that the panel may leave out or send as null goes to the daemon as null.
template <class T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

std::vector<CommandSpec> daemon_commands() {
  std::vector<CommandSpec> specs{spec_of(kStatus)};
  for (const Forward& forward : kForwards) specs.push_back(spec_of(forward.command));
  for (CommandSpec spec : {spec_of(kBindAuth), spec_of(kMount), spec_of(kUnmount), spec_of(kInstall)}) {
    specs.push_back(std::move(spec));
  }
  return specs;
}

void plug_daemon_commands(CommandSurface& surface, daemon::DaemonClient& client,
                          std::function<void()> status_requested, const Platform& p) {
  surface.plug(kStatus, [&client, status_requested = std::move(status_requested)] {
    status_requested();
    return kStatusRoute.call(client);
  });
  for (const Forward& forward : kForwards) {
    surface.plug(forward.command, [&client, route = forward.route] { return route.call(client); });
  }
  surface.plug(kBindAuth, [&client](const BindAuthArgs& args) {
    // The account's tokens: never in a log line.
    remember_secret(args.access_token);
    if (args.refresh_token) remember_secret(*args.refresh_token);
    return kBindAuthRoute.call(client,
                          Json{{"accessToken", args.access_token}, {"refreshToken", or_null(args.refresh_token)}});
  });
  surface.plug(kMount, [&client](const ServiceMountArgs& args) {
    return kMountRoute.call(client, Json{{"name", args.name},
                                    {"localPort", args.local_port},
                                    {"externalPort", or_null(args.external_port)}});
  });
  surface.plug(kUnmount, [&client](const ServiceUnmountArgs& args) {
    return kUnmountRoute.call(client, Json{{"localPort", args.local_port}});
  });
  surface.plug(kInstall, [&p] { return install_daemon(p); });
}

}  // namespace rdk
