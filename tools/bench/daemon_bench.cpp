// Cost of one daemon request through the daemon client, against the daemon
// stand-in: how many HTTP exchanges a request with a cached endpoint costs, and
// its latency beside a bare libcurl GET of the same URL. Prints figures; not a test.
//   daemon_bench [requests]
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "daemon/daemon_client.h"
#include "daemon/stand_in_process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void print(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-44s median %7.3f ms   p95 %7.3f ms   max %7.3f ms   (n=%zu)\n", what, ms[ms.size() / 2],
              ms[ms.size() * 95 / 100], ms.back(), ms.size());
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

size_t keep(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// A plain GET with the bearer token on `easy` (fresh or reused); the body is kept when asked.
bool bare_get(CURL* easy, const std::string& url, curl_slist* headers, std::string* body = nullptr) {
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 15000L);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, body ? keep : discard);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, body);
  return curl_easy_perform(easy) == CURLE_OK;
}

// Requests the stand-in has served on its contract paths.
long served(const std::string& base, curl_slist* headers) {
  CURL* easy = curl_easy_init();
  std::string body;
  bare_get(easy, base + "/stand-in/stats", headers, &body);
  curl_easy_cleanup(easy);
  return rdk::Json::parse(body)["requests"].get<long>();
}

std::string read_token(const fs::path& file) {
  std::ifstream in(file);
  std::string token;
  in >> token;
  return token;
}

}  // namespace

int main(int argc, char** argv) {
  const int requests = argc > 1 ? std::max(20, std::atoi(argv[1])) : 500;
  std::string home_pattern = (fs::temp_directory_path() / "rdk-bench-XXXXXX").string();
  const fs::path home = mkdtemp(home_pattern.data());
  setenv("HOME", home.c_str(), 1);

  int status = 0;
  {
    rdk::test::StandInDaemon daemon;
    const rdk::daemon::DaemonPlaces places{{{home / ".roamdesk" / "v2" / "api-token"}},
                                           {static_cast<uint16_t>(daemon.port())}};
    const std::string base = "http://127.0.0.1:" + std::to_string(daemon.port());
    const std::string token = read_token(home / ".roamdesk" / "v2" / "api-token");
    curl_global_init(CURL_GLOBAL_DEFAULT);
    curl_slist* headers = curl_slist_append(nullptr, ("Authorization: Bearer " + token).c_str());

    std::vector<double> cold, warm, bare_fresh, bare_reused;
    for (int i = 0; i < 20; ++i) {
      rdk::daemon::DaemonClient fresh(places);
      const auto start = Clock::now();
      status |= !fresh.request("GET", "/status", std::nullopt, 15s).ok();
      cold.push_back(ms_since(start));
    }

    rdk::daemon::DaemonClient client(places);

    const long before = served(base, headers);
    for (int i = 0; i < requests; ++i) {
      const auto start = Clock::now();
      status |= !client.request("GET", "/status", std::nullopt, 15s).ok();
      warm.push_back(ms_since(start));
    }
    const long exchanges = served(base, headers) - before;

    for (int i = 0; i < requests; ++i) {
      const auto start = Clock::now();
      CURL* easy = curl_easy_init();
      status |= !bare_get(easy, base + "/status", headers);
      curl_easy_cleanup(easy);
      bare_fresh.push_back(ms_since(start));
    }
    CURL* reused = curl_easy_init();
    for (int i = 0; i < requests; ++i) {
      const auto start = Clock::now();
      status |= !bare_get(reused, base + "/status", headers);
      bare_reused.push_back(ms_since(start));
    }
    curl_easy_cleanup(reused);
    curl_slist_free_all(headers);

    std::printf("daemon stand-in on %s, GET /status\n", base.c_str());
    std::printf("HTTP exchanges per request with a cached endpoint: %.3f (%ld exchanges for %d requests)\n",
                static_cast<double>(exchanges) / requests, exchanges, requests);
    print("request, no daemon found yet (probe + GET)", cold);
    print("request, daemon found", warm);
    print("bare libcurl, new handle each time", bare_fresh);
    print("bare libcurl, one handle (connection kept)", bare_reused);
  }
  fs::remove_all(home);
  if (status) std::fprintf(stderr, "some requests failed\n");
  return status;
}
