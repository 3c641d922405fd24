// Writes a sample for the outside readers of the CSV export: DIR/journal.sqlite with two
// recordings, DIR/lnc.txt, and DIR/graphs.ngd (the newest recording as a graph data file).
// The newest recording holds doubles that only the shortest round-trip form keeps, the two a
// REAL column cannot (-0.0, NaN), equal X on several graphs, a point without a wall-clock time,
// a pause, a hidden graph and an unlinked one.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <vector>

#include "core/data/chart_line.h"
#include "core/data/data_series.h"
#include "core/data/graph_file.h"
#include "core/journal/journal_file.h"
#include "core/journal/journal_writer.h"
#include "core/netconfig/net_config.h"

namespace {

constexpr double second = 1.0 / 86400.0;

int write_sample(const std::filesystem::path& dir) {
  Journal_open_result r = open_journal(dir, std::chrono::system_clock::now());
  if (!r.usable) {
    std::fprintf(stderr, "sample_journal: %s\n", r.reason.c_str());
    return 1;
  }
  Net_config config;
  config.add(0x1A, u"Ванна 1, \"эталон\"");
  config.add(0x0000FFFF, u"");
  if (const Ksv::Save_result saved = config.save(dir / "lnc.txt"); !saved.saved) {
    std::fprintf(stderr, "sample_journal: %s\n", saved.reason.c_str());
    return 1;
  }

  Journal_writer w(r.file, std::move(r.lock));
  const std::int64_t start = 1798750790000;  // 2026-12-31 23:59:50 at +03:00

  const std::int64_t old = w.new_recording_id();
  const std::int64_t old_graph = w.new_graph_id();
  w.begin_recording(Journal_start{old, start - 86400000, 180, "1.0.0"});
  w.set_graphs(old, {{old_graph, 0, 0x1A, 1, 0xFF, true}});
  for (int i = 0; i < 5; ++i)
    w.append(Journal_point{old_graph, i * second, 100.0 + i, start - 86400000 + i * 1000, true});
  w.close_recording(old);

  const std::int64_t rec = w.new_recording_id();
  const std::int64_t g[5] = {w.new_graph_id(), w.new_graph_id(), w.new_graph_id(), w.new_graph_id(),
                             w.new_graph_id()};
  w.begin_recording(Journal_start{rec, start, 180, "1.0.0"});
  w.set_graphs(rec, {{g[0], 0, 0x1A, 1, 0xFF, true},
                     {g[1], 1, 0x1A, 2, 0xFF00, true},
                     {g[2], 2, 0x0000FFFF, 1, 0xFF0000, false},
                     {g[3], 3, 0, 0, 0, true},
                     {g[4], 4, 0xDEADBEEF, 2, 0, true}});
  const std::vector<double> special = {1.0 / 3,
                                       -0.0,
                                       std::numeric_limits<double>::quiet_NaN(),
                                       5e-324,
                                       -1.7976931348623157e308,
                                       std::numeric_limits<double>::infinity(),
                                       0.1 + 0.2,
                                       1097.4512345678901,
                                       -273.15};
  std::int64_t utc = start;
  for (int i = 0; i < 2000; ++i) {
    if (i == 1000) utc += 3600000;  // stopped for an hour, then started again
    const double x = i * second;
    const double r_value = 1000.0 + std::sin(i / 50.0) * 0.123456789 + i * 1e-9;
    const double t_value = i % 97 == 0 ? special[static_cast<std::size_t>(i / 97) % special.size()]
                                       : 25.0 + std::cos(i / 70.0) / 7.0;
    w.append(Journal_point{g[0], x, r_value, utc + 3, true});
    w.append(Journal_point{g[1], x, t_value, utc + 4, true});
    if (i % 4 == 0) w.append(Journal_point{g[2], x + second / 3, r_value * 1.5, utc + 333, true});
    if (i % 10 == 0) w.append(Journal_point{g[3], x, 42.0, utc, true});
    utc += 1000 + (i % 3);  // the replies' jitter
  }
  // A point of an opened graph file: no wall-clock time.
  w.append(Journal_point{g[4], 0.5 * second, 20.25, 0, false});
  if (!w.sync(std::chrono::seconds(60))) {
    std::fprintf(stderr, "sample_journal: %s\n", w.health().reason.c_str());
    return 1;
  }
  w.finish();

  // The same recording as a graph data file, as the program saves it.
  In_memory_chart chart;
  Data_store store(chart, {});
  const Data_ptr line = store.append(Series_id{0x1A, 1});
  for (int i = 0; i < 300; ++i) line->add_point(i * second, 1000.0 + i / 7.0);
  store.append(Series_id{0x1A, 2})->add_point(0.0, 25.123456789);
  if (const Ksv::Save_result saved = Ksv::save_graph_file(dir / "graphs.ngd", store);
      !saved.saved) {
    std::fprintf(stderr, "sample_journal: %s\n", saved.reason.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sample_journal DIR\n");
    return 2;
  }
  try {
    std::filesystem::create_directories(argv[1]);
    return write_sample(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sample_journal: %s\n", e.what());
    return 1;
  }
}
