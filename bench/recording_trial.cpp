// The real program in a real window (run it under Xvfb: bench/recording_trial.sh), recording on
// the simulated network with "Вся запись" and "Авто" on and every graph already holding
// --points points; after --seconds of recording on the real clock it prints the process's CPU
// time per reply, read from /proc/self/stat: user and system time of every thread, so the
// journal's writer with its fsyncs, Qt's own threads and the simulated network (which runs on
// the GUI thread with the program) are all in it; the same again to the nanosecond
// (CLOCK_PROCESS_CPUTIME_ID). Then each thread's share from /proc/self/task/*/schedstat, and the
// simulated network's own part of the GUI thread, counted by the simulator itself: what is left
// is the program's. With --stall 1, the GUI thread's longest
// stall instead: a 10 ms timer measures how late it comes (bench/stall_trial.sh runs it while
// another process writes and syncs the same disk; --dir puts the program folder, with its
// journal, on that disk), and the window's size changes every 2 s as a user's drag would, so
// that the settings are written again too. Both cost CPU of their own, so the CPU figure of a
// stall run is not the program's.

#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "app/startup.h"
#include "core/protocol/ksv.h"
#include "core/session/session.h"
#include "gui/chart/chart_plot.h"
#include "gui/common/prompt_service.h"
#include "gui/common/qt_timer_service.h"
#include "gui/graphs/chart_view.h"
#include "gui/graphs/graphs_page.h"
#include "gui/mainwindow/mainform.h"
#include "sim/sim_controller.h"

