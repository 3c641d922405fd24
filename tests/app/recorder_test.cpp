// ksvmon-recorder as a service runs it: a child process with no display, on the simulated
// network, in a folder of its own. It records from the start, a kill -9 and a restart go on with
// the same recording, SIGTERM ends it in order, a second copy on the folder ends at once, bad
// arguments and unreadable settings end with their statuses; the service manager's socket sees
// READY, STATUS and the watchdog's pings, which stop when the polling loop hangs.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/fileio/atomic_file.h"
#include "core/journal/journal_file.h"
#include "core/journal/journal_reader.h"
#include "core/netconfig/net_config.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The committed points of a recording by graph id, in order, bit for bit.
using Points = std::map<std::int64_t, std::vector<std::pair<std::uint64_t, std::uint64_t>>>;

struct Journal_view {
  std::vector<Journal_recording> recordings;
  Points points;  // of the last recording
  std::size_t count() const {
    std::size_t n = 0;
    for (const auto& [g, v] : points) n += v.size();
    return n;
  }
};

Journal_view read_journal(const std::filesystem::path& file) {
  Journal_view out;
  try {
    const Journal_reader reader(file);
    out.recordings = reader.recordings();
    if (out.recordings.empty()) return out;
    reader.points(out.recordings.back().id, [&](const Journal_point_row& p) {
      out.points[p.graph].emplace_back(bits(p.t), bits(p.value));
    });
  } catch (const Journal_error&) {
  }
  return out;
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The service manager's notification socket: every datagram with the time it came.
class Notify_socket {
 public:
  explicit Notify_socket(std::string path) : path_(std::move(path)) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Notify_socket() { ::close(fd_); }
  bool bound() const { return bound_; }
  const std::string& path() const { return path_; }

  struct Message {
    Steady::time_point when;
    std::string text;
  };
  // What has come by now.
  const std::vector<Message>& poll() {
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd_, buf, sizeof buf, 0)) >= 0;)
      got_.push_back({Steady::now(), std::string(buf, static_cast<std::size_t>(n))});
    return got_;
  }
  std::vector<Steady::time_point> pings() {
    std::vector<Steady::time_point> out;
    for (const Message& m : poll())
      if (m.text == "WATCHDOG=1") out.push_back(m.when);
    return out;
  }
  bool seen(const std::string& text) {
    for (const Message& m : poll())
      if (m.text == text) return true;
    return false;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
  std::vector<Message> got_;
};

class Recorder_process : public ::testing::Test {
 protected:
  Recorder_process() : dir(tmp / "rec") {
    std::filesystem::create_directories(dir);
    write_ini();
    Net_config config;
    config.add(0x1A, u"first");
    config.add(0x2B, u"second");
    EXPECT_TRUE(config.save(dir / "lnc.txt").saved);
  }
  ~Recorder_process() override {
    for (QProcess* p : {&child, &other}) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(10000);
      }
    }
  }

  // The simulated network of two thermometers polled as fast as the link allows; no lgc.txt:
  // every thermometer is recorded. The journal's commits reach the disk only with `sync`: the
  // tests that do not look at durability do not wait on a busy disk.
  void write_ini(bool sync = false) {
    std::ofstream ini(dir / "ksvmon.ini", std::ios::binary);
    for (const char* l :
         {"[App]", "Log=1", "Polling_time=0", "[Timing]", "timeout=100", "waiting=100", "update=0",
          "[Journal]", sync ? "Sync=1" : "Sync=0", "[Adapters]", "A1=KSV Simulator", "[Simulator]",
          "Enabled=1", "Addresses=1A,2B"})
      ini << l << "\r\n";
  }

  // No display of any kind; what a test adds on top.
  static QProcessEnvironment environment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "NOTIFY_SOCKET",
                             "WATCHDOG_USEC", "WATCHDOG_PID", "JOURNAL_STREAM"})
      env.remove(QString::fromLatin1(name));
    return env;
  }

  static void start(QProcess& p, const QStringList& args, const QProcessEnvironment& env,
                    const char* exe = KSV_RECORDER_EXE) {
    p.setProcessEnvironment(env);
    p.start(QString::fromLatin1(exe), args);
    ASSERT_TRUE(p.waitForStarted(30000));
  }
  void start_child(const QProcessEnvironment& env = environment(),
                   const char* exe = KSV_RECORDER_EXE) {
    start(child, {QStringLiteral("--dir"), QString::fromStdString(dir.string())}, env, exe);
  }

  // Waits until the journal's last recording holds more than `n` committed points.
  void wait_for_points(std::size_t n) {
    const auto deadline = Steady::now() + 60s;
    while (read_journal(dir / "journal.sqlite").count() <= n) {
      ASSERT_LT(Steady::now(), deadline) << "no points in the journal";
      ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
      std::this_thread::sleep_for(50ms);
    }
  }
  void signal_child(int number) {
    ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), number), 0);
    ASSERT_TRUE(child.waitForFinished(60000));
  }

  Temp_dir tmp;
  std::filesystem::path dir;
  QProcess child;
  QProcess other;
};

