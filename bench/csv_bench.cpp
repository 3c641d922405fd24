// The CSV export of 4 graphs x 1,000,000 timed points on the real chart line, to a real file and
// in memory, against the bare formatting loops of the same run (BM_baseline_to_chars in
// core_bench.cpp, and the CSV's own numbers and times below).

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench_files.h"
#include "bench_store.h"
#include "core/data/csv_export.h"
#include "core/data/wall_clock.h"
#include "core/netconfig/net_config.h"
#include "export/export_formats.h"
#include "support/temp_dir.h"

namespace {

constexpr int csv_points = 1000000;  // per graph; two thermometers, four graphs

// One reply of both thermometers per second, each with its wall-clock time (a little jitter,
// as the replies have).
Bench_store& csv_store() {
  static Bench_store* store = [] {
    auto* s = new Bench_store(2);
    std::vector<float> values(2);
    const std::int64_t start = 1798750790000;
    for (int k = 0; k < csv_points; ++k) {
      const double t = k / 86400.0;
      for (std::size_t a = 0; a < s->addresses().size(); ++a) {
        const double drift = std::sin(k / 3000.0 + static_cast<double>(a));
        values[0] = static_cast<float>(109.735 + 0.4 * drift + (k % 1000) / 1e5);
        values[1] = static_cast<float>(25.0 + drift);
        s->store().add_values(
            s->addresses()[a], values, t,
            Wall_time{start + k * 1000LL + (k % 7) + static_cast<long long>(a), 180});
      }
    }
    return s;
  }();
  return *store;
}

Net_config csv_config() {
  Net_config c;
  c.add(0x1A, u"Ванна 1");
  c.add(0x1B, u"Ванна 2, эталон");
  return c;
}

// The CSV text handed to a sink in memory, with no file.
void BM_csv_text(benchmark::State& state) {
  const Data_store& store = csv_store().store();
  const Net_config config = csv_config();
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    Ksv::write_csv(store, config, [&](std::string_view piece) {
      bytes += piece.size();
      benchmark::DoNotOptimize(piece.data());
    });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["rows"] = 4.0 * csv_points;
}
BENCHMARK(BM_csv_text)->Unit(benchmark::kMillisecond);

// "Экспорт" to a real .csv as the window does it: the writer the export table gives for the
// name, with the dialog's progress, into a temporary file, fsync, rename over the old export,
// fsync of the folder. Wall time: the syncs wait on the disk.
void BM_csv_export(benchmark::State& state) {
  const Data_store& store = csv_store().store();
  const Net_config config = csv_config();
  const Temp_dir dir;
  const auto path = dir / "export.csv";
  const Ksv::Export_format& format = Ksv::export_format_for(path);
  Progress_seen seen;
  for (auto _ : state) {
    if (const auto saved = format.write(path, {store, config, {}}, seen.progress()); !saved.saved)
      state.SkipWithError(saved.failed() ? saved.reason.c_str() : "cancelled");
  }
  std::uintmax_t text_bytes = 0;
  Ksv::write_csv(store, config, [&](std::string_view piece) { text_bytes += piece.size(); });
  const auto bytes = std::filesystem::file_size(path);
  if (format.write != Ksv::export_format_named("csv")->write || seen.calls == 0 ||
      bytes != text_bytes) {
    state.SkipWithError("the file is not the CSV of the store");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["rows"] = 4.0 * csv_points;
}
BENCHMARK(BM_csv_export)->UseRealTime()->Unit(benchmark::kMillisecond);

// The physical limit of the above: each row's time, elapsed seconds and value formatted by bare
// loops into one flat buffer, the fixed fields copied, with no merge and no store access.
void BM_baseline_csv_fields(benchmark::State& state) {
  std::vector<double> xs, ys;
  std::vector<std::int64_t> utc;
  for (const Data_ptr& g : csv_store().store()) {
    for (int i = 0; i < g->count(); ++i) {
      xs.push_back(g->x(i) * 86400.0);
      ys.push_back(g->y(i));
      utc.push_back(g->utc_ms(i).value_or(0));
    }
  }
  constexpr std::string_view middle = ",0000001A,R,Ванна 1,";
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    out.reserve(xs.size() * 96);
    char num[64];
    for (std::size_t i = 0; i < xs.size(); ++i) {
      Ksv::append_iso_time(out, utc[i], 180);
      out += ',';
      out.append(num, std::to_chars(num, num + sizeof num, xs[i]).ptr);
      out += middle;
      out.append(num, std::to_chars(num, num + sizeof num, ys[i]).ptr);
      out += "\r\n";
    }
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_baseline_csv_fields)->Unit(benchmark::kMillisecond);

}  // namespace
