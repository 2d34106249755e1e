// The daemon stand-in (tools/daemon/roamdesk-daemon.js) as a real child process
// on a free port, for tests and benchmarks. Stopped when this object goes.
#pragma once

#include <gio/gio.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace rdk::test {

class StandInDaemon {
 public:
  // `switches` are passed after "--port 0"; HOME decides the token file. A
  // `launcher` (such as setpriv with its options) runs the stand-in when given.
  explicit StandInDaemon(const std::vector<std::string>& switches = {},
                         const std::vector<std::string>& launcher = {}) {
    std::vector<const char*> argv;
    for (const auto& word : launcher) argv.push_back(word.c_str());
    argv.insert(argv.end(), {RDK_NODE, RDK_DAEMON_STAND_IN, "--port", "0"});
    for (const auto& s : switches) argv.push_back(s.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    child_ = g_subprocess_newv(argv.data(), G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error);
    if (!child_) throw std::runtime_error(take_message(error));
    // The first line says where it listens: "… listening on 127.0.0.1:{port}".
    GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(child_));
    gchar* line = g_data_input_stream_read_line_utf8(out, nullptr, nullptr, &error);
    g_object_unref(out);
    const std::string text = line ? line : "";
    g_free(line);
    if (error) g_error_free(error);
    const auto colon = text.rfind(':');
    if (text.find("listening on") == std::string::npos || colon == std::string::npos) {
      stop();
      throw std::runtime_error("the daemon stand-in did not start: " + text);
    }
    port_ = std::stoi(text.substr(colon + 1));
  }
  ~StandInDaemon() { stop(); }
  StandInDaemon(const StandInDaemon&) = delete;
  StandInDaemon& operator=(const StandInDaemon&) = delete;

  int port() const { return port_; }

  void stop() {
    if (!child_) return;
    g_subprocess_send_signal(child_, SIGTERM);
    g_subprocess_wait(child_, nullptr, nullptr);
    g_object_unref(child_);
    child_ = nullptr;
  }

 private:
  static std::string take_message(GError* error) {
    std::string message = error->message;
    g_error_free(error);
    return message;
  }

  GSubprocess* child_ = nullptr;
  int port_ = 0;
};

}  // namespace rdk::test