// With the real sync, as a user has it: what a kill leaves is the point here. On a busy disk the
// commits wait on it, hence the long waits for points.
TEST_F(Recorder_process, RecordsGoesOnAfterKillNineAndEndsInOrderOnSigterm) {
  write_ini(true);
  start_child();
  wait_for_points(20);
  signal_child(SIGKILL);
  const Journal_view killed = read_journal(dir / "journal.sqlite");
  ASSERT_EQ(killed.recordings.size(), 1u);
  EXPECT_TRUE(killed.recordings.back().open);
  EXPECT_EQ(killed.points.size(), 4u);  // R and T of both thermometers

  start_child();
  wait_for_points(killed.count() + 20);
  // The same recording: what was committed before the kill is still its beginning.
  Journal_view going_on = read_journal(dir / "journal.sqlite");
  ASSERT_EQ(going_on.recordings.size(), 1u);
  EXPECT_EQ(going_on.recordings.back().id, killed.recordings.back().id);
  for (const auto& [graph, points] : killed.points) {
    const auto& now = going_on.points[graph];
    ASSERT_GE(now.size(), points.size()) << graph;
    EXPECT_TRUE(std::equal(points.begin(), points.end(), now.begin())) << graph;
  }

  signal_child(SIGTERM);
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
  // Closed in order: every point committed and the log folded into the file, the folder free,
  // the recording left open to go on with at the next start.
  std::error_code ec;
  EXPECT_FALSE(std::filesystem::exists(dir / "journal.sqlite-wal", ec) &&
               std::filesystem::file_size(dir / "journal.sqlite-wal", ec) > 0);
  const Journal_view ended = read_journal(dir / "journal.sqlite");
  ASSERT_EQ(ended.recordings.size(), 1u);
  EXPECT_TRUE(ended.recordings.back().open);
  EXPECT_GE(ended.count(), going_on.count());
  EXPECT_TRUE(take_folder_lock(dir).lock.held());
  const std::string log = read_file(dir / "log.txt");
  EXPECT_NE(log.find("start record"), std::string::npos);
  EXPECT_NE(log.find("<---\t1A 01 00 "), std::string::npos);
}

// An lgc.txt it cannot use is told, left as it is (the recorder never writes it), and every
// thermometer is recorded all the same.
TEST_F(Recorder_process, AGraphConfigurationItCannotReadIsToldAndLeftAsItIs) {
  const std::string damaged = "(00001a 1) ff 1\r\n(00002b 1) ff0000 1\r\nnan inf\r\n";
  for (const bool as_folder : {true, false}) {
    SCOPED_TRACE(as_folder ? "a folder" : "damaged");
    std::filesystem::remove_all(dir / "lgc.txt");
    std::filesystem::remove_all(dir / "journal.sqlite");
    if (as_folder)
      std::filesystem::create_directories(dir / "lgc.txt");
    else
      std::ofstream(dir / "lgc.txt", std::ios::binary) << damaged;
    start_child();
    wait_for_points(8);
    signal_child(SIGTERM);
    EXPECT_EQ(child.exitCode(), 0);
    const std::string out =
        child.readAllStandardOutput().toStdString() + child.readAllStandardError().toStdString();
    EXPECT_NE(
        out.find((dir / "lgc.txt").string() + " cannot be read, every thermometer is recorded: "),
        std::string::npos)
        << out;
    // R and T of both without a configuration; the graphs read before the damage otherwise,
    // which name both thermometers.
    EXPECT_EQ(read_journal(dir / "journal.sqlite").points.size(), as_folder ? 4u : 2u);
    if (as_folder) {
      EXPECT_TRUE(std::filesystem::is_directory(dir / "lgc.txt"));
    } else {
      EXPECT_EQ(read_file(dir / "lgc.txt"), damaged);
    }
    for (const auto& e : std::filesystem::directory_iterator(dir))
      EXPECT_NE(e.path().filename().string().rfind("lgc-", 0), 0u) << e.path();
  }
}

