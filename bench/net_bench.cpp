// The remote view: the metrics of a window with many thermometers, and the GUI thread's cost of
// one /api/v1/state request through the real server.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "core/session/session.h"
#include "gui/common/qt_timer_service.h"
#include "gui/mainwindow/mainform.h"
#include "main_window_fixture.h"
#include "net/exposition.h"
#include "net/remote_server.h"
#include "net/responder.h"
#include "net/session_source.h"

namespace {

std::vector<std::uint32_t> addresses(int n) {
  std::vector<std::uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(0x100 + static_cast<std::uint32_t>(i));
  return out;
}

// A window whose `n` thermometers each answered once.
void answer_all(Main_window_fixture& f, int n) {
  for (int i = 0; i < n; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%X 01 00 %.4f %.4f", 0x100 + i, 100 + i * 0.37, 20 + i * 0.1);
    f.reply(input_report(line));
  }
}

// The exposition of `range(0)` thermometers as a scrape gets it: the session's counters, values,
// alarms and reset counts read through its source, then the text format written.
void BM_metrics_render(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Main_window_fixture f(addresses(n), n);
  f.start();
  answer_all(f, n);
  const Session_remote_source source(f.window().session());
  std::vector<Remote_thermometer> list;
  std::string out;
  for (auto _ : state) {
    out.clear();
    source.thermometers(list);
    Remote::render_metrics(list, source.status(), Remote::Exposition::text_004, out);
    benchmark::DoNotOptimize(out.data());
  }
  if (list.size() != static_cast<std::size_t>(n) || !list.back().has_values)
    state.SkipWithError("the thermometers were not all measured");
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_metrics_render)->Arg(4)->Arg(64)->Unit(benchmark::kMicrosecond);

// The largest answer of /api/v1/points: 100,000 points of 8 graphs out of a store of
// `range(0)` points a graph, found by bisection, written as JSON (the head parsed, no socket).
void BM_points_answer(benchmark::State& state) {
  Main_window_fixture f(addresses(4), 4);
  f.start();
  Data_store& store = f.window().session().store();
  const auto per_graph = static_cast<int>(state.range(0));
  for (int k = 0; k < per_graph; ++k)
    for (std::uint32_t a = 0; a < 4; ++a)
      store.add_values(0x100 + a, {100.0f + k * 1e-4f, 20.0f + k * 1e-5f}, k / 86400.0,
                       Wall_time{1798699265123LL + k * 1000LL, 180});
  const Session_remote_source source(f.window().session());
  Remote::Responder responder(source);
  const std::string head = "GET /api/v1/points?since=1798699265123 HTTP/1.1\r\nHost: b\r\n\r\n";
  std::string out;
  for (auto _ : state) {
    out.clear();
    const Remote::Head_result h = Remote::parse_head(head);
    responder.answer(h.request, true, out);
    benchmark::DoNotOptimize(out.data());
  }
  if (out.find("\"more\":true") == std::string::npos) state.SkipWithError("not a full answer");
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_points_answer)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

double thread_cpu_ns() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e9 + ts.tv_nsec;
}

// One keep-alive GET /api/v1/state from a client thread to the real server; the time counted is
// the GUI thread's CPU time from the request's sending to the answer's arrival: the event loop's
// wake-up, the socket reads and writes, the head, the source and the JSON.
void BM_state_request_gui_thread(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Main_window_fixture f(addresses(n), n);
  f.start();
  answer_all(f, n);
  Qt_timer_service timers;
  const Session_remote_source source(f.window().session());
  Remote_server server(source, timers, nullptr);
  Remote_config config;
  config.port = 0;
  config.trusted = parse_trusted(QStringLiteral("127.0.0.1"), nullptr);
  QString error;
  if (!server.listen(config, error)) {
    state.SkipWithError("no server");
    return;
  }
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(server.port());
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    state.SkipWithError("no connection");
    return;
  }
  const std::string request = "GET /api/v1/state HTTP/1.1\r\nHost: bench\r\n\r\n";
  std::mutex m;
  std::condition_variable cv;
  int go = 0;
  bool stop = false;
  std::atomic<bool> done{false};
  std::atomic<bool> failed{false};
  QObject waker;
  std::thread client([&] {
    std::string in;
    char buf[65536];
    for (int round = 1;; ++round) {
      {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return go >= round || stop; });
        if (stop) return;
      }
      if (::send(fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size()))
        failed = true;
      // Until the whole answer is in: its head and Content-Length bytes.
      in.clear();
      std::size_t want = std::string::npos;
      while (!failed && (want == std::string::npos || in.size() < want)) {
        const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
        if (got <= 0) {
          failed = true;
          break;
        }
        in.append(buf, static_cast<std::size_t>(got));
        const std::size_t end = in.find("\r\n\r\n");
        if (end != std::string::npos && want == std::string::npos) {
          const std::size_t cl = in.find("Content-Length: ");
          want = end + 4 + std::stoul(in.substr(cl + 16));
        }
      }
      done = true;
      QMetaObject::invokeMethod(
          &waker, [] {}, Qt::QueuedConnection);  // wakes the loop
    }
  });
  int round = 0;
  for (auto _ : state) {
    done = false;
    const double t0 = thread_cpu_ns();
    {
      std::lock_guard lock(m);
      go = ++round;
    }
    cv.notify_one();
    while (!done && !failed) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    state.SetIterationTime((thread_cpu_ns() - t0) / 1e9);
  }
  {
    std::lock_guard lock(m);
    stop = true;
  }
  cv.notify_one();
  client.join();
  ::close(fd);
  if (failed) state.SkipWithError("the request failed");
}
BENCHMARK(BM_state_request_gui_thread)
    ->Arg(4)
    ->Arg(64)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
