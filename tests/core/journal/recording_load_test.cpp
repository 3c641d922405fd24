// A recording read back from the journal keeps every point's wall-clock time and the
// recording's offset, both for the export and for the restore at start-up; read on several
// threads at once it comes whole and in order, a cancel or a damaged page ends it cleanly.

#include "core/journal/recording_load.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>

#include "core/data/csv_export.h"
#include "core/journal/journal_file.h"
#include "core/journal/journal_writer.h"
#include "core/journal/sqlite_db.h"
#include "core/journal/store_journal.h"
#include "core/netconfig/net_config.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Every point of every graph of the store, bit for bit, with its time.
struct Point_copy {
  std::uint64_t x, y;
  std::optional<std::int64_t> utc;
  bool operator==(const Point_copy&) const = default;
};
std::vector<std::vector<Point_copy>> copy_points(const Data_store& store) {
  std::vector<std::vector<Point_copy>> out;
  for (const Data_ptr& g : store) {
    out.emplace_back();
    for (int i = 0; i < g->count(); ++i)
      out.back().push_back({bits(g->x(i)), bits(g->y(i)), g->utc_ms(i)});
  }
  return out;
}

std::unique_ptr<Journal_writer> make_writer(const std::filesystem::path& dir) {
  Journal_open_result r = open_journal(dir, std::chrono::system_clock::now());
  EXPECT_TRUE(r.usable) << r.reason;
  Journal_writer::Options o;
  o.durable = false;
  return std::make_unique<Journal_writer>(r.file, std::move(r.lock), o);
}

// Two recordings open at once (a restored one going on beside a new one): the first one's
// rows have the second one's among them. Its points: times that mostly grow (one older point),
// values a REAL cannot keep, some points without a wall-clock time. Returns the first's id.
std::int64_t two_recordings(Journal_writer& w, int points) {
  const std::int64_t a = w.new_recording_id(), b = w.new_recording_id();
  const std::int64_t a1 = w.new_graph_id(), a2 = w.new_graph_id(), b1 = w.new_graph_id();
  w.begin_recording(Journal_start{a, 1798750790000, 180, "1.0.0"});
  w.begin_recording(Journal_start{b, 1798750791000, 180, "1.0.0"});
  w.set_graphs(a, {{a1, 0, 0x1A, 1, 0xFF, true}, {a2, 1, 0x1A, 2, 0xFF00, true}});
  w.set_graphs(b, {{b1, 0, 0x2B, 1, 0xFF, true}});
  std::mt19937 rng(11);
  const double odd[] = {-0.0, std::numeric_limits<double>::quiet_NaN(), 5e-324, HUGE_VAL};
  for (int i = 0; i < points; ++i) {
    const std::int64_t g = rng() % 3 == 0 ? b1 : rng() % 2 ? a1 : a2;
    const double t = i == points / 2 ? 0.0 : i * 1e-5;
    const double v = i % 101 == 0 ? odd[(i / 101) % 4] : 100.0 + i / 7.0;
    w.append(Journal_point{g, t, v, 1798750790000 + i * 1000 + i % 5, i % 13 != 0});
  }
  return a;
}

}  // namespace