// The adapter drops off the bus now and then and comes back: the recording pauses and goes on,
// one recording throughout.
TEST_F(Recorder_process, AnAdapterThatComesAndGoesPausesAndResumesTheRecording) {
  {
    std::ofstream ini(dir / "ksvmon.ini", std::ios::app | std::ios::binary);
    ini << "UnplugRate=0.05\r\nReplugDelay=300\r\nSeed=3\r\n";
  }
  start_child();
  const auto deadline = Steady::now() + 60s;
  for (;;) {
    const std::string log = read_file(dir / "log.txt");
    if (log.find("recording resumed") != std::string::npos) break;
    ASSERT_LT(Steady::now(), deadline) << "the recording never resumed:\n" << log.substr(0, 4000);
    ASSERT_EQ(child.state(), QProcess::Running);
    std::this_thread::sleep_for(100ms);
  }
  const std::size_t n = read_journal(dir / "journal.sqlite").count();
  wait_for_points(n + 4);  // and it records on
  const std::string log = read_file(dir / "log.txt");
  EXPECT_NE(log.find("recording paused: no adapter"), std::string::npos);
  EXPECT_EQ(read_journal(dir / "journal.sqlite").recordings.size(), 1u);
}

TEST_F(Recorder_process, ASecondCopyOnTheFolderEndsAtOnceWithStatus75) {
  start_child();
  wait_for_points(2);
  const auto before = Steady::now();
  start(other, {QStringLiteral("--dir"), QString::fromStdString(dir.string())}, environment());
  ASSERT_TRUE(other.waitForFinished(30000));
  EXPECT_LT(Steady::now() - before, 10s);
  EXPECT_EQ(other.exitCode(), 75);
  EXPECT_NE(other.readAllStandardError().toStdString().find("in use by another running copy"),
            std::string::npos);
  // The first records on undisturbed.
  const std::size_t n = read_journal(dir / "journal.sqlite").count();
  wait_for_points(n + 4);
}

TEST_F(Recorder_process, ArgumentsAndSettingsItCannotUseEndWithTheirStatus) {
  std::filesystem::create_directories(tmp / "no-net");
  std::filesystem::create_directories(tmp / "bad-ini" / "ksvmon.ini");  // a folder: unreadable
  { std::ofstream(tmp / "bad-ini" / "lnc.txt") << "0000001A\nfirst\n"; }
  { std::ofstream(tmp / "a-file") << ""; }
  struct Case {
    QStringList args;
    int status;
    const char* output;  // in stdout or stderr
  };
  const auto in = [this](const char* name) {
    return QString::fromStdString((tmp / name).string());
  };
  const Case cases[] = {
      {{QStringLiteral("--help")}, 0, "--dir"},
      {{QStringLiteral("--version")}, 0, "ksvmon-recorder " KSV_VERSION_TEXT},
      {{QStringLiteral("--bogus")}, 2, "bogus"},
      {{QStringLiteral("--dir")}, 2, "--dir"},
      {{QStringLiteral("--dir"), in("no-net"), QStringLiteral("extra")}, 2, "extra"},
      {{QStringLiteral("--dir"), in("no-net")}, 78, "lnc.txt"},
      {{QStringLiteral("--dir"), in("bad-ini")}, 78, "ksvmon.ini"},
      {{QStringLiteral("--dir"), in("a-file") + QStringLiteral("/sub")}, 73, "a-file"},
  };
  for (const Case& c : cases) {
    QProcess p;
    start(p, c.args, environment());
    ASSERT_TRUE(p.waitForFinished(30000));
    const std::string out =
        p.readAllStandardOutput().toStdString() + p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitCode(), c.status) << c.args.join(' ').toStdString() << "\n" << out;
    EXPECT_NE(out.find(c.output), std::string::npos) << c.args.join(' ').toStdString() << "\n"
                                                     << out;
  }
}