namespace {

const std::uint32_t addresses[] = {0x1A, 0x1B, 0x2C, 0x2D};

// User plus system time in a stat file of /proc (the process's or a thread's), seconds.
double cpu_seconds(const std::string& stat_file) {
  std::ifstream in(stat_file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto paren = text.rfind(')');
  if (paren == std::string::npos || paren + 2 > text.size()) return 0;
  // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
  std::istringstream fields(text.substr(paren + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i) {
    if (i == 12) utime = std::stoull(field);
    if (i == 13) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double process_cpu_seconds() { return cpu_seconds("/proc/self/stat"); }

// The same to the nanosecond, as the scheduler counts it: /proc/self/stat's 10 ms ticks make a
// minute's figure uncertain by a few per cent, and a thread's share by far more.
double process_cpu_ns_seconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A thread's time on the CPU, the first field of its schedstat (nanoseconds).
double thread_cpu_ns_seconds(const std::filesystem::path& task) {
  std::ifstream in(task / "schedstat");
  unsigned long long ns = 0;
  in >> ns;
  return static_cast<double>(ns) / 1e9;
}

// Each thread's name and CPU time by its id (the GUI thread carries the program's name).
std::map<std::string, std::pair<std::string, double>> thread_cpu_seconds() {
  std::map<std::string, std::pair<std::string, double>> out;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    const std::string tid = task.path().filename().string();
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (tid == std::to_string(::getpid())) name = "GUI thread";
    out[tid] = {name, thread_cpu_ns_seconds(task.path())};
  }
  return out;
}

// A trial has nobody to answer a box: each is printed and answered "no".
class Printed_prompts : public Qt_prompt_service {
 public:
  void error(QWidget*, const QString& text) override { print(text); }
  void message(QWidget*, const QString& text) override { print(text); }
  Answer question(QWidget*, const QString& text, bool) override {
    print(text);
    return Answer::no;
  }

 private:
  static void print(const QString& text) {
    std::fprintf(stderr, "recording trial: box: %s\n", text.toUtf8().constData());
  }
};

std::uint64_t replies(Session& session) {
  std::uint64_t n = 0;
  for (const std::uint32_t a : addresses)
    if (const Exchange_counters* c = session.exchange().find(a)) n += c->replies;
  return n;
}

void write_folder(const std::string& dir) {
  std::ofstream(dir + "/ksvmon.ini", std::ios::binary)
      << "[App]\r\nAdapter=1\r\nLog=1\r\nPolling_time=0\r\n"
         "[PrevSettings]\r\nLastAdapter=KSV Simulator #SIM0001\r\n"
         "[Adapters]\r\nA1=KSV Simulator\r\n"
         "[Simulator]\r\nEnabled=1\r\nProduct=KSV Simulator\r\nSerial=SIM0001\r\n"
         "Addresses=1A,1B,2C,2D\r\nTemperature=15\r\nStep=20\r\nRo=100\r\n";
  std::ofstream(dir + "/lnc.txt", std::ios::binary)
      << "0000001A\r\nT1\r\n0000001B\r\nT2\r\n0000002C\r\nT3\r\n0000002D\r\nT4\r\n";
  std::ofstream lgc(dir + "/lgc.txt", std::ios::binary);
  for (const std::uint32_t a : addresses)
    for (int k : {1, 2}) lgc << "(" << std::hex << a << std::dec << " " << k << ") ff 1\r\n";
}

// How late a 10 ms timer on the GUI thread comes, tick after tick: a tick that comes 60 ms
// after the one before means the thread was held 50 ms.
class Stall_probe {
 public:
  Stall_probe() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(period_ms);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
  }
  void start() {
    last_ = Clock::now();
    timer_.start();
  }
  void stop() { timer_.stop(); }
  // "longest stall …" with the 99.9th percentile and the stalls over 50 ms.
  std::string summary() {
    if (late_ms_.empty()) return "no ticks";
    std::sort(late_ms_.begin(), late_ms_.end());
    const double top = late_ms_.back();
    const double p999 = late_ms_[late_ms_.size() * 999 / 1000];
    const auto over = late_ms_.end() - std::upper_bound(late_ms_.begin(), late_ms_.end(), goal_ms);
    char text[200];
    std::snprintf(text, sizeof text,
                  "GUI thread: longest stall %.1f ms (goal %.0f), 99.9%% %.1f ms, %ld over %.0f ms "
                  "in %zu ticks of %d ms",
                  top, goal_ms, p999, static_cast<long>(over), goal_ms, late_ms_.size(), period_ms);
    return text;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr int period_ms = 10;
  static constexpr double goal_ms = 50;
  void tick() {
    const Clock::time_point now = Clock::now();
    const double gap = std::chrono::duration<double, std::milli>(now - last_).count();
    late_ms_.push_back(std::max(0.0, gap - period_ms));
    last_ = now;
  }
  QTimer timer_;
  Clock::time_point last_;
  std::vector<double> late_ms_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  set_up_application();
  int seconds = 60;
  long points = 1000000;
  int page = 0;  // the tab shown while recording: 0 the graphs, 1 the log
  bool stall = false;
  std::string parent;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--seconds") seconds = std::stoi(argv[i + 1]);
    if (arg == "--points") points = std::stol(argv[i + 1]);
    if (arg == "--page") page = std::stoi(argv[i + 1]);
    if (arg == "--dir") parent = argv[i + 1];
    if (arg == "--stall") stall = std::stoi(argv[i + 1]) != 0;
  }
  const auto made =
      parent.empty()
          ? std::make_unique<QTemporaryDir>()
          : std::make_unique<QTemporaryDir>(QString::fromStdString(parent + "/ksv-trial-XXXXXX"));
  QTemporaryDir& dir = *made;
  if (!dir.isValid()) {
    std::fprintf(stderr, "recording trial: no folder in %s\n", parent.c_str());
    return 1;
  }
  write_folder(dir.path().toStdString());
  Printed_prompts prompts;
  Qt_timer_service timers;
  Program::Options options;
  options.real_adapters = false;
  Program program(dir.path().toStdString(), prompts, timers, options);
  Session& session = program.session();
  Sim_controller* sim = program.simulator();
  if (sim == nullptr) {
    std::fprintf(stderr, "recording trial: no simulated network\n");
    return 1;
  }
  // The record so far: a point a second for `points` seconds on every graph, the values the
  // same thermometers give (their drift and noise), so that the recording goes on where the
  // record left off, as a recording of days does, instead of jumping from other values.
  std::map<std::uint32_t, std::vector<std::vector<float>>> answers;
  for (const std::uint32_t a : addresses)
    for (std::uint64_t k = 0; k < 97; ++k) {
      Sim_network::Answer reply = sim->network().answer(Ksv::get_data_cmd(a), k * 37000);
      std::string line = reply.frame;
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      if (!line.empty() && line.front() == ':') line.erase(0, 1);
      const Ksv::Parsed_data parsed = Ksv::parse_response(line);
      std::vector<float> values = Ksv::to_values(parsed.data);
      if (!parsed.invalid && values.size() >= 2) answers[a].push_back(std::move(values));
    }
  for (const std::uint32_t a : addresses)
    if (answers[a].empty()) {
      std::fprintf(stderr, "recording trial: the simulated thermometer %X gave no values\n", a);
      return 1;
    }
  for (long k = 0; k < points; ++k)
    for (const std::uint32_t a : addresses) {
      const std::vector<std::vector<float>>& v = answers[a];
      session.store().add_values(a, v[static_cast<std::size_t>(k) % v.size()], k / 86400.0);
    }
  program.start();
  for (int i = 0; i < 1000 && !session.adapter_connected(); ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    ::usleep(10000);
  }
  if (!session.adapter_connected()) {
    std::fprintf(stderr, "recording trial: the simulated adapter did not connect\n");
    return 1;
  }
  Chart_view& view = program.window().graphs().chart_view();
  view.time_auto_box().click();
  view.value_auto_box().click();
  sim->set_count_cpu(true);
  program.window().pages().setCurrentIndex(page);
  session.start_recording();
  QApplication::processEvents();
  // What the chart drew for the replies: whole replots, strips (and their area), nothing.
  auto& plot = static_cast<Chart_plot&>(view.plot());
  const int strips0 = plot.strip_replots(), still0 = plot.still_replots();
  int replots = 0, strips = 0, still = 0, counted = strips0;
  double strip_px = 0;
  bool measuring = true;
  QObject::connect(&plot, &QCustomPlot::afterReplot, [&] {
    if (!measuring) return;
    ++replots;
    if (plot.strip_replots() != counted)
      for (const QRect& part : plot.last_region()) strip_px += part.width() * part.height();
    counted = plot.strip_replots();
  });
  const double cpu0 = process_cpu_seconds();
  const double ns0 = process_cpu_ns_seconds();
  const auto threads0 = thread_cpu_seconds();
  const std::uint64_t sim0 = sim->cpu_ns();
  const std::uint64_t replies0 = replies(session);
  // Read before the event loop ends: the program closes its journal (and its thread) on quit.
  double cpu = 0, cpu_ns = 0, sim_cpu = 0;
  std::map<std::string, std::pair<std::string, double>> threads;
  std::uint64_t n = 0;
  Stall_probe probe;
  if (stall) probe.start();
  // A user's resize: the settings' write follows it.
  QTimer resize;
  int step = 0;
  QObject::connect(&resize, &QTimer::timeout, [&] {
    TMainFrm& frm = program.window();
    frm.resize(frm.width() + (++step % 2 ? 8 : -8), frm.height());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&frm, &release);
  });
  if (stall) resize.start(2000);
  QTimer::singleShot(seconds * 1000, &app, [&] {
    probe.stop();
    resize.stop();
    cpu = process_cpu_seconds() - cpu0;
    cpu_ns = process_cpu_ns_seconds() - ns0;
    threads = thread_cpu_seconds();
    sim_cpu = static_cast<double>(sim->cpu_ns() - sim0) / 1e9;
    n = replies(session) - replies0;
    measuring = false;
    strips = plot.strip_replots() - strips0;
    still = plot.still_replots() - still0;
    QApplication::quit();
  });
  QApplication::exec();
  const auto per_reply = [n](double s) {
    return n > 0 ? s * 1000.0 / static_cast<double>(n) : 0.0;
  };
  std::printf(
      "recording trial: %d s, %ld points a graph before, %llu replies, %.3f s CPU, "
      "%.3f ms CPU per reply (goal 0.5): the whole process\n"
      "  the same to the nanosecond: %.3f s CPU, %.3f ms per reply; by thread:\n",
      seconds, points, static_cast<unsigned long long>(n), cpu, per_reply(cpu), cpu_ns,
      per_reply(cpu_ns));
  // By name, each thread counted from the start or from its birth, to the nanosecond.
  std::map<std::string, double> by_name;
  double listed = 0;
  for (const auto& [tid, thread] : threads) {
    const auto before = threads0.find(tid);
    const double used = thread.second - (before != threads0.end() ? before->second.second : 0.0);
    by_name[thread.first] += used;
    listed += used;
  }
  for (const auto& [name, used] : by_name)
    std::printf("  %-16s %.3f ms per reply\n", name.c_str(), per_reply(used));
  // Qt's pooled threads end after a while idle; their time stays in the process's.
  std::printf("  threads ended meanwhile %.3f ms per reply\n",
              per_reply(std::max(cpu_ns - listed, 0.0)));
  std::printf(
      "  of the GUI thread, the simulated network's own work %.3f ms per reply\n"
      "  the program without the simulated network: %.3f ms per reply\n",
      per_reply(sim_cpu), per_reply(cpu_ns - sim_cpu));
  std::printf(
      "  the chart: %d replots, %d of them strips (%.0f px drawn each), %d nothing to draw\n",
      replots, strips, strips > 0 ? strip_px / strips : 0.0, still);
  if (stall) std::printf("recording trial: %s\n", probe.summary().c_str());
  session.stop_recording();
  const auto closing = std::chrono::steady_clock::now();
  program.window().end_session();
  std::printf("recording trial: close %.0f ms\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - closing)
                  .count());
  return n > 0 ? 0 : 1;
}
