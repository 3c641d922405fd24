// The chart of the graphs page: following the newest data while recording, and replots of a
// long record (4 graphs), offscreen.

#include <benchmark/benchmark.h>
#include <qcustomplot.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "alloc_count.h"
#include "core/adapter/timer.h"
#include "core/journal/journal_writer.h"
#include "core/log/log.h"
#include "core/netconfig/net_config.h"
#include "core/session/session.h"
#include "core/settings/app_settings.h"
#include "gui/chart/chart_plot.h"
#include "gui/chart/qcp_chart.h"
#include "gui/common/prompt_service.h"
#include "gui/graphs/chart_view.h"
#include "gui/graphs/graph_list.h"
#include "gui/graphs/graphs_page.h"
#include "gui/mainwindow/mainform.h"
#include "gui/mainwindow/session_host.h"
#include "main_window_fixture.h"
#include "support/manual_timer_service.h"
#include "support/scripted_prompt_service.h"
#include "support/temp_dir.h"

namespace {

constexpr double second = 1.0 / 86400.0;
constexpr double frame_15_min = 15.0 / 1440.0;

// A shown graphs page with graphs (1A, 1), (1A, 2), (1B, 1), (1B, 2) and `points` points each,
// one reply of each thermometer per second of record time; `idle` graphs of thermometers that do
// not answer, with ids (0x10000 + k, 1), come after them.
class Page_fixture {
 public:
  explicit Page_fixture(int points, int idle = 0) {
    host_ = std::make_unique<Session_host>(dir_.path(), clock_);
    Session& session = host_->session();
    session.log().set_enabled(false);
    Net_config config;
    config.add(0x1A, u"bench");
    config.add(0x1B, u"bench");
    session.set_net_config(config);
    page_ = std::make_unique<Graphs_page>(nullptr, prompts_, session, host_->chart());
    for (const std::uint32_t a : {0x1Au, 0x1Bu}) {
      page_->store().add({a, 1});
      page_->store().add({a, 2});
    }
    for (int k = 0; k < idle; ++k)
      page_->store().add({0x10000u + static_cast<std::uint32_t>(k), 1});
    page_->start_up(Chart_settings{});
    page_->resize(1200, 800);
    page_->show();
    for (int k = 0; k < points; ++k) reply();
    QApplication::processEvents();
  }
  ~Page_fixture() {
    page_.reset();
    host_.reset();
  }

  // One measured-values reply of each thermometer, as the main window handles it.
  void reply() {
    const double t = static_cast<double>(next_++) * second;
    const double drift = std::sin(static_cast<double>(next_) / 3000.0);
    for (const std::uint32_t a : {0x1Au, 0x1Bu}) {
      const std::vector<float> v = {static_cast<float>(109.7 + 0.4 * drift + (a & 1) * 0.3),
                                    static_cast<float>(25.0 + drift + (a & 1))};
      page_->store().add_values(a, v, t);
      page_->show_values(a, v);
      page_->follow_latest();
    }
  }
  double newest() const { return static_cast<double>(next_ - 1) * second; }
  Graphs_page& page() { return *page_; }
  QCustomPlot& plot() { return page_->plot(); }