// The restore reads the journal in stretches on several connections at once: whatever their
// number and size, every point of the recording reaches its graph as the reader gives it point
// by point, and none of the other recording's.
TEST(Recording_load, ReadInStretchesAtOnceEveryPointLandsAsReadOneByOne) {
  Temp_dir dir;
  const auto w = make_writer(dir.path());
  const std::int64_t rec = two_recordings(*w, 5000);
  ASSERT_TRUE(w->sync(30s)) << w->health().reason;
  const Journal_reader reader(w->file());
  const Journal_recording recording = *find_recording(reader.recordings(), rec);
  In_memory_chart chart;
  Data_store want(chart, {});
  {
    Recording_load ref;
    for (const Journal_graph_row& r : reader.graphs(rec))
      ref.by_id[r.id] = want.append(Series_id{r.address, r.value_number});
    reader.points(
        rec, [&](const Journal_point_row& p) { ASSERT_TRUE(add_journal_point(ref.by_id, p)); });
  }
  const auto expected = copy_points(want);
  ASSERT_EQ(expected.size(), 2u);
  ASSERT_GT(expected[0].size() + expected[1].size(), 2500u);
  struct Way {
    unsigned threads;
    std::size_t rows;
  };
  for (const Way way : {Way{1, 7}, Way{3, 7}, Way{3, 1}, Way{8, 1000}, Way{0, 0}}) {
    SCOPED_TRACE(testing::Message() << way.threads << " threads, " << way.rows << " rows");
    Data_store got(chart, {});
    std::uint64_t last_done = 0, told_total = 0;
    const Recording_load load = load_recording(
        reader, recording, got,
        [&](std::uint64_t done, std::uint64_t total) {
          EXPECT_GE(done, last_done);
          last_done = done;
          told_total = total;
          return true;
        },
        Journal_read_options{way.threads, way.rows});
    EXPECT_FALSE(load.cancelled);
    EXPECT_EQ(copy_points(got), expected);
    EXPECT_EQ(last_done, told_total);
    EXPECT_EQ(told_total, static_cast<std::uint64_t>(recording.points));
  }
}

// "Отмена" while stretches are being read: the reading ends at once, threads and all, with
// part of the recording read.
TEST(Recording_load, ACancelEndsTheReadingWithThePointsReadSoFar) {
  Temp_dir dir;
  const auto w = make_writer(dir.path());
  const std::int64_t rec = two_recordings(*w, 3000);
  ASSERT_TRUE(w->sync(30s)) << w->health().reason;
  const Journal_reader reader(w->file());
  const Journal_recording recording = *find_recording(reader.recordings(), rec);
  In_memory_chart chart;
  for (const auto wait : {0ms, 40ms}) {
    Data_store got(chart, {});
    int asked = 0;
    const Recording_load load = load_recording(
        reader, recording, got, [&](std::uint64_t, std::uint64_t) { return ++asked > 1; },
        Journal_read_options{3, 16, wait});
    EXPECT_TRUE(load.cancelled);
    EXPECT_EQ(asked, 1) << "not asked again once cancelled";
    std::int64_t held = 0;
    for (const Data_ptr& g : got) held += g->count();
    EXPECT_LE(held, 16);
  }
}

// The window stays live while the reading threads are held up (here by another program's lock
// on the file, taken at the first progress): the progress is asked all the while, and
// "Отмена" then ends the restore.
TEST(Recording_load, TheProgressIsAskedWhileTheReadingIsHeldUp) {
  Temp_dir dir;
  std::filesystem::path file;
  std::int64_t rec = 0;
  {
    const auto w = make_writer(dir.path());
    rec = two_recordings(*w, 3000);
    file = w->file();
    w->finish();
  }
  // Without the write-ahead log a writer's lock keeps readers out.
  Sqlite_db other(file, SQLITE_OPEN_READWRITE);
  other.exec("PRAGMA journal_mode = DELETE");
  const Journal_reader reader(file);
  const Journal_recording recording = *find_recording(reader.recordings(), rec);
  In_memory_chart chart;
  constexpr unsigned threads = 2;
  constexpr std::size_t rows = 64;
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "let go on");
    int asked_locked = 0;
    bool locked = false, released = false;
    std::uint64_t read_before = 0;
    Data_store got(chart, {});
    const Recording_load load = load_recording(
        reader, recording, got,
        [&](std::uint64_t done, std::uint64_t) {
          if (released) return true;
          if (!locked) {
            // The threads stop at the stretches the caller has not taken: the lock comes.
            other.exec("BEGIN EXCLUSIVE");
            locked = true;
            read_before = done;
          }
          // Only what was read before the lock can come now.
          EXPECT_LE(done - read_before, threads * rows);
          if (++asked_locked < 8) return true;
          other.exec("COMMIT");
          released = true;
          return !cancel;
        },
        Journal_read_options{threads, rows, 1ms});
    EXPECT_TRUE(released);
    EXPECT_EQ(load.cancelled, cancel);
    std::int64_t held = 0;
    for (const Data_ptr& g : got) held += g->count();
    if (cancel)
      EXPECT_LE(static_cast<std::uint64_t>(held), read_before + threads * rows);
    else
      EXPECT_EQ(held, recording.points);
  }
}

