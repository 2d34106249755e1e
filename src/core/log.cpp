#include "core/log.h"

#include <glib.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <cstdio>
#include <string>

#include "core/local_time.h"
#include "core/log_file.h"
#include "core/redaction.h"
#include "core/utf8_text.h"

namespace rdk::log {

namespace {

// A line stays a line: an outside text of a megabyte is cut.
constexpr size_t kMaxMessageChars = 4000;

std::atomic<bool> debug_kept{false};
// Set once by `start` and never freed: threads may still log while the process ends.
std::atomic<LogFile*> log_file{nullptr};

const char* level_name(Level level) {
  switch (level) {
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Warning: return "WARN";
    case Level::Error: return "ERROR";
  }
  return "";
}

GLogLevelFlags glib_level(Level level) {
  switch (level) {
    case Level::Debug: return G_LOG_LEVEL_DEBUG;
    case Level::Info: return G_LOG_LEVEL_INFO;
    case Level::Warning: return G_LOG_LEVEL_WARNING;
    case Level::Error: return G_LOG_LEVEL_CRITICAL;
  }
  return G_LOG_LEVEL_INFO;
}

// The journal's priorities (syslog's numbers).
const char* journal_priority(Level level) {
  switch (level) {
    case Level::Debug: return "7";
    case Level::Info: return "6";
    case Level::Warning: return "4";
    case Level::Error: return "3";
  }
  return "6";
}

// One line of valid UTF-8: line breaks and other control characters escaped.
std::string one_line(std::string_view message) {
  const std::string text = first_chars(utf8_lossy(message), kMaxMessageChars);
  std::string line;
  line.reserve(text.size());
  for (char c : text) {
    if (c == '\n') line += "\\n";
    else if (c == '\r') line += "\\r";
    else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') line += '?';
    else line += c;
  }
  return line;
}

bool stderr_is_journal() {
  static const bool journal = g_log_writer_is_journald(STDERR_FILENO);
  return journal;
}

// The journal takes every kept line; a terminal only warnings and errors unless verbose.
void to_glib(Level level, std::string_view subsystem, const std::string& message) {
  const bool journal = stderr_is_journal();
  if (!journal && level < Level::Warning && !verbose()) return;
  const std::string sub(subsystem);
  const std::string text = sub + ": " + message;
  const GLogField fields[] = {
      {"MESSAGE", text.c_str(), -1},
      {"PRIORITY", journal_priority(level), -1},
      {"GLIB_DOMAIN", "roamdesk", -1},
      {"RDK_SUBSYSTEM", sub.c_str(), -1},
  };
  const size_t count = G_N_ELEMENTS(fields);
  if (journal) {
    g_log_writer_journald(glib_level(level), fields, count, nullptr);
    return;
  }
  gchar* line = g_log_writer_format_fields(glib_level(level), fields, count, FALSE);
  std::fprintf(stderr, "%s\n", line);
  g_free(line);
}

}  // namespace

void start(const Options& options) {
  debug_kept = options.verbose;
  // A second start (tests) leaves the first file to the threads that may hold it.
  log_file = new LogFile(options.folder, LogFile::kDefaultMaxBytes, [](const std::string& why) {
    to_glib(Level::Warning, "log", "log file not used: " + why + "; lines go to stderr or the journal only");
  });
}

bool verbose() { return debug_kept; }

void write(Level level, std::string_view subsystem, std::string_view message) {
  if (level == Level::Debug && !verbose()) return;
  const std::string text = one_line(redact_text(message));
  to_glib(level, subsystem, text);
  if (LogFile* file = log_file.load()) {
    file->append(local_time_text("%Y-%m-%dT%H:%M:%S.%f%:z") + " " + level_name(level) + " " + std::string(subsystem) + ": " + text);
  }
}

void on_change(Level level, std::string_view subsystem, std::string_view key, std::string_view outcome,
               std::string_view detail) {
  static std::mutex mutex;
  static std::map<std::string, std::string, std::less<>> last;
  bool changed;
  {
    std::lock_guard lock(mutex);
    auto [slot, added] = last.try_emplace(std::string(key));
    changed = added || slot->second != outcome;
    slot->second = outcome;
  }
  std::string message = std::string(key) + ": " + std::string(outcome);
  if (!detail.empty()) message += " (" + std::string(detail) + ")";
  write(changed ? level : Level::Debug, subsystem, message);
}

void flush(std::chrono::milliseconds deadline) {
  if (LogFile* file = log_file.load()) file->flush(deadline);
}

std::optional<std::string> file_unused_because() {
  LogFile* file = log_file.load();
  return file ? file->unused_because() : std::nullopt;
}

std::string took(std::chrono::steady_clock::time_point since) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since);
  return std::to_string(elapsed.count()) + " ms";
}

}  // namespace rdk::log
