// The service manager's side of the notifications: a datagram socket bound where
// $NOTIFY_SOCKET points receives every message whole; the watchdog period follows
// $WATCHDOG_USEC and $WATCHDOG_PID; stderr carries priority prefixes only on the journal.

#include "core/service/service_notify.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "core/service/service_messages.h"
#include "core/service/service_status.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// A datagram socket standing in for the manager's, bound to a path or an abstract name.
class Manager_socket {
 public:
  // A leading '@' stands for the zero byte that marks a Linux abstract name. The name is copied
  // whole, so it has to fit into sun_path.
  explicit Manager_socket(const std::string& name) {
    // Non-blocking, so that received() ends once the queue is empty instead of waiting for another
    // message.
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, name.data(), name.size());
    if (name[0] == '@') addr.sun_path[0] = '\0';
    // Counts only the bytes in use. In an abstract name each counted byte is significant, so
    // passing the full structure size would bind a different name, padded with zeros.
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) == 0;
  }
  ~Manager_socket() { ::close(fd_); }
  bool bound() const { return bound_; }
  // Drains what has been queued so far. Each recv takes exactly one datagram, so the vector shows
  // message boundaries as well as text; anything beyond 4096 bytes of a message would be cut off.
  std::vector<std::string> received() {
    std::vector<std::string> out;
    char buf[4096];
    for (;;) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n < 0) break;
      out.emplace_back(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

TEST(Service_notifier, EveryMessageArrivesAsOneDatagramAtAPathAndAtAnAbstractName) {
  Temp_dir dir;
  // Abstract names live outside the file system, where the temporary directory cannot keep them
  // apart; the process id separates parallel runs.
  const std::string abstract = "@ksv_test_notify_" + std::to_string(::getpid());
  for (const std::string& name : {(dir.path() / "notify").string(), abstract}) {
    SCOPED_TRACE(name);
    Manager_socket manager(name);
    ASSERT_TRUE(manager.bound());
    Service_notifier n(name);
    ASSERT_TRUE(n.enabled());
    EXPECT_TRUE(n.ready());
    // A newline separates assignments in the notification protocol, so one inside the status text
    // has to arrive as a space.
    EXPECT_TRUE(n.status("recording 4 thermometers, 12,345 points\nsecond line"));
    EXPECT_TRUE(n.watchdog());
    EXPECT_TRUE(n.stopping());
    // The datagrams wait in the socket until read, so the sends and this check can share one
    // thread, and the order is checked too.
    EXPECT_EQ(manager.received(),
              (std::vector<std::string>{
                  "READY=1", "STATUS=recording 4 thermometers, 12,345 points second line",
                  "WATCHDOG=1", "STOPPING=1"}));
  }
}

TEST(Service_notifier, NoManagerOrAnUnusableNameSendsNothingAndDoesNotFail) {
  Temp_dir dir;
  // One slash plus as many characters as sun_path holds, which is one byte too many for the
  // address.
  const std::string too_long = "/" + std::string(sizeof(sockaddr_un{}.sun_path), 'x');
  for (const std::string& name : {std::string(), std::string("relative/notify"), too_long}) {
    Service_notifier n(name);
    EXPECT_FALSE(n.enabled()) << name;
    EXPECT_FALSE(n.ready()) << name;
  }
  // Named, but nobody listens there (the manager went): the send fails quietly.
  Service_notifier gone((dir.path() / "absent").string());
  // Being enabled depends on the form of the name, not on whether a socket exists there; only the
  // send finds that out.
  EXPECT_TRUE(gone.enabled());
  EXPECT_FALSE(gone.watchdog());
}

TEST(Watchdog_ping_period, HalfTheTimeoutForThisProcessOnly) {
  struct Case {
    // Pointers let a row tell an unset variable, null, from an empty one.
    const char* usec;
    const char* pid;
    std::optional<std::chrono::milliseconds> want;
  };
  // Half the time-out in whole milliseconds, but at least 1: 30000000 us is 30 s and gives 15000
  // ms, while 1000 us would give 0.5 ms and is raised to 1. A missing or empty pid matches this
  // process; another pid or malformed text gives no period. Zero, negative, non-numeric and
  // overflowing time-outs also give none.
  const Case cases[] = {
      {"30000000", nullptr, 15000ms},  // WatchdogSec=30
      {"30000000", "", 15000ms},
      {"30000000", "4242", 15000ms},  // our own pid
      {"30000000", "4243", std::nullopt},
      {"30000000", "42x", std::nullopt},
      {"1000", nullptr, 1ms},
      {"1", nullptr, 1ms},
      {"0", nullptr, std::nullopt},
      {"", nullptr, std::nullopt},
      {nullptr, nullptr, std::nullopt},
      {"-5", nullptr, std::nullopt},
      {"30s", nullptr, std::nullopt},
      {"99999999999999999999999", nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(watchdog_ping_period(c.usec, c.pid, 4242), c.want)
        << (c.usec ? c.usec : "(unset)") << " / " << (c.pid ? c.pid : "(unset)");
  }
}

// Reads until end of file, which a pipe reports only after its write end is closed; the caller
// must close that first or this blocks.
std::string read_all(int fd) {
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

// The texts are far smaller than a pipe's buffer, so writing them before anyone reads does not
// block.
TEST(Service_messages, PrefixesEveryLineOnlyWhenAskedTo) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  Service_messages(fds[1], true).write(Service_priority::error, "journal unavailable");
  Service_messages(fds[1], true).write(Service_priority::warning, "two\nlines\n");
  // An empty message still yields one line, while the final newline of "two\nlines\n" above adds
  // no empty third one.
  Service_messages(fds[1], true).write(Service_priority::notice, "");
  Service_messages(fds[1], false).write(Service_priority::notice, "plain\ntext");
  ::close(fds[1]);
  EXPECT_EQ(read_all(fds[0]), "<3>journal unavailable\n<4>two\n<4>lines\n<5>\nplain\ntext\n");
  ::close(fds[0]);
}

// A real file supplies a genuine device and inode pair to compare with. The text must be exactly
// "device:inode": a wrong inode, a trailing character or a missing part is refused, as are a null
// text and a bad descriptor.
TEST(Service_messages, TheJournalStreamIsRecognisedByItsDeviceAndInode) {
  Temp_dir dir;
  const std::string file = (dir.path() / "stream").string();
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  struct stat st {};
  ASSERT_EQ(::fstat(::fileno(f), &st), 0);
  const std::string dev = std::to_string(st.st_dev);
  const std::string ino = std::to_string(st.st_ino);
  const std::string same = dev + ":" + ino;
  const std::string other_inode = dev + ":" + std::to_string(st.st_ino + 1);
  const std::string trailing = same + "x";
  EXPECT_TRUE(is_journal_stream(same.c_str(), ::fileno(f)));
  for (const char* text : {other_inode.c_str(), trailing.c_str(), ino.c_str(), ":", "", "a:b"})
    EXPECT_FALSE(is_journal_stream(text, ::fileno(f))) << text;
  EXPECT_FALSE(is_journal_stream(nullptr, ::fileno(f)));
  EXPECT_FALSE(is_journal_stream(same.c_str(), -1));
  std::fclose(f);
}

}  // namespace

namespace {

TEST(Service_status, ReadsAsTheAdministratorExpects) {
  struct Case {
    Service_state state;
    const char* want;
  };
  // Each row holds three flags, then the number of thermometers and of points. The third flag
  // turns plain waiting into a pause that also reports the points so far. Only a count of exactly
  // 1 takes the singular; 0 is plural.
  const Case cases[] = {
      {{true, true, false, 4, 12345}, "recording 4 thermometers, 12,345 points"},
      {{true, true, false, 1, 1}, "recording 1 thermometer, 1 point"},
      {{true, true, false, 2, 0}, "recording 2 thermometers, 0 points"},
      {{true, true, false, 4, 4000000}, "recording 4 thermometers, 4,000,000 points"},
      {{false, false, false, 4, 0}, "waiting for the adapter"},
      {{false, false, true, 4, 999}, "paused, waiting for the adapter; 999 points so far"},
      {{true, false, false, 4, 10}, "connected, not recording"},
  };
  for (const Case& c : cases) EXPECT_EQ(service_status_text(c.state), c.want);
  EXPECT_EQ(grouped(0), "0");
  EXPECT_EQ(grouped(999), "999");
  EXPECT_EQ(grouped(1000), "1,000");
  // The largest 64-bit value has 20 digits, so its leading group has two.
  EXPECT_EQ(grouped(18446744073709551615u), "18,446,744,073,709,551,615");
}

}  // namespace
