// The reply path, the graph data and export files, and the memory of a store.

#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QString>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "alloc_count.h"
#include "bench_files.h"
#include "bench_store.h"
#include "core/calibration/cvd_fit.h"
#include "core/data/export_file.h"
#include "core/data/graph_file.h"
#include "core/journal/journal_file.h"
#include "core/journal/journal_writer.h"
#include "core/journal/store_journal.h"
#include "core/netconfig/net_config.h"
#include "core/protocol/ksv.h"
#include "core/settings/ini_file.h"
#include "core/settings/limits_settings.h"
#include "export/export_formats.h"
#include "gui/graphs/graph_list.h"
#include "gui/graphs/graphs_page.h"
#include "gui/mainwindow/mainform.h"
#include "main_window_fixture.h"
#include "sim/sim_network.h"
#include "support/temp_dir.h"

namespace {

// One reply line from its input report through the main window's link and reply dispatch, as
// the polling cycle gets it: the traffic line in the log (shown and written to its file), the
// reply parsed, a point with its wall-clock time on each of the two graphs of the thermometer,
// their value cells in the graph list and follow_latest; with `range(0)` points already on each
// graph. The replot it asks for is coalesced into the event loop and not part of this figure
// (BM_recording_cpu has it).
void BM_dispatch_reply(benchmark::State& state) {
  Main_window_fixture f({0x1A}, 1);
  f.start();
  Data_store& store = f.store();
  // Earlier points of the same recording: before the record time the window stamps now.
  const auto points = static_cast<int>(state.range(0));
  const double now = f.window().graphs().record_time();
  std::vector<float> values = {109.7f, 25.0f};
  for (int k = 0; k < points; ++k) {
    store.add_values(0x1A, values, now * k / (points + 1.0),
                     Wall_time{1798699265123LL + k * 1000LL, 180});
  }
  const std::vector<std::uint8_t> report = input_report("1A 01 00 109.7351 25.0012");
  for (auto _ : state) f.reply(report);
  const Data_ptr g = store.at(0);
  const QString cell = f.window().graphs().graph_list().cell_text(Graph_list::col_value, 1);
  if (g->count() != points + static_cast<int>(state.iterations()) || !g->utc_ms(g->count() - 1) ||
      cell != QStringLiteral("  109.74")) {
    state.SkipWithError("the replies did not reach the store and the graph list");
  }
  QApplication::processEvents();
}
BENCHMARK(BM_dispatch_reply)->Arg(0)->Arg(1000000);

constexpr int file_thermometers = 2;  // 4 graphs
constexpr int file_points = 250000;

Bench_store& file_store() {
  static Bench_store* store = [] {
    auto* s = new Bench_store(file_thermometers);
    s->record(file_points);
    return s;
  }();
  return *store;
}

// The file text in memory, with no file (what the format alone costs).
void BM_graph_text_write(benchmark::State& state) {
  const Data_store& store = file_store().store();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = Ksv::write_graph_data(store);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_graph_text_write)->Unit(benchmark::kMillisecond);

// "Сохранить" to a real file: streamed into a temporary file beside the old one, fsync, rename
// over it and fsync of the folder, as the window saves (with its progress). Wall time: the
// syncs wait on the disk.
void BM_graph_file_write(benchmark::State& state) {
  const Data_store& store = file_store().store();
  const Temp_dir dir;
  const auto path = dir / "graphs.ngd";
  Progress_seen seen;
  for (auto _ : state) {
    if (const auto saved = Ksv::save_graph_file(path, store, seen.progress()); !saved.saved)
      state.SkipWithError(saved.failed() ? saved.reason.c_str() : "cancelled");
  }
  const auto bytes = std::filesystem::file_size(path);
  if (bytes != Ksv::write_graph_data(store).size() || seen.calls == 0)
    state.SkipWithError("the file is not the store's text");
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_graph_file_write)->UseRealTime()->Unit(benchmark::kMillisecond);

// The file text read from memory into the real chart lines.
void BM_graph_text_read(benchmark::State& state) {
  const std::string text = Ksv::write_graph_data(file_store().store());
  for (auto _ : state) {
    state.PauseTiming();
    {
      Bench_store target(0);
      state.ResumeTiming();
      if (!Ksv::read_graph_data(text, target.store()) || target.store().size() != 4) {
        state.SkipWithError("the file did not read back");
      }
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_graph_text_read)->Unit(benchmark::kMillisecond);

// The same file saved by the program and read back from the disk (the page cache holds it, as
// it does for a file just written) into the real chart lines, with the open's progress.
void BM_graph_file_read(benchmark::State& state) {
  const Data_store& source = file_store().store();
  const Temp_dir dir;
  const auto path = dir / "graphs.ngd";
  if (!Ksv::save_graph_file(path, source).saved) state.SkipWithError("the file was not saved");
  Progress_seen seen;
  for (auto _ : state) {
    state.PauseTiming();
    {
      Bench_store target(0);
      state.ResumeTiming();
      const Ksv::Graph_load_result r = Ksv::load_graph_file(path, target.store(), seen.progress());
      state.PauseTiming();
      if (!r.good || target.store().size() != source.size() ||
          target.store().at(3)->count() != source.at(3)->count()) {
        state.SkipWithError("the file did not read back");
      }
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(std::filesystem::file_size(path)) *
                          state.iterations());
}
BENCHMARK(BM_graph_file_read)->Unit(benchmark::kMillisecond);

// The physical limit of the text write and read above: the same numbers, formatted and parsed
// in the same form by bare to_chars / from_chars loops into and out of one flat buffer.
std::vector<double> file_numbers() {
  std::vector<double> out;
  const Data_store& store = file_store().store();
  for (const auto& g : store) {
    for (int i = 0; i < g->count(); ++i) {
      out.push_back(g->x(i));
      out.push_back(g->y(i));
    }
  }
  return out;
}

void BM_baseline_to_chars(benchmark::State& state) {
  const std::vector<double> numbers = file_numbers();
  std::string out(numbers.size() * 16, '\0');
  std::size_t bytes = 0;
  for (auto _ : state) {
    char* p = out.data();
    char* const end = out.data() + out.size();
    for (std::size_t i = 0; i < numbers.size(); i += 2) {
      p = std::to_chars(p, end, numbers[i], std::chars_format::general, 6).ptr;
      *p++ = ' ';
      p = std::to_chars(p, end, numbers[i + 1], std::chars_format::general, 6).ptr;
      *p++ = '\r';
      *p++ = '\n';
    }
    bytes = static_cast<std::size_t>(p - out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_baseline_to_chars)->Unit(benchmark::kMillisecond);

void BM_baseline_from_chars(benchmark::State& state) {
  const std::vector<double> numbers = file_numbers();
  std::string text;
  char buf[64];
  for (const double v : numbers) {
    text.append(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6).ptr);
    text += ' ';
  }
  std::vector<double> back(numbers.size());
  for (auto _ : state) {
    const char* p = text.data();
    const char* const end = text.data() + text.size();
    std::size_t n = 0;
    while (p != end) {
      while (p != end && (*p == ' ' || *p == '\r' || *p == '\n')) ++p;
      if (p == end) break;
      p = std::from_chars(p, end, back[n++]).ptr;
    }
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_baseline_from_chars)->Unit(benchmark::kMillisecond);

// The export's text in memory, with no file.
void BM_export_text(benchmark::State& state) {
  const Data_store& store = file_store().store();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = Ksv::export_text(store);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_export_text)->Unit(benchmark::kMillisecond);

// "Экспорт" to a real .txt as the window does it: the writer the export table gives for the
// name, into a temporary file, fsync, rename, fsync of the folder.
void BM_export_write(benchmark::State& state) {
  const Data_store& store = file_store().store();
  const Net_config config;
  const Temp_dir dir;
  const auto path = dir / "export.txt";
  const Ksv::Export_format& format = Ksv::export_format_for(path);
  Progress_seen seen;
  for (auto _ : state) {
    if (const auto saved = format.write(path, {store, config, {}}, seen.progress()); !saved.saved)
      state.SkipWithError(saved.failed() ? saved.reason.c_str() : "cancelled");
  }
  const auto bytes = std::filesystem::file_size(path);
  if (bytes != Ksv::export_text(store).size() || seen.calls == 0)
    state.SkipWithError("the file is not the export's text");
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_export_write)->UseRealTime()->Unit(benchmark::kMillisecond);

// Heap bytes per point of 4 graphs x range(0) points on the real chart line, filled one reply
// at a time with each point's wall-clock time, as a recording fills them: every allocation of
// the process counted, the plot and its lines included.
void BM_store_memory(benchmark::State& state) {
  const auto points = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const std::size_t before = Alloc_count::live();
    Bench_store data(2);
    data.record(points, true);
    const std::size_t after = Alloc_count::live();
    state.counters["bytes_per_point"] =
        static_cast<double>(after - before) / (4.0 * static_cast<double>(points));
    if (!data.store().at(0)->has_times()) state.SkipWithError("the points have no times");
  }
}
BENCHMARK(BM_store_memory)
    ->Arg(1000000)
    ->Arg(1048577)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---- opening graph files -----------------------------------------------------------------

const Temp_dir& bench_dir() {
  static const Temp_dir dir;
  return dir;
}

void append_point(std::string& out, double x, double y) {
  out += Ksv::format_general6(x);
  out += ' ';
  out += Ksv::format_general6(y);
  out += "\r\n";
}

// A graph file of `graphs` graphs of `points` points each, one a second. `restart` > 0: the
// times restart every `restart` points (recordings joined one after another), each run a step
// later, so that together they hold the same points as the ordered file.
std::filesystem::path graph_file(int graphs, int points, int restart) {
  char name[64];
  std::snprintf(name, sizeof name, "g%d_%d_%d.ngd", graphs, points, restart);
  const auto path = bench_dir() / name;
  if (std::filesystem::exists(path)) return path;
  std::ofstream out(path, std::ios::binary);
  std::string text;
  const int runs = restart > 0 ? points / restart : 1;
  for (int g = 0; g < graphs; ++g) {
    char header[32];
    std::snprintf(header, sizeof header, "(%d 1) ff0000 1\r\n", 10 + g);
    text = header;
    for (int i = 0; i < points; ++i) {
      const int k = restart > 0 ? (i % restart) * runs + i / restart : i;
      append_point(text, k / 86400.0, 20.0 + g + std::sin(k / 3000.0) + (k * 7919LL % 1000) * 1e-4);
      if (text.size() > (1 << 20)) {
        out << text;
        text.clear();
      }
    }
    out << text;
  }
  return path;
}

// A graph file from disk into the real chart lines, as "Открыть" reads it: bytes per point and
// the peak of allocated memory during the open over the memory after it.
void open_into_chart(benchmark::State& state, const std::filesystem::path& path, int points) {
  const auto bytes = std::filesystem::file_size(path);
  double per_point = 0, peak_over_final = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      Bench_store target(0);
      const std::size_t before = Alloc_count::live();
      Alloc_count::reset_peak();
      state.ResumeTiming();
      const auto r = Ksv::load_graph_file(path, target.store());
      state.PauseTiming();
      const std::size_t after = Alloc_count::live();
      per_point = static_cast<double>(after - before) / points;
      peak_over_final =
          static_cast<double>(Alloc_count::peak() - before) / static_cast<double>(after - before);
      if (!r.good || target.store().size() != 4) state.SkipWithError("the file did not open");
    }
    state.ResumeTiming();
  }
  state.counters["bytes_per_point"] = per_point;
  state.counters["peak_over_final"] = peak_over_final;
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

// range(0) points over 4 graphs, read into chart lines of no window.
void BM_load_graph_file(benchmark::State& state) {
  const auto points = static_cast<int>(state.range(0));
  open_into_chart(state, graph_file(4, points / 4, 0), points);
}
BENCHMARK(BM_load_graph_file)->Arg(4000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// "Открыть" in the shown main window, until the chart has drawn the file's lines: the file read
// with the progress box into a store of its own, swapped in for the shown graphs, the graph list
// and the capture menu rebuilt, the view reset, the journal told which file holds the points (its
// digest read), then the first replot. range(0) points over 4 graphs. Each iteration in a window
// started afresh; the memory counters as above.
void BM_open_graph_file(benchmark::State& state) {
  const auto points = static_cast<int>(state.range(0));
  const auto path = graph_file(4, points / 4, 0);
  const QString file = QString::fromStdString(path.string());
  double per_point = 0, peak_over_final = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      Main_window_fixture f({0x1A}, 1);
      f.start();
      QCustomPlot& plot = f.window().graphs().plot();
      int replots = 0;
      QObject::connect(&plot, &QCustomPlot::afterReplot, [&replots] { ++replots; });
      const std::size_t before = Alloc_count::live();
      Alloc_count::reset_peak();
      state.ResumeTiming();
      f.window().graphs().open_file(file);
      for (int i = 0; i < 100 && replots == 0; ++i) QApplication::processEvents();
      state.PauseTiming();
      const std::size_t after = Alloc_count::live();
      per_point = static_cast<double>(after - before) / points;
      peak_over_final =
          static_cast<double>(Alloc_count::peak() - before) / static_cast<double>(after - before);
      const Data_store& store = f.store();
      int drawn = 0;
      for (int i = 0; i < plot.plottableCount(); ++i)
        if (const QCPPlottableInterface1D* line = plot.plottable(i)->interface1D())
          drawn += line->dataCount();
      if (replots == 0 || store.size() != 4 || store.at(3)->count() != points / 4 ||
          drawn < points || f.window().graphs().graph_list().row_count() != 4) {
        state.SkipWithError("the file was not opened and drawn");
      }
    }
    state.ResumeTiming();
  }
  state.counters["bytes_per_point"] = per_point;
  state.counters["peak_over_final"] = peak_over_final;
  state.SetBytesProcessed(static_cast<std::int64_t>(std::filesystem::file_size(path)) *
                          state.iterations());
}
BENCHMARK(BM_open_graph_file)->Arg(4000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The physical limit of the open: the same file read whole and its numbers parsed by a bare
// from_chars loop into one flat array.
void BM_baseline_open(benchmark::State& state) {
  const auto path = graph_file(4, static_cast<int>(state.range(0)) / 4, 0);
  const auto bytes = std::filesystem::file_size(path);
  std::vector<double> numbers(2 * static_cast<std::size_t>(state.range(0)) + 16);
  for (auto _ : state) {
    std::string text(bytes, '\0');
    std::ifstream(path, std::ios::binary).read(text.data(), static_cast<std::streamsize>(bytes));
    const char* p = text.data();
    const char* const end = p + text.size();
    std::size_t n = 0;
    while (p != end) {
      if (*p == '(') {  // a header line
        p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!p) break;
      }
      if (*p == ' ' || *p == '\r' || *p == '\n') {
        ++p;
        continue;
      }
      p = std::from_chars(p, end, numbers[n++]).ptr;
    }
    if (n != 2 * static_cast<std::size_t>(state.range(0))) state.SkipWithError("numbers missed");
    benchmark::DoNotOptimize(numbers.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_baseline_open)->Arg(4000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// 4 x 250,000 points in time order, and the same points with the times restarting every 50,000.
void BM_open_ordered(benchmark::State& state) {
  open_into_chart(state, graph_file(4, 250000, 0), 1000000);
}
BENCHMARK(BM_open_ordered)->Unit(benchmark::kMillisecond);

void BM_open_unordered(benchmark::State& state) {
  open_into_chart(state, graph_file(4, 250000, 50000), 1000000);
}
BENCHMARK(BM_open_unordered)->Unit(benchmark::kMillisecond);

// The store's journal on a new journal in `dir`, its wall clock `utc`; none, and the benchmark
// skipped with the reason, where the folder gives no journal.
std::unique_ptr<Store_journal> bench_journal(benchmark::State& state, const Temp_dir& dir,
                                             std::int64_t& utc,
                                             const Journal_writer::Options& options = {}) {
  Journal_open_result opened = open_journal(dir.path(), std::chrono::system_clock::now());
  if (!opened.usable) {
    state.SkipWithError(opened.reason.c_str());
    return nullptr;
  }
  return std::make_unique<Store_journal>(
      std::make_unique<Journal_writer>(opened.file, std::move(opened.lock), options),
      [&utc] { return utc; }, "bench");
}

// The journal of a recording. Arg 0: what one stored point costs the GUI thread (the store's
// journal queueing both points of a reply for the writer, which commits meanwhile on its own
// thread); goal 2 us a point. Arg 1: the sustained rate of the writer, 100,000 points queued and
// committed to the disk (WAL, synchronous=FULL) per iteration; goal 100,000 points a second.
void BM_journal_append(benchmark::State& state) {
  const Temp_dir dir;
  std::int64_t utc = 1798699265000;
  const std::unique_ptr<Store_journal> made = bench_journal(state, dir, utc);
  if (!made) return;
  Store_journal& journal = *made;
  Bench_store data(2);
  journal.record_started(data.store());
  const std::vector<float> values{109.7351f, 25.0012f};
  double t = 0;
  const auto reply = [&](std::uint32_t address) {
    journal.values_added(data.store(), address, values, t, utc);
    t += 1.0 / 86400.0;
    ++utc;
  };
  std::int64_t points = 0;
  if (state.range(0) == 0) {
    for (auto _ : state) {
      reply(0x1A);
      points += 2;
    }
    // Seconds of the GUI thread per point (shown as e.g. "116n").
    state.counters["per_point"] = benchmark::Counter(
        static_cast<double>(points), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  } else {
    constexpr int batch = 100000;
    for (auto _ : state) {
      for (int i = 0; i < batch / 2; ++i) reply(i % 2 ? 0x1B : 0x1A);
      if (!journal.writer()->sync(std::chrono::seconds(120))) {
        state.SkipWithError(journal.writer()->health().reason.c_str());
        break;
      }
      points += batch;
    }
  }
  state.SetItemsProcessed(points);
  // All that was queued, however long it takes (the measured part is over): a writer still on
  // the disk after the close's usual 2 s would be let go, and with it the count.
  journal.finish(false, std::chrono::minutes(5));
  const Journal_writer* writer = journal.writer();
  if (writer == nullptr || writer->committed_points() < static_cast<std::uint64_t>(points))
    state.SkipWithError("points did not reach the journal");
}
BENCHMARK(BM_journal_append)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One commit as a recording makes them: a reply of one thermometer (R and T, a point each)
// queued by the store's journal, then the commit period's tick, and the commit on the disk
// (WAL, synchronous=FULL) before the next reply. Process CPU per commit: the caller's side and
// the writer's thread, the kernel's work for its writes and fsyncs included. Arg: the idle time
// between commits, ms. 0: back to back, enough commits that the write-ahead log goes round its
// checkpoints a few times; 100: as a recording spaces them (a reply every 0.3 s), when each
// commit meets cold caches and a file time that has moved on, for the first minute of a
// recording (its first checkpoint cycle).
void BM_journal_commit_cpu(benchmark::State& state) {
  const Temp_dir dir;
  std::int64_t utc = 1798699265000;
  Journal_writer::Options options;
  options.commit_ms = 0;
  const std::unique_ptr<Store_journal> made = bench_journal(state, dir, utc, options);
  if (!made) return;
  Store_journal& journal = *made;
  Bench_store data(1);
  journal.record_started(data.store());
  Journal_writer& writer = *journal.writer();
  const std::vector<float> values{109.7351f, 25.0012f};
  const auto idle = std::chrono::milliseconds(state.range(0));
  double t = 0;
  std::uint64_t now_ms = 0;
  for (auto _ : state) {
    journal.values_added(data.store(), 0x1A, values, t, utc);
    t += 0.3 / 86400.0;
    utc += 300;
    now_ms += 200;
    if (!writer.commit_due(now_ms) || !writer.settle(std::chrono::seconds(10))) {
      state.SkipWithError("the commit was not made");
      break;
    }
    if (idle.count() > 0) std::this_thread::sleep_for(idle);
  }
  const std::uint64_t points = writer.committed_points();
  const Journal_writer::Health health = writer.health();
  journal.finish(false);
  if (!health.ok) state.SkipWithError(health.reason.c_str());
  if (points < 2 * static_cast<std::uint64_t>(state.iterations()))
    state.SkipWithError("points did not reach the journal");
}
// Fixed counts: the fsyncs make the wall time, and so a timed count, vary widely.
BENCHMARK(BM_journal_commit_cpu)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1500);
BENCHMARK(BM_journal_commit_cpu)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->Iterations(300);

// The close's write of range(0) [Limits] keys into ksvmon.ini (in memory: the file's write is
// one atomic write of the text either way), the keys already there from the last run.
void BM_write_limits(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  Graph_limits limits;
  for (std::uint32_t i = 0; i < n; ++i)
    limits.set(Series_id{0x10000 + i, 1}, Limit_pair{-1.0 * i, 1.0 * i}, 0);
  const Stability_watch stability;
  Ini_file start;
  write_limits(start, limits, stability);
  const std::string text = start.text();
  for (auto _ : state) {
    Ini_file ini;
    ini.parse(text);
    write_limits(ini, limits, stability);
    benchmark::DoNotOptimize(ini.text().size());
  }
}
BENCHMARK(BM_write_limits)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The simulated network of range(0) thermometers made, and a request to the last of them.
void BM_sim_network_start(benchmark::State& state) {
  Sim_config config;
  config.addresses.clear();
  for (std::uint32_t i = 1; i <= static_cast<std::uint32_t>(state.range(0)); ++i)
    config.addresses.push_back(i);
  const std::string request = Ksv::get_data_cmd(config.addresses.back());
  for (auto _ : state) {
    Sim_network network(config);
    benchmark::DoNotOptimize(network.answer(request, 1000).frame.size());
  }
}
BENCHMARK(BM_sim_network_start)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The fit "Подобрать" and ksvmon-fit run: Ro, A, B, C by the column-scaled QR with its condition
// number (an SVD), the covariance and each point's residual by inverting the equation, over
// `range(0)` points from -200 C to 850 C.
void BM_cvd_fit(benchmark::State& state) {
  const Ksv::Cvd_coeffs k{100, 3.9083e-3, -5.775e-7, -4.183e-12};
  std::vector<Ksv::Cvd_point> points;
  const auto n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    const double t = -200 + 1050.0 * i / (n - 1);
    points.push_back({t, Ksv::cvd_resistance(k, t) + 1e-5 * std::sin(i)});
  }
  for (auto _ : state) {
    const Ksv::Cvd_fit f = Ksv::fit_cvd(points);
    if (!f.ok()) state.SkipWithError("fit refused");
    benchmark::DoNotOptimize(f.k);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_cvd_fit)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
