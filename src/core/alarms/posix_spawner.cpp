/*
 * Starts a program with posix_spawn and follows it through its pid and a pipe from its standard
 * error. spawn() hands both to a Posix_child, which owns the read end and reaps the process. Once
 * status_ is set, poll() and kill() leave the pid alone, because the system may have given it to
 * another process.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/alarms/alarm_command.h"

namespace {

class Posix_child : public Child_process {
 public:
  Posix_child(pid_t pid, int err_fd) : pid_(pid), err_fd_(err_fd) {}
  // Neither kills nor waits: a child still running is left to itself.
  ~Posix_child() override {
    if (err_fd_ >= 0) ::close(err_fd_);
  }
  Posix_child(const Posix_child&) = delete;
  Posix_child& operator=(const Posix_child&) = delete;

  std::optional<int> poll() override {
    if (status_) return status_;
    int st = 0;
    const pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      // Without WUNTRACED, waitpid reports only ended children, so one that did not exit was
      // killed by a signal. Exit code 3 gives 3; signal 9 gives 137.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    } else if (r < 0 && errno == ECHILD) {
      // -1 lies outside the values above, and setting it stops a child that can no longer be
      // waited for from counting as running.
      status_ = -1;  // reaped elsewhere
    } else {
      read_errors();
    }
    return status_;
  }

  void kill() override {
    // The group is signalled first, through the negative pid; the second signal still reaches a
    // child that has moved to another group.
    if (status_) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int st = 0;
    // Leaving when a signal interrupts the wait would leave the killed child unreaped.
    while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    status_ = 128 + SIGKILL;
  }

  std::string first_error_line() override {
    // The poll() that finds the child ended does not read the pipe, so its last output is fetched
    // here.
    read_errors();
    std::string line = err_.substr(0, err_.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line.substr(0, 200);
  }

 private:
  // Reads what waits in the pipe; beyond the first line's room it is read and dropped, so that
  // a talkative child never blocks on a full pipe.
  void read_errors() {
    if (err_fd_ < 0) return;
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(err_fd_, buf, sizeof buf);
      if (n > 0) {
        // At most 512 bytes are added to at most 511, so err_ stays below 1024 bytes however much
        // the child writes.
        if (err_.size() < 512 && err_.find('\n') == std::string::npos)
          err_.append(buf, static_cast<std::size_t>(std::min<ssize_t>(n, 512)));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) {
        ::close(err_fd_);
        err_fd_ = -1;
      }
      // Also reached when the pipe is empty but open (EAGAIN). The descriptor is then kept for the
      // next call. This relies on the O_NONBLOCK set in spawn(); a blocking read would stall the
      // caller.
      return;
    }
  }

  pid_t pid_;
  int err_fd_;
  std::string err_;
  std::optional<int> status_;
};

// Ties the init and destroy calls to a scope, so that each return from spawn() releases both
// objects. Copying is deleted because two copies would destroy them twice.
struct Spawn_setup {
  posix_spawn_file_actions_t files;
  posix_spawnattr_t attr;
  Spawn_setup() {
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attr);
  }
  ~Spawn_setup() {
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
  }
  Spawn_setup(const Spawn_setup&) = delete;
  Spawn_setup& operator=(const Spawn_setup&) = delete;
};

}  // namespace

std::unique_ptr<Child_process> Posix_spawner::spawn(const std::string& program,
                                                    const std::vector<std::string>& env,
                                                    std::string& error) {
  int fds[2];
  // Close-on-exec keeps both ends out of other children. A write end inherited by one of them
  // would hold back the end of file here.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  Spawn_setup s;
  posix_spawn_file_actions_addopen(&s.files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&s.files, 1, "/dev/null", O_WRONLY, 0);
  // The duplicate on descriptor 2 does not carry close-on-exec, so it survives into the program.
  posix_spawn_file_actions_adddup2(&s.files, fds[1], 2);
  // Its own process group, so that a time-out kills what it started too; the signals this
  // program ignores or blocks are the child's default again.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, sig);
  posix_spawnattr_setflags(&s.attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // 0 makes the child's pid its group id, which is why kill() can signal -pid_.
  posix_spawnattr_setpgroup(&s.attr, 0);
  posix_spawnattr_setsigmask(&s.attr, &none);
  posix_spawnattr_setsigdefault(&s.attr, &defaults);

  std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (const std::string& v : env) envp.push_back(const_cast<char*>(v.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  // The error number is the return value, not errno. Success or not, the parent must then close
  // its write end, or the read end would never see end of file.
  const int rc = ::posix_spawn(&pid, program.c_str(), &s.files, &s.attr, argv.data(), envp.data());
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    error = std::strerror(rc);
    return nullptr;
  }
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  // The object takes over closing the read end. Only that end was made non-blocking, so the
  // child's standard error still blocks as usual.
  return std::make_unique<Posix_child>(pid, fds[0]);
}
