// The reply path, the graph data and export files, and the memory of a store.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QString>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench_store.h"
#include "core/adapter/hid_device.h"
#include "core/adapter/net_adapter.h"
#include "core/adapter/timer.h"
#include "core/data/export_file.h"
#include "core/data/graph_file.h"
#include "core/journal/journal_file.h"
#include "core/journal/journal_writer.h"
#include "core/journal/store_journal.h"
#include "core/log/log.h"
#include "core/netconfig/net_config.h"
#include "core/polling/polling.h"
#include "core/settings/app_settings.h"
#include "core/stats/rstats.h"
#include "support/manual_timer_service.h"
#include "support/temp_dir.h"

namespace {

// A device that hands the link the input reports it is given.
class Bench_device : public Hid_device {
 public:
  std::u16string vendor_name() const override { return u"bench"; }
  std::u16string product_name() const override { return u"bench"; }
  std::u16string serial_number() const override { return u""; }
  std::size_t output_report_length() const override { return 65; }
  std::size_t input_report_length() const override { return 65; }
  bool write_report(const std::uint8_t*, std::size_t) override { return true; }
  void set_input_buffers(int) override {}
  void input(const std::uint8_t* data, std::size_t size) { deliver_data(0, data, size); }
};

// The bytes after the report id of one input report carrying `line` framed.
std::vector<std::uint8_t> input_report(const std::string& line) {
  const std::string framed = ":" + line + "\r";
  std::vector<std::uint8_t> report(64, 0);
  report[0] = static_cast<std::uint8_t>(framed.size());
  std::memcpy(report.data() + 4, framed.data(), framed.size());
  return report;
}

// One reply line from its input report through the link and the reply dispatch to a point on
// each of the two graphs of the thermometer and their value texts, with `range(0)` replies
// already recorded.
void BM_dispatch_reply(benchmark::State& state) {
  Bench_store data(1);
  data.record(static_cast<int>(state.range(0)));
  const Temp_dir dir;
  Log log(nullptr, dir.path());
  log.set_enabled(false);  // the default: [App] Log=0
  Manual_timer_service clock;
  Bench_device device;
  Net_adapter link(&device, {}, clock);
  Net_config config;
  config.add(0x1A, u"bench");
  RStats stats;
  App_settings settings;
  Polling polling(log, link, config, stats, settings, clock);

  double t = data.next_time();
  QString text_r, text_t;
  polling.set_values_handler([&](std::uint32_t address, const std::vector<float>& values) {
    data.store().add_values(address, values, t);
    text_r = QString::asprintf("%8.2f", static_cast<double>(values[0]));
    text_t = QString::asprintf("%8.2f", static_cast<double>(values[1]));
  });
  link.on_reply = [&](Ksv::Exchange_status code, const std::string& text) {
    polling.dispatch_reply(code, text);
  };
  link.on_traffic = [&](Ksv::Traffic_direction direction, const std::string& text) {
    polling.log_traffic(direction, text);
  };

  const std::vector<std::uint8_t> report = input_report("1A 01 00 109.7351 25.0012");
  for (auto _ : state) {
    device.input(report.data(), report.size());
    t += 1.0 / 86400.0;
    benchmark::DoNotOptimize(text_t.data());
  }
  if (data.store().at(0)->count() != state.range(0) + static_cast<int>(state.iterations()) ||
      text_r != QStringLiteral("  109.74")) {
    state.SkipWithError("the replies did not reach the store");
  }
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

void BM_graph_file_write(benchmark::State& state) {
  const Data_store& store = file_store().store();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = Ksv::write_graph_data(store);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_graph_file_write)->Unit(benchmark::kMillisecond);

void BM_graph_file_read(benchmark::State& state) {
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
BENCHMARK(BM_graph_file_read)->Unit(benchmark::kMillisecond);

// The physical limit of the two above: the same numbers, formatted and parsed in the same form
// by bare to_chars / from_chars loops into and out of one flat buffer.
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

void BM_export_write(benchmark::State& state) {
  const Data_store& store = file_store().store();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = Ksv::export_text(store);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_export_write)->Unit(benchmark::kMillisecond);

// Heap bytes per point of 4 graphs x 1,000,000 points on the real chart line, filled one reply
// at a time as a recording fills them.
void BM_store_memory(benchmark::State& state) {
  constexpr int points = 1000000;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    Bench_store data(2);
    data.record(points);
    const std::size_t after = mallinfo2().uordblks;
    state.counters["bytes_per_point"] =
        static_cast<double>(after - before) / (4.0 * static_cast<double>(points));
  }
}
BENCHMARK(BM_store_memory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The journal of a recording. Arg 0: what one stored point costs the GUI thread (the store's
// journal queueing both points of a reply for the writer, which commits meanwhile on its own
// thread); goal 2 us a point. Arg 1: the sustained rate of the writer, 100,000 points queued and
// committed to the disk (WAL, synchronous=FULL) per iteration; goal 100,000 points a second.
void BM_journal_append(benchmark::State& state) {
  const Temp_dir dir;
  Journal_open_result opened = open_journal(dir.path(), std::chrono::system_clock::now());
  if (!opened.usable) {
    state.SkipWithError(opened.reason.c_str());
    return;
  }
  Bench_store data(2);
  std::int64_t utc = 1798699265000;
  Store_journal journal(
      std::make_unique<Journal_writer>(opened.file, std::move(opened.lock)), [&utc] { return utc; },
      "bench");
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
  journal.finish(false);
  if (journal.writer()->committed_points() < static_cast<std::uint64_t>(points))
    state.SkipWithError("points did not reach the journal");
}
BENCHMARK(BM_journal_append)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
