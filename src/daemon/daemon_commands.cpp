#include "daemon/daemon_commands.h"

#include "core/redaction.h"
#include "daemon/daemon_client.h"
#include "daemon/install_daemon.h"

namespace rdk {

namespace {

using std::chrono::seconds;

// A member that the panel may leave out or send as null goes to the daemon as null.
Json given_or_null(const Json& args, const char* key) { return args.contains(key) ? args[key] : Json(nullptr); }

struct Forward {
  const char* command;
  const char* method;
  const char* path;
  seconds deadline;
  std::optional<Json> (*body)(const Json& args);
};

std::optional<Json> no_body(const Json&) { return std::nullopt; }

std::optional<Json> bind_auth_body(const Json& args) {
  remember_secret_members(args);  // the account's tokens: never in a log line
  return Json{{"accessToken", args["accessToken"]}, {"refreshToken", given_or_null(args, "refreshToken")}};
}

std::optional<Json> mount_body(const Json& args) {
  return Json{
      {"name", args["name"]}, {"localPort", args["localPort"]}, {"externalPort", given_or_null(args, "externalPort")}};
}

std::optional<Json> unmount_body(const Json& args) { return Json{{"localPort", args["localPort"]}}; }

const Forward kForwards[] = {
    {"daemon_status", "GET", "/status", seconds(15), no_body},
    {"daemon_connect", "POST", "/connect", seconds(150), no_body},
    {"daemon_disconnect", "POST", "/disconnect", seconds(30), no_body},
    {"daemon_tcc_warmup", "POST", "/tcc-warmup", seconds(30), no_body},
    {"daemon_bind_auth", "POST", "/bind-auth", seconds(45), bind_auth_body},
    {"daemon_doctor", "GET", "/doctor", seconds(45), no_body},
    {"daemon_services", "GET", "/services", seconds(10), no_body},
    {"daemon_services_discover", "GET", "/services/discover", seconds(15), no_body},
    {"daemon_service_mount", "POST", "/services/mount", seconds(15), mount_body},
    {"daemon_service_unmount", "POST", "/services/unmount", seconds(15), unmount_body},
};

}  // namespace

void plug_daemon_commands(CommandSurface& surface) {
  for (const Forward& forward : kForwards) {
    surface.plug(forward.command, [forward](const Json& args) {
      return daemon::request(forward.method, forward.path, forward.body(args), forward.deadline);
    });
  }
  surface.plug("install_daemon", [](const Json&) { return install_daemon(); });
}

}  // namespace rdk
