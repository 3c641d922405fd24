/*
 * Sends state messages as datagrams to a named Unix socket and works out the watchdog ping period
 * from two environment values. The constructor only checks that the name makes an address; send
 * builds the address again for each message and opens the socket on first use, keeping it until
 * destruction. The other message methods all go through send, so without a usable name each of
 * them returns false.
 */
#include "core/service/service_notify.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {

// The address of `name`, or none when it does not fit sun_path.
bool make_address(const std::string& name, sockaddr_un& addr, socklen_t& length) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (name.empty() || (name[0] != '/' && name[0] != '@')) return false;
  if (name.size() > sizeof addr.sun_path) return false;
  // A path needs room for its terminating NUL; an abstract name is exactly its bytes.
  if (name[0] == '/' && name.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, name.data(), name.size());
  if (name[0] == '@') addr.sun_path[0] = '\0';
  // The length covers only the bytes in use, because in an abstract name every counted byte is
  // part of the name: "/run/n" gives the offset plus 7, "@abc" the offset plus 4.
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() +
                                  (name[0] == '/' ? 1 : 0));
  return true;
}

}  // namespace

Service_notifier::Service_notifier(std::string socket_name) : name_(std::move(socket_name)) {
  sockaddr_un addr;
  socklen_t length = 0;
  usable_ = make_address(name_, addr, length);
}

Service_notifier Service_notifier::from_environment() {
  const char* name = std::getenv("NOTIFY_SOCKET");
  return Service_notifier(name != nullptr ? name : "");
}

Service_notifier::~Service_notifier() {
  if (fd_ >= 0) ::close(fd_);
}

Service_notifier::Service_notifier(Service_notifier&& other) noexcept
    : name_(std::move(other.name_)), usable_(other.usable_), fd_(other.fd_) {
  // The moved-from notifier gives up the descriptor, or its destructor would close the one now
  // held here.
  other.usable_ = false;
  other.fd_ = -1;
}

bool Service_notifier::send(std::string_view message) {
  if (!usable_) return false;
  sockaddr_un addr;
  socklen_t length = 0;
  make_address(name_, addr, length);
  if (fd_ < 0) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return false;
  }
  // The socket is never connected: each datagram carries its address, so the next send reaches
  // whoever is bound to the name by then.
  const ssize_t n = ::sendto(fd_, message.data(), message.size(), MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&addr), length);
  return n == static_cast<ssize_t>(message.size());
}

bool Service_notifier::status(std::string_view text) {
  std::string line = "STATUS=";
  line.append(text);
  // Starts at 7, the length of "STATUS=", so that only the caller's text is changed.
  for (std::size_t i = 7; i < line.size(); ++i)
    if (line[i] == '\n' || line[i] == '\r') line[i] = ' ';
  return send(line);
}

namespace {

template <class T>
bool whole_number(const char* text, T& out) {
  if (text == nullptr || *text == '\0') return false;
  const char* end = text + std::strlen(text);
  const auto [p, ec] = std::from_chars(text, end, out);
  return ec == std::errc() && p == end;
}

}  // namespace

std::optional<std::chrono::milliseconds> watchdog_ping_period(const char* watchdog_usec,
                                                              const char* watchdog_pid,
                                                              long self_pid) {
  std::uint64_t usec = 0;
  if (!whole_number(watchdog_usec, usec) || usec == 0) return std::nullopt;
  if (watchdog_pid != nullptr && *watchdog_pid != '\0') {
    long pid = 0;
    if (!whole_number(watchdog_pid, pid) || pid != self_pid) return std::nullopt;
  }
  // At least a millisecond, so that a tiny timeout still gets a timer that runs.
  const std::uint64_t ms = usec / 2000;
  // Half the timeout, rounded down: 30000000 microseconds give 15000 ms, while 1500 give 0 and so
  // become 1.
  return std::chrono::milliseconds(ms > 0 ? ms : 1);
}

std::optional<std::chrono::milliseconds> watchdog_ping_period_from_environment() {
  return watchdog_ping_period(std::getenv("WATCHDOG_USEC"), std::getenv("WATCHDOG_PID"),
                              static_cast<long>(::getpid()));
}
