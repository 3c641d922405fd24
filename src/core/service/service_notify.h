#pragma once
// Talking to the service manager as systemd's sd_notify does, without libsystemd: one datagram
// per message ("READY=1", "STATUS=…", "WATCHDOG=1", "STOPPING=1") to the Unix socket named by
// $NOTIFY_SOCKET, a file path or, with a leading '@', an abstract name. Sends never block and
// never raise SIGPIPE: a manager that is gone or slow costs nothing. Not thread-safe; one owner.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

class Service_notifier {
 public:
  // `socket_name` as $NOTIFY_SOCKET gives it; empty (no service manager) sends nothing.
  explicit Service_notifier(std::string socket_name);
  // From $NOTIFY_SOCKET.
  static Service_notifier from_environment();
  ~Service_notifier();
  Service_notifier(const Service_notifier&) = delete;
  Service_notifier& operator=(const Service_notifier&) = delete;
  Service_notifier(Service_notifier&& other) noexcept;
  Service_notifier& operator=(Service_notifier&& other) = delete;

  // There is a manager to tell (the name is one a Unix socket address can hold).
  bool enabled() const { return usable_; }
  // One datagram; false when there is no manager or it did not take it.
  bool send(std::string_view message);
  bool ready() { return send("READY=1"); }
  bool watchdog() { return send("WATCHDOG=1"); }
  bool stopping() { return send("STOPPING=1"); }
  // Line breaks would end the assignment early: they become spaces.
  bool status(std::string_view text);

 private:
  std::string name_;
  bool usable_ = false;
  int fd_ = -1;
};

// How often to ping the watchdog: half of $WATCHDOG_USEC, as the manager asks; none when the
// watchdog is off, the value is not a positive number of microseconds, or $WATCHDOG_PID is set
// and names another process (the ping is meant for our parent or child then).
std::optional<std::chrono::milliseconds> watchdog_ping_period(const char* watchdog_usec,
                                                              const char* watchdog_pid,
                                                              long self_pid);
std::optional<std::chrono::milliseconds> watchdog_ping_period_from_environment();
