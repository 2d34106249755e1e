// A daemon on a real loopback socket for tests: checks the bearer token, counts
// and records what reached it, and answers as the test says.
#pragma once

#include <httplib.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rdk::test {

struct SeenRequest {
  std::string method;
  std::string path;
  std::string authorization;
  std::string content_type;
  std::string body;
  int order;  // across every FakeDaemon of the process
};

class FakeDaemon {
 public:
  // Answers authorised requests; the default echoes {"path": path}.
  using Reply = std::function<void(const httplib::Request&, httplib::Response&)>;

  // port 0 picks a free port; a fixed port may be busy (see listening()).
  explicit FakeDaemon(std::string token, int port = 0) : token_(std::move(token)) {
    reply_ = [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(R"({"path":")" + req.path + R"("})", "application/json");
    };
    auto handle = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
    server_.Get(".*", handle);
    server_.Post(".*", handle);
    port_ = port == 0 ? server_.bind_to_any_port("127.0.0.1") : (server_.bind_to_port("127.0.0.1", port) ? port : -1);
    if (port_ > 0) {
      thread_ = std::thread([this] { server_.listen_after_bind(); });
      // A stop() that comes before the accept loop runs would be lost and hang the join.
      while (!server_.is_running()) std::this_thread::yield();
    }
  }
  ~FakeDaemon() { stop(); }
  FakeDaemon(const FakeDaemon&) = delete;
  FakeDaemon& operator=(const FakeDaemon&) = delete;

  bool listening() const { return port_ > 0; }
  int port() const { return port_; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void answer(Reply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
  }
  void accept_token(std::string token) {
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
  }

  std::vector<SeenRequest> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  size_t count(const std::string& path) const {
    size_t n = 0;
    for (const auto& r : seen()) n += r.path == path;
    return n;
  }

  void stop() {
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
  }

 private:
  void serve(const httplib::Request& req, httplib::Response& res) {
    Reply reply;
    bool authorised;
    {
      std::lock_guard lock(mutex_);
      seen_.push_back({req.method, req.path, req.get_header_value("Authorization"),
                       req.get_header_value("Content-Type"), req.body, next_order()++});
      authorised = req.get_header_value("Authorization") == "Bearer " + token_;
      reply = reply_;
    }
    if (!authorised) {
      res.status = 401;
      res.set_content(R"({"error":"unauthorized"})", "application/json");
      return;
    }
    reply(req, res);
  }

  static std::atomic<int>& next_order() {
    static std::atomic<int> order{0};
    return order;
  }

  mutable std::mutex mutex_;
  std::string token_;
  Reply reply_;
  std::vector<SeenRequest> seen_;
  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;
};

}  // namespace rdk::test
