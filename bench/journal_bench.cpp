// The journal at its sizes: a recording restored from it, and the start-up of the window with a
// journal of some size in its folder.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "alloc_count.h"
#include "bench_store.h"
#include "core/journal/journal_file.h"
#include "core/journal/journal_reader.h"
#include "core/journal/journal_schema.h"
#include "core/journal/recording_load.h"
#include "core/journal/sqlite_db.h"
#include "main_window_fixture.h"
#include "support/temp_dir.h"

namespace {

constexpr int graphs_per_recording = 8;  // four thermometers, R and T

// Appends a recording of `points` points to the journal at `file` as the writer stores them (one
// point a second on each of 8 graphs, the wall-clock time on the record time), in one
// transaction of SQLite's own loop.
void add_recording(Sqlite_db& db, std::int64_t id, std::int64_t points, bool open) {
  const std::int64_t first_graph = (id - 1) * graphs_per_recording + 1;
  Sqlite_stmt rec(db,
                  "INSERT INTO recording (id, started_utc_ms, utc_offset_min, program_version, "
                  "state, saved, points) VALUES (?, 1798699265000, 180, 'bench', ?, 0, ?)");
  rec.bind(1, id).bind(2, std::string_view(open ? "open" : "closed")).bind(3, points).run();
  Sqlite_stmt graph(db,
                    "INSERT INTO graph (id, recording, position, address, value_number, colour, "
                    "visible, points) VALUES (?, ?, ?, ?, ?, 255, 1, ?)");
  for (int k = 0; k < graphs_per_recording; ++k) {
    graph.bind(1, first_graph + k).bind(2, id).bind(3, std::int64_t{k});
    graph.bind(4, std::int64_t{0x1A + k / 2}).bind(5, std::int64_t{1 + k % 2});
    graph.bind(6, points / graphs_per_recording + (k < points % graphs_per_recording ? 1 : 0));
    graph.run();
  }
  Sqlite_stmt fill(
      db,
      "INSERT INTO points (graph, t, value, utc_dms) "
      "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i + 1 < ?1) "
      "SELECT ?2 + i % 8, (i / 8) / 86400.0, 100.0 + (i % 997) * 0.0137, 0 FROM c");
  const std::int64_t before = db.scalar_int("SELECT coalesce(max(rowid), 0) FROM points");
  fill.bind(1, points).bind(2, first_graph).run();
  Sqlite_stmt range(db, "UPDATE recording SET first_point = ?, last_point = ? WHERE id = ?");
  range.bind(1, before + 1).bind(2, before + points).bind(3, id).run();
}

// A journal.sqlite in `dir` as a clean end leaves it: `closed` recordings of `points` each, and
// an open unsaved one of `open_points` when that is not 0.
void make_journal(const std::filesystem::path& dir, int closed, std::int64_t points,
                  std::int64_t open_points) {
  Sqlite_db db(dir / Ksv::journal_file_name, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  Journal_schema::create_tables(db);
  db.exec("PRAGMA synchronous = OFF");
  db.exec("BEGIN");
  std::int64_t id = 1;
  for (; id <= closed; ++id) add_recording(db, id, points, false);
  if (open_points > 0) add_recording(db, id, open_points, true);
  db.exec("COMMIT");
  db.exec("PRAGMA journal_mode = WAL");
}

// Restore of an unsaved recording of range(0) points (8 graphs) from the journal into the
// chart's lines, as "Да" at start-up does; goal 1 M points ≤ 1.5 s, 16 M ≤ 3 s. Counters: the
// journal's bytes a point on disk, and the peak of allocated memory during the restore over
// the memory the restored lines hold. `threads`: the reading connections (0: as the program
// chooses by the machine).
void journal_restore(benchmark::State& state, unsigned threads) {
  const std::int64_t points = state.range(0);
  const Temp_dir dir;
  make_journal(dir.path(), 0, 0, points);
  const std::filesystem::path file = dir.path() / Ksv::journal_file_name;
  Bench_store chart(1);
  double peak_over_final = 0;
  Journal_read_options options;
  options.threads = threads;
  for (auto _ : state) {
    const std::size_t before = Alloc_count::live();
    Alloc_count::reset_peak();
    {
      Data_store store(chart.chart(), {});
      const Journal_reader reader(file);
      const auto recs = reader.recordings();
      const Recording_load load = load_recording(reader, recs.back(), store, {}, options);
      benchmark::DoNotOptimize(load.by_id.size());
      const std::size_t after = Alloc_count::live();
      peak_over_final =
          static_cast<double>(Alloc_count::peak() - before) / static_cast<double>(after - before);
      std::int64_t got = 0;
      for (const Data_ptr& g : store) got += g->count();
      if (got != points) state.SkipWithError("not every point restored");
    }
  }
  state.SetItemsProcessed(state.iterations() * points);
  state.counters["journal_bytes_per_point"] =
      static_cast<double>(std::filesystem::file_size(file)) / static_cast<double>(points);
  state.counters["peak_over_final"] = peak_over_final;
}
void BM_journal_restore(benchmark::State& state) { journal_restore(state, 0); }
BENCHMARK(BM_journal_restore)
    ->Arg(1000000)
    ->Arg(16000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same on one reading connection: a machine with one or two cores.
void BM_journal_restore_one_reader(benchmark::State& state) { journal_restore(state, 1); }
BENCHMARK(BM_journal_restore_one_reader)
    ->Arg(16000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The window's whole start-up to shown with a journal of range(0) MiB in the program folder
// (ten closed recordings, nothing to restore, after a clean end); 0: an empty folder. Goal: the
// 2 GiB journal within 1.2 × the empty folder, and under a second.
void BM_start_with_journal(benchmark::State& state) {
  const std::int64_t mib = state.range(0);
  // About 28 bytes a point on disk: the points that make the size asked for.
  const std::int64_t per_recording = mib * (std::int64_t{1} << 20) / 28 / 10;
  Main_window_fixture f({0x1A, 0x1B, 0x1C, 0x1D}, 4);
  if (mib > 0) make_journal(f.dir(), 10, per_recording, 0);
  for (auto _ : state) {
    f.start();
    state.PauseTiming();
    f.stop();
    state.ResumeTiming();
  }
  const std::filesystem::path file = f.dir() / Ksv::journal_file_name;
  std::error_code ec;
  state.counters["journal_mib"] =
      static_cast<double>(std::filesystem::file_size(file, ec)) / (1 << 20);
}
BENCHMARK(BM_start_with_journal)->Arg(0)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
