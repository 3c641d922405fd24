// The load trial of the remote view: the program on the simulated network (four thermometers,
// recording, journal on), first with 100 clients that each load the page, /api/v1/state,
// /api/v1/points and /metrics once a second, then with 500 idle connections that send a head
// byte by byte (slowloris) while one client asks for /metrics five times a second. Prints the
// polling period against its setting, the points in the store against the journal, the GUI
// thread's longest stall, and what the clients got.
//   ksv_remote_load [SECONDS]   (the first phase's length, default 60; the second is a third)

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "core/data/data_series.h"
#include "core/session/session.h"
#include "gui/common/qt_timer_service.h"
#include "gui/mainwindow/mainform.h"
#include "net/remote_server.h"
#include "net/remote_view.h"
#include "support/scripted_prompt_service.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

int connect_to(quint16 port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One request on a keep-alive connection; the answer's status, or 0 on a failure.
int exchange(int fd, const std::string& target, std::string& body) {
  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: load\r\n\r\n";
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size()))
    return 0;
  std::string in;
  char buf[65536];
  std::size_t want = std::string::npos;
  while (want == std::string::npos || in.size() < want) {
    const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
    if (got <= 0) return 0;
    in.append(buf, static_cast<std::size_t>(got));
    const std::size_t end = in.find("\r\n\r\n");
    if (end != std::string::npos && want == std::string::npos) {
      const std::size_t cl = in.find("Content-Length: ");
      if (cl == std::string::npos || cl > end) return 0;
      want = end + 4 + std::stoul(in.substr(cl + 16));
    }
  }
  body = in.substr(in.find("\r\n\r\n") + 4);
  return std::stoi(in.substr(9, 3));
}

struct Tally {
  std::mutex m;
  long ok = 0, failed = 0;
  double max_ms = 0, sum_ms = 0;
  void add(bool good, double ms) {
    std::lock_guard lock(m);
    (good ? ok : failed)++;
    if (good) {
      sum_ms += ms;
      max_ms = std::max(max_ms, ms);
    }
  }
  void print(const char* what) {
    std::printf("%-34s %ld answered, %ld failed; %.2f ms on average, %.1f ms at most\n", what, ok,
                failed, ok ? sum_ms / ok : 0.0, max_ms);
  }
};