 private:
  Temp_dir dir_;  // before the log, which writes into it
  Manual_timer_service clock_;
  Scripted_prompt_service prompts_;
  std::unique_ptr<Session_host> host_;
  std::unique_ptr<Graphs_page> page_;
  long long next_ = 0;
};

// A reply of each thermometer pushed into the page and the coalesced replot that follows it, an
// iteration each; the view must have followed to the newest 15 minutes.
void follow_page(benchmark::State& state, Page_fixture& f) {
  for (auto _ : state) {
    f.reply();
    QApplication::processEvents();
  }
  const Chart_view& view = f.page().chart_view();
  if (!(view.time_max() >= f.newest() && view.time_max() - view.time_min() < 2 * frame_15_min)) {
    state.SkipWithError("the view did not follow the newest data");
  }
}

// The chart's own part of following (no link, no log).
void BM_follow_latest_page(benchmark::State& state) {
  Page_fixture f(static_cast<int>(state.range(0)));
  follow_page(state, f);
}
BENCHMARK(BM_follow_latest_page)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The same with 600 points in the four lines and range(0) graphs more in the list, whose
// thermometers do not answer (their lines stay empty).
void BM_follow_latest_idle_graphs(benchmark::State& state) {
  Page_fixture f(600, static_cast<int>(state.range(0)));
  follow_page(state, f);
}
BENCHMARK(BM_follow_latest_idle_graphs)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Recording as the program does it, with range(0) points on each of 4 graphs already there: the
// window on the simulated adapter, "Запись" pressed, the log on and written to its file. One
// iteration is a poll cycle: the program's clock moves on by two polling periods, the polls of
// both thermometers go out through the link, their replies come back through it (parsed,
// stamped, stored, journaled, logged, shown in the graph list), then the event loop runs until
// the chart has drawn them, the view on the newest 15 minutes. CPU time of the whole process.
void BM_follow_latest(benchmark::State& state) {
  const std::vector<std::uint32_t> addresses = {0x1A, 0x1B};
  Main_window_fixture f(addresses, 2);
  f.start();
  Data_store& store = f.store();
  const auto points = static_cast<int>(state.range(0));
  for (int k = 0; k < points; ++k) {
    const double drift = std::sin(k / 3000.0);
    for (const std::uint32_t a : addresses) {
      const std::vector<float> v = {static_cast<float>(1078.0 + 4 * drift + (a & 1) * 3),
                                    static_cast<float>(20.0 + drift + (a & 1))};
      store.add_values(a, v, k * second, Wall_time{1798699265123LL + k * 1000LL, 180});
    }
  }
  if (!f.connect_simulator()) {
    state.SkipWithError("the simulated adapter did not connect");
    return;
  }
  Graphs_page& page = f.window().graphs();
  page.record_button().click();
  Session& session = page.session();
  const unsigned period = session.polling().DataTimer().interval();
  // Where following the history would have left the view: its newest point a tenth of a frame
  // before the right edge.
  page.chart_view().set_time_range(store.newest_time() - 0.9 * frame_15_min,
                                   store.newest_time() + 0.1 * frame_15_min);
  // The ticks in the middle of an iteration, so that each reply comes in the iteration of its
  // poll.
  f.advance_clock(period / 2);
  auto& plot = static_cast<Chart_plot&>(page.plot());
  int replots = 0;
  QObject::connect(&plot, &QCustomPlot::afterReplot, [&replots] { ++replots; });
  QApplication::processEvents();
  const int before_points = store.at(0)->count() + store.at(2)->count();
  const int strips_before = plot.strip_replots();
  const auto log_before = std::filesystem::file_size(session.log().path());
  for (auto _ : state) {
    const int before = replots;
    f.advance_clock(2ULL * period);
    while (replots == before) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  const Chart_view& view = page.chart_view();
  const int replied = store.at(0)->count() + store.at(2)->count() - before_points;
  const double newest = store.newest_time();
  // Four traffic lines of some 40 bytes each per iteration at least: a request and a reply of
  // each thermometer.
  const auto logged = std::filesystem::file_size(session.log().path()) - log_before;
  if (!session.log().enabled() || !session.log().file_ok() ||
      logged < 4 * 40 * static_cast<std::uintmax_t>(state.iterations())) {
    state.SkipWithError("the traffic did not reach the log file");
  }
  // Both values of every reply in the journal, once its writer has caught up.
  Journal_writer* writer = session.journal().store_journal().writer();
  if (!writer || !writer->sync(std::chrono::seconds(60)) ||
      writer->committed_points() < 2 * static_cast<std::uint64_t>(replied)) {
    state.SkipWithError("the replies did not reach the journal");
  }
  if (!session.recording() || replied != 2 * state.iterations() ||
      !(view.time_max() >= newest && view.time_max() - view.time_min() < 2 * frame_15_min)) {
    state.SkipWithError("the replies were not recorded with the view on the newest data");
  }
  state.counters["replies"] = replied;
  state.counters["log_bytes_per_cycle"] =
      static_cast<double>(logged) / static_cast<double>(state.iterations());
  state.counters["strips"] = plot.strip_replots() - strips_before;
}
BENCHMARK(BM_follow_latest)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

// A 15-minute frame in the middle of a long record.
void BM_replot_frame(benchmark::State& state) {
  Page_fixture f(static_cast<int>(state.range(0)));
  const double mid = f.newest() / 2;
  const Chart_view& view = f.page().chart_view();
  f.page().chart_view().set_time_range(mid - frame_15_min / 2, mid + frame_15_min / 2);
  if (std::abs(view.time_max() - view.time_min() - frame_15_min) > second) {
    state.SkipWithError("the view does not show the frame");
  }
  for (auto _ : state) f.plot().replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(BM_replot_frame)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The whole record ("Вся запись").
void BM_replot_whole(benchmark::State& state) {
  Page_fixture f(static_cast<int>(state.range(0)));
  Chart_view& view = f.page().chart_view();
  view.time_auto_box().setChecked(true);
  view.cbXAutoClick();
  if (!(view.time_min() <= 0.0 && view.time_max() >= f.newest())) {
    state.SkipWithError("the view does not show the whole record");
  }
  for (auto _ : state) f.plot().replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(BM_replot_whole)->Arg(1000000)->Arg(4000000)->Unit(benchmark::kMillisecond);

// One reply's whole path while recording with 4 graphs of 1,000,000 points (11.6 days, a
// point a second) and "Вся запись" on, all on the program's own clock: the polling sends its
// request to the device when its period comes round, the device answers 20 ms later, the input
// report goes through the main window (log on and written), then the event loop runs until the
// chart has drawn it; the journal commits (and syncs to disk) on that clock as the program does:
// with a reply once half its 750 ms period has gone since the last commit, else 750 ms on. CPU
// time of the whole process, the journal's thread and its fsyncs included. The replies' values
// vary as a noisy reading does; `value_auto` with "Авто".
void recording_cpu(benchmark::State& state, bool value_auto) {
  Main_window_fixture f({0x1A, 0x1B}, 2);
  constexpr int points = 1000000;
  f.set_clock((points + 1) * 1000ULL);
  f.start();
  Data_store& store = f.store();
  for (int k = 0; k < points; ++k) {
    const double drift = std::sin(k / 3000.0);
    for (const std::uint32_t a : {0x1Au, 0x1Bu}) {
      const std::vector<float> v = {static_cast<float>(109.7 + 0.4 * drift + (a & 1) * 0.3),
                                    static_cast<float>(25.0 + drift + (a & 1))};
      store.add_values(a, v, k * second, Wall_time{1798699265123LL + k * 1000LL, 180});
    }
  }
  Chart_view& view = f.window().graphs().chart_view();
  view.time_auto_box().setChecked(true);
  view.cbXAutoClick();
  if (value_auto) view.value_auto_box().click();
  if (!f.window().session().start_recording()) state.SkipWithError("the recording did not start");
  QApplication::processEvents();
  auto& plot = static_cast<Chart_plot&>(view.plot());
  int replots = 0;
  QObject::connect(&plot, &QCustomPlot::afterReplot, [&replots] { ++replots; });
  const int strips_before = plot.strip_replots(), still_before = plot.still_replots();
  // 16 readings a thermometer, the reply to a request of "<address> <number>".
  const auto reply_to = [](const std::string& request, int i) {
    const std::string address = request.substr(0, request.find(' '));
    return input_report(address + " 01 00 " + std::to_string(109.7351 + 0.01 * ((i * 7) % 16 - 8)) +
                        " " + std::to_string(25.0012 + 0.002 * ((i * 5) % 16 - 8)));
  };
  Journal_writer* journal = f.window().session().journal().store_journal().writer();
  if (journal == nullptr) state.SkipWithError("no journal");
  // The clock moves on only once the commit it made due is written, as real time would allow:
  // commits as the period has them, not one per burst of replies.
  const auto advance = [&](std::uint64_t ms) {
    f.advance_clock(ms);
    if (journal) journal->settle(std::chrono::seconds(10));
  };
  constexpr std::uint64_t reply_delay_ms = 20, step_ms = 10;
  std::uint64_t clock_ms = 0;
  int next = 0;
  f.device().take_requests();
  for (auto _ : state) {
    const int before = replots;
    std::vector<std::string> asked;
    for (std::uint64_t waited = 0; (asked = f.device().take_requests()).empty() && waited < 60000;
         waited += step_ms) {
      advance(step_ms);
      clock_ms += step_ms;
    }
    if (asked.empty()) {
      state.SkipWithError("the polling sent no request");
      break;
    }
    advance(reply_delay_ms);
    clock_ms += reply_delay_ms;
    f.reply(reply_to(asked.back(), next++ % 16));
    // The replot it asked for; a slow one may hold the next back (idle, not CPU).
    while (replots == before) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  const double newest = f.window().graphs().record_time();
  if (replots < state.iterations() || !(view.time_min() <= 0.0 && view.time_max() >= newest)) {
    state.SkipWithError("not every reply was drawn with the whole record in view");
  }
  state.counters["replots"] = replots;
  state.counters["strips"] = plot.strip_replots() - strips_before;
  state.counters["still"] = plot.still_replots() - still_before;
  // What the journal's commits on that clock had written by the last reply.
  if (journal) state.counters["journal_points"] = static_cast<double>(journal->committed_points());
  state.counters["clock_ms_per_reply"] =
      static_cast<double>(clock_ms) /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
void BM_recording_cpu(benchmark::State& state) { recording_cpu(state, false); }
void BM_recording_cpu_auto(benchmark::State& state) { recording_cpu(state, true); }
// A fixed count of replies: the fsyncs make the wall time, and so a timed count, vary widely.
BENCHMARK(BM_recording_cpu)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->Iterations(2000);
BENCHMARK(BM_recording_cpu_auto)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->Iterations(2000);

// The chart's own drawing of one reply: 4 thermometers' R lines (pen width 2, right axis) and T
// lines (width 1, left axis), range(0) points each over the whole width, antialiased, on a
// shown plot of the trial's size; each iteration one thermometer's R and T get a point, the
// chart's replot redraws the strip they change and paints it. Nothing else moves (fixed ranges with
// room for the new points), so every iteration takes the strip path. strip_px: the mean area
// of a strip drawn.
void BM_strip_replot(benchmark::State& state) {
  const auto points = static_cast<int>(state.range(0));
  constexpr int thermometers = 4, replies = 2000;
  Chart_plot plot;
  plot.resize(1100, 465);
  plot.yAxis2->setVisible(true);
  plot.show();
  Qcp_chart chart(plot);
  std::vector<std::unique_ptr<Chart_line>> r, t;
  // Noisy readings; while recording they warm up slowly, so that most replies bring a new
  // extreme into the last pixel column (a reply inside its extremes draws nothing).
  const auto warming = [points](long long k) {
    return k > points ? static_cast<double>(k - points) : 0.0;
  };
  const auto r_value = [&](int th, long long k) {
    return 108.0 + 1.5 * th + 0.02 * std::sin(static_cast<double>(k) / 5000.0) +
           0.004 * static_cast<double>((k * 7919 + th) % 11) + 4e-4 * warming(k);
  };
  const auto t_value = [&](int th, long long k) {
    return 16.0 + 4.0 * th + 0.05 * std::sin(static_cast<double>(k) / 4000.0) +
           0.01 * static_cast<double>((k * 104729 + th) % 13) + 1e-3 * warming(k);
  };
  for (int th = 0; th < thermometers; ++th) {
    r.push_back(chart.create_line());
    t.push_back(chart.create_line());
    auto* tq = dynamic_cast<Qcp_line*>(t.back().get());
    tq->set_value_axis(plot.yAxis);
    QPen pen = tq->graph()->pen();
    pen.setWidth(1);
    tq->graph()->setPen(pen);
    r.back()->set_color(0x2040E0u + static_cast<std::uint32_t>(th) * 0x300000u);
    t.back()->set_color(0x20A040u + static_cast<std::uint32_t>(th) * 0x000030u);
    for (int k = 0; k < points; ++k) {
      r.back()->add_point(k * second, r_value(th, k));
      t.back()->add_point(k * second, t_value(th, k));
    }
  }
  plot.xAxis->setRange(0, points * second * 1.05 + replies * second);
  plot.yAxis2->setRange(107, 115);
  plot.yAxis->setRange(15, 30);
  plot.replot();
  QApplication::processEvents();
  const int strips_before = plot.strip_replots(), still_before = plot.still_replots();
  double area = 0;
  int counted = plot.strip_replots();
  long long k = points;
  for (auto _ : state) {
    const int th = static_cast<int>(k % thermometers);
    r[static_cast<std::size_t>(th)]->add_point(static_cast<double>(k) * second, r_value(th, k));
    t[static_cast<std::size_t>(th)]->add_point(static_cast<double>(k) * second, t_value(th, k));
    ++k;
    QApplication::processEvents();  // the chart's coalesced replot, then the paint
    const QRect s = plot.last_strip();
    if (plot.strip_replots() != counted) area += static_cast<double>(s.width()) * s.height();
    counted = plot.strip_replots();
  }
  const int strips = plot.strip_replots() - strips_before;
  if (strips + plot.still_replots() - still_before != state.iterations())
    state.SkipWithError("not every reply took the strip path");
  state.counters["strips"] = strips;
  state.counters["strip_px"] =
      area / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_strip_replot)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->Iterations(2000);

// Until the chart widget has been painted (the window shown and drawn), at most a minute.
bool wait_for_chart_paint(const bool& painted) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!painted && std::chrono::steady_clock::now() < deadline)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  QApplication::processEvents();
  return painted;
}

// Sees the chart widget ("Chart") painted, wherever it is in the window.
class Paint_watch : public QObject {
 public:
  Paint_watch() { qApp->installEventFilter(this); }
  ~Paint_watch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("Chart"))
      painted = true;
    return false;
  }
  bool painted = false;
};

constexpr double mib = 1024.0 * 1024.0;

// Start-up with range(0) graphs in lgc.txt, range(1) of them with limits on both sides: the
// whole start of the main window (reading the files, the graph list, the chart's lines and limit
// lines, the capture menu) until it is shown and its chart painted. Heap in use after the start
// and at its peak, over what was in use before.
void BM_many_graphs(benchmark::State& state) {
  const auto graphs = static_cast<int>(state.range(0));
  const auto limited = static_cast<int>(state.range(1));
  double live = 0, peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      Main_window_fixture f({0x1A}, 0, graphs, limited);
      Paint_watch watch;
      const std::size_t before = Alloc_count::live();
      Alloc_count::reset_peak();
      state.ResumeTiming();
      f.start();
      const bool shown = wait_for_chart_paint(watch.painted);
      state.PauseTiming();
      live = static_cast<double>(Alloc_count::live() - before) / mib;
      peak = static_cast<double>(Alloc_count::peak() - before) / mib;
      if (!shown || !f.window().isVisible() || f.store().size() != static_cast<unsigned>(graphs))
        state.SkipWithError("the window did not show all the graphs");
    }
    state.ResumeTiming();
  }
  state.counters["heap_MiB"] = live;
  state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_many_graphs)
    ->Args({20000, 0})
    ->Args({100000, 0})
    ->Args({100000, 10000})
    ->Args({100000, 40000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The close of a window started with range(0) graphs: the window and its session destroyed,
// every line leaving the chart.
void BM_many_graphs_close(benchmark::State& state) {
  const auto graphs = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Main_window_fixture f({0x1A}, 0, graphs);
    f.start();
    QApplication::processEvents();
    state.ResumeTiming();
    f.stop();
  }
}
BENCHMARK(BM_many_graphs_close)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One graph added with "+" to a list of range(0) graphs, and deleted again with "-" (its row
// clicked, the question answered Yes), each until the chart has been drawn again.
void BM_graph_add_remove(benchmark::State& state) {
  const auto graphs = static_cast<int>(state.range(0));
  Main_window_fixture f({0x1A}, 0, graphs);
  f.start();
  QApplication::processEvents();
  Graph_list& list = f.window().graphs().graph_list();
  QCustomPlot& plot = f.window().graphs().plot();
  int replots = 0;
  QObject::connect(&plot, &QCustomPlot::afterReplot, [&replots] { ++replots; });
  bool drawn = true;
  for (auto _ : state) {
    for (QPushButton* button : {&list.add_button(), &list.del_button()}) {
      const int before = replots;
      if (button == &list.del_button()) {
        list.GridMouseDown(Graph_list::col_number, list.row_count(), Qt::LeftButton);
        f.prompts().answers.push_back(Prompt_service::Answer::yes);
      }
      button->click();
      QApplication::processEvents();
      drawn = drawn && replots > before;
    }
  }
  if (!drawn || f.store().size() != static_cast<unsigned>(graphs) || plot.graphCount() != graphs) {
    state.SkipWithError("the graph was not added and deleted, or not drawn");
  }
}
BENCHMARK(BM_graph_add_remove)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
