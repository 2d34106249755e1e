#include "platform/process.h"

#include <gio/gio.h>

namespace rdk {

namespace {

std::string take_bytes(GBytes* bytes) {
  if (!bytes) return {};
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data ? data : "", size);
  g_bytes_unref(bytes);
  return text;
}

// A NULL-terminated char* array over `items`, valid while `items` lives.
std::vector<const char*> c_array(const std::vector<std::string>& items) {
  std::vector<const char*> out;
  for (const auto& s : items) out.push_back(s.c_str());
  out.push_back(nullptr);
  return out;
}

Failure take_failure(GError* error) {
  Failure failure{error->message};
  g_error_free(error);
  return failure;
}

}  // namespace

Result<ProcessExit> run_process(const ProcessRequest& request) {
  std::vector<std::string> argv_items{request.program};
  argv_items.insert(argv_items.end(), request.args.begin(), request.args.end());
  std::vector<const char*> argv = c_array(argv_items);

  // An empty stdin pipe that is closed at once; both outputs read to the end
  // together, so a chatty child never blocks on a full pipe.
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
      G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE));
  if (request.env) {
    std::vector<const char*> envp = c_array(*request.env);
    g_subprocess_launcher_set_environ(launcher, const_cast<gchar**>(envp.data()));
  }
  GError* error = nullptr;
  GSubprocess* child = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
  g_object_unref(launcher);
  if (!child) return take_failure(error);

  GBytes* no_input = g_bytes_new(nullptr, 0);
  GBytes* out = nullptr;
  GBytes* err = nullptr;
  const bool communicated = g_subprocess_communicate(child, no_input, nullptr, &out, &err, &error);
  g_bytes_unref(no_input);
  if (!communicated) {
    g_subprocess_force_exit(child);
    g_subprocess_wait(child, nullptr, nullptr);
    g_object_unref(child);
    return take_failure(error);
  }
  ProcessExit exit;
  exit.out = take_bytes(out);
  exit.err = take_bytes(err);
  if (g_subprocess_get_if_exited(child)) {
    exit.code = g_subprocess_get_exit_status(child);
  } else if (g_subprocess_get_if_signaled(child)) {
    exit.signal = g_subprocess_get_term_sig(child);
  }
  g_object_unref(child);
  return exit;
}

std::vector<std::string> current_environment() {
  std::vector<std::string> env;
  gchar** items = g_get_environ();
  for (gchar** p = items; *p; ++p) env.emplace_back(*p);
  g_strfreev(items);
  return env;
}

std::vector<std::string> environment_with(std::vector<std::string> env, const std::string& key,
                                          const std::string& value) {
  const std::string prefix = key + "=";
  std::erase_if(env, [&](const std::string& item) { return item.starts_with(prefix); });
  env.push_back(prefix + value);
  return env;
}

}  // namespace rdk