// READY once it records, a status a person can read, the watchdog's pings at half its time-out;
// the messages go to the journal's stream with their priorities; STOPPING at the end.
TEST_F(Recorder_process, TellsTheServiceManagerWhatItDoes) {
  Notify_socket manager((tmp / "notify").string());
  ASSERT_TRUE(manager.bound());
  const std::filesystem::path err = tmp / "stderr";
  { std::ofstream(err) << ""; }
  struct stat st {};
  ASSERT_EQ(::stat(err.c_str(), &st), 0);
  QProcessEnvironment env = environment();
  env.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromStdString(manager.path()));
  env.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("1000000"));
  env.insert(QStringLiteral("JOURNAL_STREAM"),
             QString::number(st.st_dev) + QLatin1Char(':') + QString::number(st.st_ino));
  child.setStandardErrorFile(QString::fromStdString(err.string()), QIODevice::Append);
  start_child(env);

  const auto deadline = Steady::now() + 60s;
  while (!manager.seen("READY=1")) {
    ASSERT_LT(Steady::now(), deadline) << "no READY=1";
    std::this_thread::sleep_for(20ms);
  }
  // Each datagram is timed as it comes.
  for (const auto until = Steady::now() + 3500ms; Steady::now() < until;) {
    manager.poll();
    std::this_thread::sleep_for(10ms);
  }
  const std::vector<Steady::time_point> pings = manager.pings();
  ASSERT_GE(pings.size(), 5u);
  for (std::size_t i = 1; i < pings.size(); ++i) {
    EXPECT_GT(pings[i] - pings[i - 1], 250ms) << i;
    EXPECT_LT(pings[i] - pings[i - 1], 1500ms) << i;
  }
  const std::regex recording("STATUS=recording 2 thermometers, [0-9,]+ points");
  bool status_seen = false;
  int ready = 0;
  for (const auto& m : manager.poll()) {
    status_seen = status_seen || std::regex_match(m.text, recording);
    ready += m.text == "READY=1";
  }
  EXPECT_TRUE(status_seen);
  EXPECT_EQ(ready, 1);

  signal_child(SIGTERM);
  EXPECT_EQ(child.exitCode(), 0);
  EXPECT_TRUE(manager.seen("STOPPING=1"));
  const std::string lines = read_file(err);
  EXPECT_NE(lines.find("<5>ksvmon-recorder " KSV_VERSION_TEXT " started in "), std::string::npos)
      << lines;
  EXPECT_NE(lines.find("<5>recording 2 thermometers"), std::string::npos) << lines;
  for (std::size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1)
    EXPECT_EQ(lines[at], '<') << lines.substr(at, 60);
}

// The polling loop made to hang after a few measurements (the test seam): the pings stop, so
// the service manager would restart the recorder.
TEST_F(Recorder_process, APollingLoopThatHangsStopsThePings) {
  Notify_socket manager((tmp / "notify").string());
  ASSERT_TRUE(manager.bound());
  QProcessEnvironment env = environment();
  env.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromStdString(manager.path()));
  env.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("1000000"));
  env.insert(QStringLiteral("KSV_TEST_HANG_AFTER"), QStringLiteral("12"));
  start_child(env, KSV_RECORDER_SEAMED_EXE);
  const auto deadline = Steady::now() + 60s;
  for (;;) {
    ASSERT_LT(Steady::now(), deadline) << "the pings went on";
    ASSERT_EQ(child.state(), QProcess::Running);
    const std::vector<Steady::time_point> pings = manager.pings();
    // Pinged before the hang, and silent for six periods since.
    if (pings.size() >= 2 && Steady::now() - pings.back() > 3s) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(manager.seen("READY=1"));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // What these tests look at is what the files hold, not that they reached the disk.
  Ksv::set_default_durability(Ksv::unsynced_durability());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
