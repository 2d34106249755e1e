#include "platform/process.h"

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/os_error.h"
#include "core/file_descriptor.h"

extern char** environ;

namespace rdk {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Without a process descriptor (kernels before 5.3) the exit is noticed by
// checking this often.
constexpr milliseconds kExitCheckTick{10};

struct Pipe {
  FileDescriptor read;
  FileDescriptor write;
};

Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Failure{os_error_text(errno)};
  return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

// A NULL-terminated char* array over `items`, valid while `items` lives.
std::vector<char*> c_array(const std::vector<std::string>& items) {
  std::vector<char*> out;
  for (const auto& s : items) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

struct Spawned {
  pid_t pid;
  FileDescriptor out;
  FileDescriptor err;
};

// Stdin is a pipe whose writing end is closed at once: the child reads an empty
// input. The output pipes are made only for the streams the run captures.
Result<Spawned> spawn(const ProcessRequest& request) {
  auto in = make_pipe();
  if (!in) return in.failure();
  Pipe out, err;
  if (!request.share_streams) {
    auto made_err = make_pipe();
    if (!made_err) return made_err.failure();
    err = std::move(made_err.value());
    if (!request.stdout_fd) {
      auto made_out = make_pipe();
      if (!made_out) return made_out.failure();
      out = std::move(made_out.value());
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.value().read.get(), STDIN_FILENO);
  if (request.stdout_fd) posix_spawn_file_actions_adddup2(&actions, *request.stdout_fd, STDOUT_FILENO);
  if (out.write.is_open()) posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
  if (err.write.is_open()) posix_spawn_file_actions_adddup2(&actions, err.write.get(), STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  // The app's threads may block or ignore signals; the child starts with neither.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, pipe_signal;
  sigemptyset(&none);
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (request.deadline) {
    flags |= POSIX_SPAWN_SETPGROUP;  // group id = the child's id, so the deadline can end the whole group
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  posix_spawnattr_setflags(&attributes, flags);

  std::vector<std::string> argv_items{request.program};
  argv_items.insert(argv_items.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv = c_array(argv_items);
  std::vector<char*> envp = request.env ? c_array(*request.env) : std::vector<char*>();
  pid_t pid = 0;
  const int error = ::posix_spawnp(&pid, request.program.c_str(), &actions, &attributes, argv.data(),
                                   request.env ? envp.data() : environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return Failure{os_error_text(error)};
  return Spawned{pid, std::move(out.read), std::move(err.read)};
}

// Keeps the last kMaxCapturedBytes; trimming only now and then keeps appends cheap.
void append_capped(std::string& buffer, const char* data, size_t size) {
  buffer.append(data, size);
  if (buffer.size() > 2 * kMaxCapturedBytes) buffer.erase(0, buffer.size() - kMaxCapturedBytes);
}

void trim_to_cap(std::string& buffer) {
  if (buffer.size() > kMaxCapturedBytes) buffer.erase(0, buffer.size() - kMaxCapturedBytes);
}

// One read from a ready pipe; closes it at its end.
void read_once(FileDescriptor& fd, std::string& into) {
  char chunk[64 * 1024];
  ssize_t n;
  do {
    n = ::read(fd.get(), chunk, sizeof chunk);
  } while (n < 0 && errno == EINTR);
  if (n > 0) append_capped(into, chunk, static_cast<size_t>(n));
  else if (n == 0 || errno != EAGAIN) fd.reset();
}

// The child's end as waitpid reports it. `status` stays empty when the child is
// gone without one (someone else reaped it).
struct Reaped {
  bool ended = false;
  std::optional<int> status;
};

Reaped reap(pid_t pid, int options) {
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid, &status, options);
  } while (done < 0 && errno == EINTR);
  if (done == pid) return {true, status};
  if (done < 0 && errno == ECHILD) return {true, std::nullopt};
  return {};
}

int poll_timeout(std::optional<Clock::time_point> until, bool tick) {
  milliseconds wait = milliseconds::max();
  if (until) {
    wait = std::chrono::ceil<milliseconds>(*until - Clock::now());
    wait = std::max(wait, milliseconds(0));
  }
  if (tick) wait = std::min(wait, kExitCheckTick);
  return wait == milliseconds::max() ? -1 : static_cast<int>(std::min<long long>(wait.count(), 60'000));
}

// Reads both pipes until the child has exited and the pipes are at their end or
// the drain grace after the exit has passed; kills the group at the deadline.
ProcessExit collect(Spawned& child, std::optional<milliseconds> deadline) {
  FileDescriptor exit_fd(static_cast<int>(::syscall(SYS_pidfd_open, child.pid, 0)));
  for (const FileDescriptor* pipe : {&child.out, &child.err}) {
    if (pipe->is_open()) ::fcntl(pipe->get(), F_SETFL, O_NONBLOCK);
  }
  std::optional<Clock::time_point> kill_at;
  if (deadline) kill_at = Clock::now() + *deadline;
  std::optional<Clock::time_point> drain_until;
  Reaped reaped;
  ProcessExit exit;

  for (;;) {
    if (!reaped.ended) reaped = reap(child.pid, WNOHANG);
    if (!reaped.ended && kill_at && Clock::now() >= *kill_at) {
      ::kill(-child.pid, SIGKILL);  // the child is not reaped yet, so its group id is still its own
      reaped = reap(child.pid, 0);
      exit.timed_out = true;
    }
    if (reaped.ended && !drain_until) drain_until = Clock::now() + kOutputDrainGrace;
    if (drain_until && (Clock::now() >= *drain_until || (!child.out.is_open() && !child.err.is_open()))) break;

    pollfd fds[] = {{child.out.get(), POLLIN, 0}, {child.err.get(), POLLIN, 0},
                    {reaped.ended ? -1 : exit_fd.get(), POLLIN, 0}};
    const bool tick = !reaped.ended && !exit_fd.is_open();
    if (::poll(fds, 3, poll_timeout(drain_until ? drain_until : kill_at, tick)) <= 0) continue;
    if (fds[0].revents) read_once(child.out, exit.out);
    if (fds[1].revents) read_once(child.err, exit.err);
  }

  trim_to_cap(exit.out);
  trim_to_cap(exit.err);
  if (const auto& status = reaped.status) {
    if (WIFEXITED(*status)) exit.code = WEXITSTATUS(*status);
    if (WIFSIGNALED(*status)) exit.signal = WTERMSIG(*status);
  }
  return exit;
}

}  // namespace

Result<ProcessExit> run_process(const ProcessRequest& request) {
  auto child = spawn(request);
  if (!child) return child.failure();
  return collect(child.value(), request.deadline);
}

Status start_process(const std::string& program, const std::vector<std::string>& args) {
  auto child = spawn({.program = program, .args = args, .env = std::nullopt, .share_streams = true});
  if (!child) return child.failure();
  // The main loop reaps the child when it ends (and drops the watch with it).
  g_child_watch_add(child.value().pid, [](GPid, gint, gpointer) {}, nullptr);
  return {};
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