// A page of the points damaged after the reader opened the file: the reading thread's failure
// reaches the caller as a damaged journal, with no thread left behind.
TEST(Recording_load, ADamagedPageReadOnAnotherThreadFailsTheRestore) {
  Temp_dir dir;
  std::filesystem::path file;
  std::int64_t rec = 0;
  {
    const auto w = make_writer(dir.path());
    rec = two_recordings(*w, 40000);
    file = w->file();
    w->finish();
  }
  const Journal_reader reader(file);
  const Journal_recording recording = *find_recording(reader.recordings(), rec);
  {
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(static_cast<std::streamoff>(std::filesystem::file_size(file) / 2 / 4096 * 4096));
    const std::string junk(4096 * 4, '\x5A');
    io.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  In_memory_chart chart;
  Data_store got(chart, {});
  EXPECT_THROW(load_recording(reader, recording, got, {}, Journal_read_options{3, 512}),
               Journal_unreadable);
}

namespace {

TEST(Recording_load, PointsKeepTheirTimesAndTheRecordingItsOffset) {
  Temp_dir dir;
  Journal_open_result r = open_journal(dir.path(), std::chrono::system_clock::now());
  ASSERT_TRUE(r.usable) << r.reason;
  {
    Journal_writer w(r.file, std::move(r.lock));
    const std::int64_t rec = w.new_recording_id(), g1 = w.new_graph_id(), g2 = w.new_graph_id();
    w.begin_recording(Journal_start{rec, 1798750790000, 180, "1.0.0"});
    w.set_graphs(rec, {{g1, 0, 0x1A, 1, 0xFF, true}, {g2, 1, 0x1A, 2, 0xFF00, false}});
    w.append(Journal_point{g1, 0.0, 1.0 / 3, 1798750790123, true});
    w.append(Journal_point{g2, 0.0, 25.5, 1798750790124, true});
    w.append(Journal_point{g1, 0.5, 2.0, 0, false});  // of an opened file: no time
    ASSERT_TRUE(w.sync(30s)) << w.health().reason;
  }
  const Journal_reader reader(r.file);
  const auto recs = reader.recordings();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_FALSE(find_recording(recs, recs[0].id + 1));

  const auto check = [](const Data_store& store) {
    ASSERT_EQ(store.size(), 2u);
    EXPECT_EQ(store.utc_offset_min(), 180);
    EXPECT_EQ(store.at(0)->utc_ms(0), 1798750790123);
    EXPECT_FALSE(store.at(0)->utc_ms(1));
    EXPECT_EQ(store.at(1)->utc_ms(0), 1798750790124);
    EXPECT_FALSE(store.at(1)->visible());
    EXPECT_EQ(store.at(1)->color(), 0xFF00u);
  };
  In_memory_chart chart;
  Data_store loaded(chart, {});
  load_recording(reader, *find_recording(recs, recs[0].id), loaded);
  check(loaded);
  EXPECT_EQ(Ksv::csv_text(loaded, Net_config{}),
            std::string(Ksv::csv_header) +
                "2026-12-31T23:59:50.123+03:00,0,0000001A,R,,0.3333333333333333\r\n"
                "2026-12-31T23:59:50.124+03:00,0,0000001A,T,,25.5\r\n"
                ",43200,0000001A,R,,2\r\n");

  Data_store restored(chart, {});
  Store_journal journal(
      nullptr, [] { return std::int64_t{0}; }, "1.0.0");
  journal.restore(reader, recs[0], restored);
  check(restored);
}

}  // namespace