// A browser's second: the page, the state, the new points and the metrics on one connection.
void page_client(quint16 port, std::atomic<bool>& stop, Tally& tally, int index) {
  std::this_thread::sleep_for(std::chrono::milliseconds(index * 10));  // spread over the second
  long long since = 0;
  while (!stop) {
    const auto next = Clock::now() + std::chrono::seconds(1);
    const int fd = connect_to(port);
    std::string body;
    for (const std::string& target :
         {std::string("/"), std::string("/api/v1/state"),
          "/api/v1/points?since=" + std::to_string(since), std::string("/metrics")}) {
      const auto t0 = Clock::now();
      const int status = fd < 0 ? 0 : exchange(fd, target, body);
      tally.add(status == 200,
                std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      if (status == 200 && target == "/api/v1/state") {
        const std::size_t at = body.find("\"now_utc_ms\":");
        if (at != std::string::npos) since = std::stoll(body.substr(at + 13)) - 2000;
      }
    }
    if (fd >= 0) ::close(fd);
    std::this_thread::sleep_until(next);
  }
}

// 500 connections that never finish their head: a byte every few seconds, reconnecting when the
// server closes one.
void slowloris(quint16 port, std::atomic<bool>& stop, std::atomic<long>& reconnects) {
  std::vector<int> fds(500, -1);
  while (!stop) {
    for (int& fd : fds) {
      if (stop) break;
      if (fd >= 0 && ::send(fd, "X", 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) continue;
      if (fd >= 0) {
        ::close(fd);
        ++reconnects;
      }
      fd = connect_to(port);
      if (fd >= 0) ::send(fd, "GET / HTTP/1.1\r\nHost: x\r\nX-", 27, MSG_NOSIGNAL);
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
  }
  for (int fd : fds)
    if (fd >= 0) ::close(fd);
}

long journal_points(const std::filesystem::path& db_path) {
  sqlite3* db = nullptr;
  long n = -1;
  if (sqlite3_open_v2(db_path.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT count(*) FROM points p JOIN graph g ON g.id = p.graph "
                       "WHERE g.recording = (SELECT max(id) FROM recording)",
                       -1, &st, nullptr);
    if (st != nullptr && sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

// Joins `threads` once each has set its flag in `finished`, serving the event loop meanwhile (they
// may be waiting for an answer).
void join_all(std::vector<std::thread>& threads, std::atomic<int>& finished) {
  while (finished < static_cast<int>(threads.size()))
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  for (auto& t : threads) t.join();
  threads.clear();
}

// Runs the event loop for `seconds`.
void run_for(double seconds) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < seconds * 1000) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Mean spacing of the points of every graph measured within [from, to) UTC ms.
double mean_spacing_ms(const Data_store& store, std::int64_t from, std::int64_t to) {
  double sum = 0;
  long n = 0;
  for (const Data_ptr& g : store) {
    std::int64_t last = -1;
    for (int i = 0; i < g->count(); ++i) {
      const auto t = g->utc_ms(i);
      if (!t || *t < from || *t >= to) continue;
      if (last >= 0) sum += static_cast<double>(*t - last), ++n;
      last = *t;
    }
  }
  return n ? sum / n : 0;
}

std::int64_t utc_now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const double seconds = argc > 1 ? std::max(5.0, std::atof(argv[1])) : 60.0;
  Temp_dir tmp;
  const std::filesystem::path dir = tmp.path() / "demo";
  {
    std::ofstream(tmp.path() / "exe") << "stand-in\n";
    QProcess script;
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(KSV_SOURCE_DIR "/scripts/make_demo_folder.sh"),
                  QString::fromStdString((tmp.path() / "exe").string()),
                  QString::fromStdString(dir.string())});
    if (!script.waitForFinished(30000) || script.exitCode() != 0) {
      std::fprintf(stderr, "the demo folder could not be made\n");
      return 1;
    }
    std::ofstream ini(dir / "ksvmon.ini", std::ios::binary | std::ios::app);
    for (const char* l : {"ResetRate=0", "SilenceRate=0", "GarbageRate=0", "StatusErrorRate=0",
                          "UnplugRate=0", "[Remote]", "Enabled=1", "Port=0"})
      ini << l << "\r\n";
  }
  Scripted_prompt_service prompts;
  Qt_timer_service timers;
  auto program = std::make_unique<Program>(dir, prompts, timers, Program::Options{false, {}});
  program->start();
  Session& session = program->session();
  QElapsedTimer wait;
  wait.start();
  while (!session.adapter_connected() && wait.elapsed() < 10000) run_for(0.05);
  Remote_server* server = program->remote().server();
  if (!session.adapter_connected() || server == nullptr || !session.start_recording()) {
    std::fprintf(stderr, "the program did not connect, record and serve\n");
    return 1;
  }
  const quint16 port = server->port();
  const unsigned period = session.polling().DataTimer().interval();
  const auto nodes = session.net_config().nodes().size();

  // The GUI thread's stalls: a 5 ms timer that notes the longest gap between its ticks.
  double stall_ms = 0;
  auto last_tick = Clock::now();
  bool measuring = false;
  QTimer beat;
  beat.setTimerType(Qt::PreciseTimer);
  QObject::connect(&beat, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    if (measuring)
      stall_ms = std::max(stall_ms,
                          std::chrono::duration<double, std::milli>(now - last_tick).count() - 5);
    last_tick = now;
  });
  beat.start(5);

  run_for(5);  // the recording settles
  const std::int64_t quiet_from = utc_now();
  run_for(std::min(20.0, seconds / 3));
  const std::int64_t load_from = utc_now();
  const double quiet = mean_spacing_ms(session.store(), quiet_from, load_from);

  std::atomic<bool> stop{false};
  std::atomic<int> finished{0};
  Tally pages;
  std::vector<std::thread> clients;
  measuring = true;
  last_tick = Clock::now();
  for (int i = 0; i < 100; ++i)
    clients.emplace_back([&, i] {
      page_client(port, stop, pages, i);
      ++finished;
    });
  run_for(seconds);
  measuring = false;
  stop = true;
  const std::int64_t load_to = utc_now();
  join_all(clients, finished);
  const double loaded = mean_spacing_ms(session.store(), load_from, load_to);
  const double stall_load = stall_ms;

  stop = false;
  finished = 0;
  stall_ms = 0;
  std::atomic<long> reconnects{0};
  Tally metrics;
  measuring = true;
  last_tick = Clock::now();
  clients.emplace_back([&] {
    slowloris(port, stop, reconnects);
    ++finished;
  });
  clients.emplace_back([&] {
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the idle connections are in
    while (!stop) {
      const auto t0 = Clock::now();
      const int fd = connect_to(port);
      std::string body;
      const int status = fd < 0 ? 0 : exchange(fd, "/metrics", body);
      if (fd >= 0) ::close(fd);
      metrics.add(status == 200 && body.find("ksvmon_up") != std::string::npos,
                  std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ++finished;
  });
  run_for(std::max(10.0, seconds / 3));
  measuring = false;
  const int open_at_end = server->connection_count();
  stop = true;
  join_all(clients, finished);

  session.stop_recording();
  long stored = 0;
  for (const Data_ptr& g : session.store()) stored += g->count();
  program->window().close();
  QApplication::processEvents();
  program.reset();
  const long journaled = journal_points(dir / "journal.sqlite");

  const double nominal = static_cast<double>(period) * static_cast<double>(nodes);
  std::printf("thermometers %zu, DataTimer %u ms: each polled every %.0f ms\n", nodes, period,
              nominal);
  std::printf("%-34s %.1f ms quiet, %.1f ms under load (%+.2f %%)\n", "point spacing per graph",
              quiet, loaded, 100 * (loaded / nominal - 1));
  std::printf("%-34s %ld in the store, %ld in the journal\n", "points", stored, journaled);
  std::printf("%-34s %.1f ms with 100 clients, %.1f ms with 500 idle connections\n",
              "GUI thread's longest stall", stall_load, stall_ms);
  pages.print("100 clients, 4 requests a second:");
  metrics.print("/metrics beside 500 idle ones:");
  std::printf("%-34s %ld reconnects, %d connections open at the end\n", "idle connections",
              reconnects.load(), open_at_end);
  const bool held = std::abs(loaded / nominal - 1) <= 0.05 && stored == journaled &&
                    stall_load <= 50 && stall_ms <= 50 && pages.failed == 0 &&
                    metrics.failed == 0 && metrics.ok > 0;
  std::printf("%s\n", held ? "the load trial holds" : "THE LOAD TRIAL FAILS");
  return held ? 0 : 1;
}
