// The journal: what the writer commits, the reader gives back bit for bit; the store's journal
// follows graphs, clears, opens and saves; damaged files are moved aside; failures heal.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <thread>

#include "core/data/chart_line.h"
#include "core/data/data_series.h"
#include "core/data/graph_file.h"
#include "core/journal/journal_file.h"
#include "core/journal/journal_follower.h"
#include "core/journal/journal_reader.h"
#include "core/journal/journal_schema.h"
#include "core/journal/journal_source.h"
#include "core/journal/journal_writer.h"
#include "core/journal/recording_load.h"
#include "core/journal/sqlite_db.h"
#include "core/journal/store_journal.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Not durable: what these tests look at is what is committed, not that it reached the disk
// (a killed process loses nothing the system holds); the kill test below needs no fsync either.
std::unique_ptr<Journal_writer> make_writer(const std::filesystem::path& dir,
                                            Journal_writer::Options o = {}) {
  o.durable = false;
  Journal_open_result r = open_journal(dir, std::chrono::system_clock::now());
  EXPECT_TRUE(r.usable) << r.reason;
  return std::make_unique<Journal_writer>(r.file, std::move(r.lock), o);
}

std::vector<Journal_point_row> all_points(const Journal_reader& reader, std::int64_t rec) {
  std::vector<Journal_point_row> out;
  reader.points(rec, [&](const Journal_point_row& p) { out.push_back(p); });
  return out;
}

// A new recording with one graph (value 1 of 0000001A): their ids.
struct One_graph {
  std::int64_t rec, g;
};
One_graph begin_one_graph(Journal_writer& w, std::int64_t started_utc_ms = 1) {
  const std::int64_t rec = w.new_recording_id(), g = w.new_graph_id();
  w.begin_recording(Journal_start{rec, started_utc_ms, 0, "1"});
  w.set_graphs(rec, {{g, 0, 0x1A, 1, 0xFF, true}});
  return {rec, g};
}

// A writer on the folder `dir` (made here) that commits every 20 ms and tries a failed commit
// again after 50, with a recording of one graph and that graph's first point queued.
std::unique_ptr<Journal_writer> writer_in_folder(const std::filesystem::path& dir, One_graph& ids) {
  std::filesystem::create_directories(dir);
  Journal_writer::Options o;
  o.commit_ms = 20;
  o.retry_ms = 50;
  auto w = make_writer(dir, o);
  ids = begin_one_graph(*w);
  w->append(Journal_point{ids.g, 0.1, 1.0, 1, true});
  return w;
}

void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(Journal, WhatIsCommittedReadsBackBitForBit) {
  Temp_dir dir;
  auto w = make_writer(dir.path());
  const std::int64_t rec = w->new_recording_id();
  const std::int64_t g1 = w->new_graph_id(), g2 = w->new_graph_id();
  w->begin_recording(Journal_start{rec, 1735689600123, 180, "1.0.0"});
  w->set_graphs(rec, {{g1, 0, 0x1A, 1, 0xFF0000, true}, {g2, 1, 0xFFFFFFFF, 2, 0xFF, false}});
  // Values a REAL column cannot keep, next to ordinary ones.
  const std::vector<double> values = {23.456789012345,
                                      -0.0,
                                      std::numeric_limits<double>::quiet_NaN(),
                                      5e-324,
                                      -1e308,
                                      HUGE_VAL,
                                      3.0,
                                      1.0 / 3};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double t = i == 1 ? -0.0 : 0.0001 * static_cast<double>(i) + 1e-17;
    w->append(
        Journal_point{i % 2 ? g2 : g1, t, values[i], 1735689600000 + std::int64_t(i), i != 3});
  }
  ASSERT_TRUE(w->sync(30s)) << w->health().reason;
  EXPECT_EQ(w->committed_points(), values.size());

  // Read while the writer still holds the file.
  const Journal_reader reader(w->file());
  const auto recs = reader.recordings();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].id, rec);
  EXPECT_EQ(recs[0].started_utc_ms, 1735689600123);
  EXPECT_EQ(recs[0].utc_offset_min, 180);
  EXPECT_EQ(recs[0].program_version, "1.0.0");
  EXPECT_TRUE(recs[0].open);
  EXPECT_FALSE(recs[0].saved);
  EXPECT_EQ(recs[0].points, static_cast<std::int64_t>(values.size()));
  const auto graphs = reader.graphs(rec);
  ASSERT_EQ(graphs.size(), 2u);
  EXPECT_EQ(graphs[1].address, 0xFFFFFFFFu);
  EXPECT_EQ(graphs[1].value_number, 2);
  EXPECT_EQ(graphs[1].colour, 0xFFu);
  EXPECT_FALSE(graphs[1].visible);
  const auto points = all_points(reader, rec);
  ASSERT_EQ(points.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::size_t k = i;
    SCOPED_TRACE(i);
    const double t = i == 1 ? -0.0 : 0.0001 * static_cast<double>(i) + 1e-17;
    EXPECT_EQ(points[k].graph, i % 2 ? g2 : g1);
    EXPECT_EQ(bits(points[k].t), bits(t));
    EXPECT_EQ(bits(points[k].value), bits(values[i]));
    EXPECT_EQ(points[k].utc_ms.has_value(), i != 3);
  }

  w->set_saved(rec, true);
  w->close_recording(rec);
  w->finish();
  const auto after = Journal_reader(dir / "journal.sqlite").recordings();
  EXPECT_FALSE(after[0].open);
  EXPECT_TRUE(after[0].saved);
}

TEST(Journal, KeepsTheLastTenClosedRecordings) {
  Temp_dir dir;
  auto w = make_writer(dir.path());
  std::int64_t open_one = 0;
  for (int i = 0; i < 14; ++i) {
    const std::int64_t rec = w->new_recording_id();
    const std::int64_t g = w->new_graph_id();
    w->begin_recording(Journal_start{rec, 1000 + i, 0, "x"});
    w->set_graphs(rec, {{g, 0, 1, 1, 0, true}});
    w->append(Journal_point{g, 0.5, double(i), 0, true});
    if (i == 2)
      open_one = rec;  // never closed: not counted, not removed
    else
      w->close_recording(rec);
    // Recordings without a point (a clear of an empty chart) are not kept at all, so they
    // push no measurement out.
    const std::int64_t empty = w->new_recording_id();
    w->begin_recording(Journal_start{empty, 2000 + i, 0, "x"});
    w->set_graphs(empty, {{w->new_graph_id(), 0, 1, 1, 0, true}});
    w->close_recording(empty);
  }
  ASSERT_TRUE(w->sync(30s));
  const auto recs = Journal_reader(w->file()).recordings();
  ASSERT_EQ(recs.size(), 11u);
  EXPECT_EQ(recs[0].id, open_one);
  EXPECT_TRUE(recs[0].open);
  EXPECT_EQ(recs[1].started_utc_ms, 1004);
  // Their graphs and points went with them.
  Sqlite_db db(w->file(), SQLITE_OPEN_READONLY);
  EXPECT_EQ(db.scalar_int("SELECT count(*) FROM graph"), 11);
  EXPECT_EQ(db.scalar_int("SELECT count(*) FROM points"), 11);
}

// Beyond MaxMiB the oldest closed recordings go first, never the open one, and the file gives
// their pages back.
TEST(Journal, KeepsItsSizeDroppingTheOldestClosedRecordings) {
  Temp_dir dir;
  Journal_writer::Options o;
  o.max_bytes = std::uint64_t{2} << 20;
  auto w = make_writer(dir.path(), o);
  std::vector<std::int64_t> ids;
  const auto record = [&](int points, bool close) {
    const std::int64_t rec = w->new_recording_id(), g = w->new_graph_id();
    w->begin_recording(Journal_start{rec, 1000, 0, "x"});
    w->set_graphs(rec, {{g, 0, 1, 1, 0, true}});
    for (int i = 0; i < points; ++i) w->append(Journal_point{g, i * 1e-6, i * 0.1, 1000 + i, true});
    if (close) w->close_recording(rec);
    ids.push_back(rec);
    ASSERT_TRUE(w->sync(30s));
  };
  for (int k = 0; k < 4; ++k) record(25000, true);
  record(90000, false);  // the open one, larger than the limit alone
  const auto recs = Journal_reader(w->file()).recordings();
  ASSERT_FALSE(recs.empty());
  EXPECT_EQ(recs.back().id, ids.back());
  EXPECT_TRUE(recs.back().open);
  EXPECT_EQ(recs.back().points, 90000);
  EXPECT_LT(recs.size(), ids.size()) << "nothing dropped";
  // What is kept is the newest.
  for (std::size_t k = 0; k < recs.size(); ++k)
    EXPECT_EQ(recs[k].id, ids[ids.size() - recs.size() + k]);
  w->finish();
  EXPECT_LT(std::filesystem::file_size(w->file()), (std::uint64_t{4} << 20));
}

// A close that cannot commit in time gives up the last commit instead of holding the window:
// what was committed before stays, the log is left for the next start, and what the last
// commit held is kept beside the journal until the next writer puts it in.
TEST(Journal, AFinishOutOfTimeKeepsTheLastCommitForTheNextStart) {
  Temp_dir dir;
  auto w = make_writer(dir.path());
  const std::int64_t rec = w->new_recording_id(), g = w->new_graph_id();
  w->begin_recording(Journal_start{rec, 1000, 0, "x"});
  w->set_graphs(rec, {{g, 0, 1, 1, 0, true}});
  w->append(Journal_point{g, 0.1, 1.0, 1100, true});
  ASSERT_TRUE(w->sync(30s));
  Sqlite_db other(w->file(), SQLITE_OPEN_READWRITE);
  other.exec("BEGIN IMMEDIATE");  // another program holds the write lock
  w->append(Journal_point{g, 0.2, 2.0, 1200, true});
  EXPECT_FALSE(w->finish(std::chrono::milliseconds(50)));
  EXPECT_TRUE(w->kept().written);
  EXPECT_EQ(w->kept().points, 1u);
  other.exec("ROLLBACK");
  const std::filesystem::path file = w->file();
  w.reset();
  EXPECT_EQ(Journal_reader(file).recordings().at(0).points, 1);
  w = make_writer(dir.path());
  EXPECT_TRUE(w->applied().found);
  EXPECT_EQ(w->applied().points, 1u);
  w->finish();
  EXPECT_FALSE(std::filesystem::exists(file.string() + "-pending"));
  const Journal_reader reader(file);
  const auto points = all_points(reader, rec);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1].value, 2.0);
  EXPECT_EQ(points[1].utc_ms, 1200);
}

// A commit that fails inside its transaction is made again whole: the counts of the graphs and
// the recording are what the points table holds, not moved on by the failed try. Both kinds of
// commit: points only, and one that also changes the graphs.
TEST(Journal, ACommitThatFailsIsMadeAgainWithTheSameCounts) {
  Temp_dir dir;
  std::atomic<int> failures{0};
  Journal_writer::Options o;
  o.commit_ms = 60000;
  o.before_commit = [&](const std::atomic<bool>&) {
    if (failures > 0) {
      --failures;
      throw std::runtime_error("disk full");
    }
  };
  auto w = make_writer(dir.path(), o);
  const std::int64_t rec = w->new_recording_id(), g1 = w->new_graph_id(), g2 = w->new_graph_id();
  w->begin_recording(Journal_start{rec, 1000, 0, "x"});
  w->set_graphs(rec, {{g1, 0, 1, 1, 0, true}});
  w->append(Journal_point{g1, 0.1, 1.0, 1100, true});
  ASSERT_TRUE(w->sync(30s));
  failures = 1;
  w->append(Journal_point{g1, 0.2, 2.0, 1200, true});
  EXPECT_FALSE(w->sync(30s));
  EXPECT_FALSE(w->health().ok);
  EXPECT_TRUE(w->sync(30s));
  failures = 1;
  w->set_graphs(rec, {{g1, 0, 1, 1, 0, true}, {g2, 1, 1, 2, 0, true}});
  w->append(Journal_point{g2, 0.3, 3.0, 1300, true});
  w->append(Journal_point{g1, 0.3, 4.0, 1300, true});
  EXPECT_FALSE(w->sync(30s));
  EXPECT_TRUE(w->sync(30s));
  EXPECT_TRUE(w->health().ok);
  w->finish();
  const Journal_reader reader(w->file());
  EXPECT_EQ(reader.recordings().at(0).points, 4);
  const auto graphs = reader.graphs(rec);
  ASSERT_EQ(graphs.size(), 2u);
  EXPECT_EQ(graphs[0].points, 3);
  EXPECT_EQ(graphs[1].points, 1);
  EXPECT_EQ(all_points(reader, rec).size(), 4u);
}

// A commit that fails half-way through its points (a point refused, as a full disk may refuse
// any write): tried again, every graph's count is right, those before the refused point too.
TEST(Journal, ACommitThatFailsInItsPointsKeepsEveryGraphsCount) {
  Temp_dir dir;
  Journal_writer::Options o;
  o.commit_ms = 60000;
  auto w = make_writer(dir.path(), o);
  const std::int64_t rec = w->new_recording_id(), g1 = w->new_graph_id(), g2 = w->new_graph_id();
  w->begin_recording(Journal_start{rec, 1000, 0, "x"});
  w->set_graphs(rec, {{g1, 0, 1, 1, 0, true}, {g2, 1, 1, 2, 0, true}});
  ASSERT_TRUE(w->sync(30s));
  Sqlite_db other(w->file(), SQLITE_OPEN_READWRITE);
  other.exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON points WHEN NEW.value = 666 "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  w->append(Journal_point{g1, 0.1, 1.0, 1100, true});
  w->append(Journal_point{g2, 0.1, 666.0, 1100, true});
  EXPECT_FALSE(w->sync(30s));
  other.exec("DROP TRIGGER refuse");
  w->append(Journal_point{g1, 0.2, 2.0, 1200, true});
  EXPECT_TRUE(w->sync(30s));
  w->finish();
  const Journal_reader reader(w->file());
  EXPECT_EQ(reader.recordings().at(0).points, 3);
  const auto graphs = reader.graphs(rec);
  ASSERT_EQ(graphs.size(), 2u);
  EXPECT_EQ(graphs[0].points, 2);
  EXPECT_EQ(graphs[1].points, 1);
}

// The disk holds the last commit past the close's time. Whether that commit goes through late
// or fails, the next start has every point and event once, in order: what it wrote is not
// applied again.
class Cut_off_commit : public ::testing::TestWithParam<bool> {};

TEST_P(Cut_off_commit, TheNextStartHasEveryPointOnce) {
  const bool goes_through = GetParam();
  Temp_dir dir;
  // The disk holds the commit until the close has given it up and returned.
  std::atomic<bool> hold{false}, entered{false}, closed{false};
  Journal_writer::Options o;
  o.commit_ms = 60000;  // commits only when asked
  o.before_commit = [&](const std::atomic<bool>& given_up) {
    if (!hold) return;
    entered = true;
    while (!given_up || !closed) std::this_thread::yield();
    if (!goes_through) throw std::runtime_error("interrupted");
  };
  auto w = make_writer(dir.path(), o);
  const std::filesystem::path file = w->file();
  const std::int64_t rec = w->new_recording_id();
  const std::int64_t g1 = w->new_graph_id(), g2 = w->new_graph_id(), g3 = w->new_graph_id();
  w->begin_recording(Journal_start{rec, 1000000, 0, "x"});
  w->set_graphs(rec, {{g1, 0, 1, 1, 0, true}, {g2, 1, 1, 2, 0, true}});
  int n = 0;
  const auto point = [&](std::int64_t g) {
    ++n;
    w->append(Journal_point{g, n * 1e-5, n + 0.25, 1000000 + n * 1000, true});
  };
  point(g1), point(g2), point(g1);
  ASSERT_TRUE(w->sync(30s));
  // The commit the disk holds: points of both graphs, a graph added, an event.
  hold = true;
  point(g1), point(g2);
  w->set_graphs(rec, {{g1, 0, 1, 1, 0, true}, {g2, 1, 1, 2, 0, true}, {g3, 2, 2, 1, 0, true}});
  point(g3);
  w->add_event(rec, 1000500, "pause");
  EXPECT_FALSE(w->sync(0ms));
  while (!entered) std::this_thread::yield();
  // Queued while that commit runs.
  point(g1), point(g3);
  const Journal_writer::End end = w->finish_or_let_go(0ms);
  closed = true;
  EXPECT_FALSE(end.committed);
  ASSERT_TRUE(end.let_go);
  EXPECT_TRUE(end.kept.timed_out);
  EXPECT_TRUE(end.kept.written) << end.kept.reason;
  EXPECT_EQ(end.kept.points, 5u);
  static_cast<void>(w.release());  // it ends, and frees itself, on its own

  // The next start, once the last one has let the folder go.
  Folder_lock lock;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!(lock = take_folder_lock(dir.path())).lock.held())
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer let go never ended";
  Journal_open_result r =
      open_journal(dir.path(), std::move(lock), std::chrono::system_clock::now());
  ASSERT_TRUE(r.usable) << r.reason;
  Journal_writer::Options no_sync;
  no_sync.durable = false;
  auto next = std::make_unique<Journal_writer>(r.file, std::move(r.lock), no_sync);
  EXPECT_TRUE(next->applied().found);
  EXPECT_TRUE(next->applied().reason.empty()) << next->applied().reason;
  EXPECT_EQ(next->applied().points, goes_through ? 2u : 5u);
  EXPECT_FALSE(std::filesystem::exists(file.string() + "-pending"));
  // Goes on after them.
  const std::int64_t g4 = next->new_graph_id();
  EXPECT_GT(g4, g3);
  EXPECT_GT(next->new_recording_id(), rec);
  next->finish();

  const Journal_reader reader(file);
  const auto recs = reader.recordings();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].points, 8);
  std::map<std::int64_t, std::vector<double>> by_graph;
  for (const Journal_point_row& p : all_points(reader, rec)) {
    by_graph[p.graph].push_back(p.value);
    EXPECT_EQ(p.utc_ms, 1000000 + static_cast<std::int64_t>(p.value - 0.25) * 1000);
  }
  EXPECT_EQ(by_graph[g1], (std::vector<double>{1.25, 3.25, 4.25, 7.25}));
  EXPECT_EQ(by_graph[g2], (std::vector<double>{2.25, 5.25}));
  EXPECT_EQ(by_graph[g3], (std::vector<double>{6.25, 8.25}));
  const auto graphs = reader.graphs(rec);
  ASSERT_EQ(graphs.size(), 3u);
  for (const Journal_graph_row& g : graphs)
    EXPECT_EQ(g.points, static_cast<std::int64_t>(by_graph[g.id].size())) << g.id;
  Sqlite_db db(file, SQLITE_OPEN_READONLY);
  EXPECT_EQ(db.scalar_int("SELECT count(*) FROM events WHERE text = 'pause'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, Cut_off_commit, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "GoesThrough" : "Fails"; });

// A side file that is not whole (a power cut before the system wrote it out) is kept aside, not
// applied in part; the journal opens as it is.
TEST(Journal, ADamagedSideFileIsMovedAsideNotApplied) {
  for (const std::string& bytes :
       {std::string("garbage"),
        std::string("KSVJPEND\x01\0\0\0\x08\0\0\0\0\0\0\0abcdefgh") + std::string(8, '\0')}) {
    Temp_dir dir;
    { make_writer(dir.path())->finish(); }
    write_bytes(dir / "journal.sqlite-pending", bytes);
    auto w = make_writer(dir.path());
    const Journal_writer::Applied& a = w->applied();
    EXPECT_TRUE(a.found);
    EXPECT_EQ(a.points, 0u);
    ASSERT_FALSE(a.moved_to.empty()) << a.reason;
    EXPECT_FALSE(std::filesystem::exists(dir / "journal.sqlite-pending"));
    std::ifstream in(a.moved_to, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    EXPECT_TRUE(Journal_reader(w->file()).recordings().empty());
  }
}

// A journal of the first schema (every point a rowid row, counts counted) is moved forward
// at start, bit for bit.
TEST(Journal, AnOldJournalIsMovedForward) {
  Temp_dir dir;
  const auto file = dir / "journal.sqlite";
  {
    Sqlite_db db(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db.exec(R"sql(
      CREATE TABLE recording (id INTEGER PRIMARY KEY, started_utc_ms INTEGER NOT NULL,
        utc_offset_min INTEGER NOT NULL, program_version TEXT NOT NULL,
        state TEXT NOT NULL CHECK (state IN ('open', 'closed')), saved INTEGER NOT NULL DEFAULT 0);
      CREATE TABLE graph (id INTEGER PRIMARY KEY, recording INTEGER NOT NULL,
        position INTEGER NOT NULL, address INTEGER NOT NULL, value_number INTEGER NOT NULL,
        colour INTEGER NOT NULL, visible INTEGER NOT NULL);
      CREATE INDEX graph_recording ON graph (recording, position);
      CREATE TABLE points (graph INTEGER NOT NULL, t REAL, value REAL, utc_ms INTEGER,
        t_bits INTEGER, value_bits INTEGER);
      CREATE INDEX points_graph ON points (graph);
      CREATE TABLE events (recording INTEGER, utc_ms INTEGER NOT NULL, text TEXT NOT NULL);
      INSERT INTO recording VALUES (4, 1735689600000, 180, '0.9', 'open', 0);
      INSERT INTO graph VALUES (7, 4, 0, 26, 1, 255, 1), (8, 4, 1, 26, 2, 0, 0);
      INSERT INTO points VALUES (7, 0.5, 1.25, 1735689600500, NULL, NULL),
        (8, 0.5, 0, 1735689600500, NULL, -9223372036854775808),
        (7, 0.75, NULL, NULL, NULL, 9221120237041090561),
        (7, 1.0, 3.5, 1735689999999, NULL, NULL);
      PRAGMA application_id = 1263752778;
      PRAGMA user_version = 1;
    )sql");
  }
  // The export tool reads it as it is, before any start moves it.
  {
    const Journal_reader old(file);
    const auto recs = old.recordings();
    EXPECT_EQ(recs.at(0).points, 4);
    In_memory_chart chart;
    Data_store store(chart, {});
    load_recording(old, recs.at(0), store, {}, Journal_read_options{2, 1});
    ASSERT_EQ(store.size(), 2u);
    ASSERT_EQ(store.at(0)->count(), 3);
    EXPECT_EQ(bits(store.at(0)->y(1)), 9221120237041090561u);
    EXPECT_FALSE(store.at(0)->utc_ms(1));
    EXPECT_EQ(store.at(0)->utc_ms(2), 1735689999999);
    ASSERT_EQ(store.at(1)->count(), 1);
    EXPECT_EQ(bits(store.at(1)->y(0)), bits(-0.0));
  }
  Journal_open_result r = open_journal(dir.path(), std::chrono::system_clock::now());
  ASSERT_TRUE(r.usable) << r.reason;
  EXPECT_TRUE(r.moved_to.empty());
  const Journal_reader reader(file);
  const auto recs = reader.recordings();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].points, 4);
  const auto graphs = reader.graphs(4);
  ASSERT_EQ(graphs.size(), 2u);
  EXPECT_EQ(graphs[0].points, 3);
  const auto points = all_points(reader, 4);
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[0].utc_ms, 1735689600500);
  EXPECT_EQ(bits(points[0].value), bits(1.25));
  EXPECT_EQ(bits(points[1].value), bits(-0.0));
  EXPECT_EQ(points[1].graph, 8);
  EXPECT_EQ(bits(points[2].value), 9221120237041090561u);  // a NaN with its payload
  EXPECT_FALSE(points[2].utc_ms.has_value());
  EXPECT_EQ(points[3].utc_ms, 1735689999999);
  Sqlite_db db(file, SQLITE_OPEN_READONLY);
  EXPECT_EQ(db.scalar_int("PRAGMA user_version"), Journal_schema::version);
}

TEST(Journal, ReaderRefusesWhatIsNoJournal) {
  Temp_dir dir;
  EXPECT_THROW(Journal_reader(dir / "missing.sqlite"), Journal_error);
  write_bytes(dir / "text.sqlite", "(00001a 1) ff0000 1\r\n");
  EXPECT_THROW(Journal_reader(dir / "text.sqlite"), Journal_unreadable);
  {
    Sqlite_db other(dir / "other.sqlite", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    other.exec("CREATE TABLE t (x)");
  }
  EXPECT_THROW(Journal_reader(dir / "other.sqlite"), Journal_unreadable);
}

// Where the write-ahead log's files cannot be made (a folder the user cannot write; here
// folders in their place, which stop root too), the reader takes the database file as an
// unchanging snapshot instead of failing.
TEST(Journal, ReaderFallsBackToASnapshotWhereTheLogCannotBeShared) {
  Temp_dir dir;
  {
    auto w = make_writer(dir.path());
    const auto [rec, g] = begin_one_graph(*w, 1000);
    w->append(Journal_point{g, 0.5, 7.25, 1500, true});
    w->finish();
  }
  std::filesystem::create_directory(dir / "journal.sqlite-shm");
  std::filesystem::create_directory(dir / "journal.sqlite-wal");
  const Journal_reader reader(dir / "journal.sqlite");
  EXPECT_TRUE(reader.snapshot());
  const auto recs = reader.recordings();
  ASSERT_EQ(recs.size(), 1u);
  const auto points = all_points(reader, recs[0].id);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].value, 7.25);
  EXPECT_EQ(points[0].utc_ms, 1500);
  // A restore's reading threads take the file the same way.
  In_memory_chart chart;
  Data_store store(chart, {});
  load_recording(reader, recs[0], store, {}, Journal_read_options{2, 1});
  ASSERT_EQ(store.size(), 1u);
  ASSERT_EQ(store.at(0)->count(), 1);
  EXPECT_EQ(store.at(0)->y(0), 7.25);
  EXPECT_EQ(store.at(0)->utc_ms(0), 1500);
}

// ---- the store's journal -----------------------------------------------------------------

struct Store_fixture : ::testing::Test {
  In_memory_chart chart;
  Data_store store{chart, {}};
  Temp_dir dir;
  std::int64_t now = 1735689600000;
  std::unique_ptr<Store_journal> journal;

  void start() {
    journal = std::make_unique<Store_journal>(
        make_writer(dir.path()), [this] { return now; }, "1.0.0");
  }
  Journal_writer& writer() { return *journal->writer(); }
  void add(std::uint32_t address, float r, float t, double x) {
    store.add_values(address, {r, t}, x, Wall_time{now, 180});
    journal->values_added(store, address, {r, t}, x, now);
    now += 250;
  }
};

// Another program's recording followed read-only: all of it at first, then only what each
// commit added; new graphs and a new recording fill the store afresh; a missing journal is no
// error.
TEST_F(Store_fixture, AFollowerSeesWhatTheWriterCommitsAndNothingTwice) {
  In_memory_chart view_chart;
  Data_store view(view_chart, {});
  Journal_follower follower(dir / "journal.sqlite");
  EXPECT_FALSE(follower.poll(view).replaced);  // nothing there yet
  store.add(Series_id{0x1A, 1});
  store.add(Series_id{0x1A, 2});
  store.at(1)->set_color(0x123456);
  start();
  journal->record_started(store);
  for (int i = 0; i < 20; ++i) add(0x1A, 100.0f + i, 20.0f + i, i / 86400.0);
  ASSERT_TRUE(writer().sync(30s));
  Journal_follower::Update u = follower.poll(view);
  EXPECT_TRUE(u.replaced);
  EXPECT_EQ(u.points, 40u);
  ASSERT_EQ(view.size(), 2u);
  EXPECT_EQ(view.at(1)->color(), 0x123456u);
  EXPECT_EQ(view.utc_offset_min(),
            Journal_reader(writer().file()).recordings().back().utc_offset_min);
  EXPECT_EQ(follower.poll(view).points, 0u);

  for (int i = 20; i < 25; ++i) add(0x1A, 100.0f + i, 20.0f + i, i / 86400.0);
  ASSERT_TRUE(writer().sync(30s));
  u = follower.poll(view);
  EXPECT_FALSE(u.replaced);
  EXPECT_EQ(u.points, 10u);
  for (int k = 0; k < 2; ++k) {
    const Data_ptr mine = store.at(static_cast<unsigned>(k));
    const Data_ptr seen = view.at(static_cast<unsigned>(k));
    ASSERT_EQ(seen->count(), mine->count());
    for (int i = 0; i < mine->count(); ++i) {
      EXPECT_EQ(bits(seen->line().x(i)), bits(mine->line().x(i)));
      EXPECT_EQ(bits(seen->line().y(i)), bits(mine->line().y(i)));
      EXPECT_EQ(seen->utc_ms(i), mine->utc_ms(i));
    }
  }

  // A thermometer added: its graphs come in, the points stay.
  store.add(Series_id{0x2B, 1});
  journal->graphs_changed(store);
  add(0x2B, 7.0f, 8.0f, 30 / 86400.0);
  ASSERT_TRUE(writer().sync(30s));
  u = follower.poll(view);
  EXPECT_TRUE(u.replaced);
  EXPECT_EQ(view.size(), 3u);
  EXPECT_EQ(u.points, 51u);

  // Cleared: a new recording, followed from its start.
  store.clear_values();
  journal->cleared(store);
  add(0x1A, 1.0f, 2.0f, 0.0);
  ASSERT_TRUE(writer().sync(30s));
  const std::optional<std::int64_t> before = follower.recording();
  u = follower.poll(view);
  EXPECT_TRUE(u.replaced);
  EXPECT_NE(follower.recording(), before);
  EXPECT_EQ(u.points, 2u);
}

TEST_F(Store_fixture, FollowsTheStoreAndRestoresItExactly) {
  store.add(Series_id{0x1A, 1});
  store.add(Series_id{0x1A, 2});
  store.add(Series_id{0x2B, 1});
  store.add(Series_id{});
  store.at(1)->set_color(0x123456);
  store.at(2)->set_visible(false);
  start();
  journal->record_started(store);
  for (int i = 0; i < 50; ++i) add(i % 2 ? 0x2B : 0x1A, 100.0f + i / 7.0f, -0.0f, i / 86400.0 / 3);
  // Deleting a graph takes its points out of the recording; linking one keeps its points.
  store.remove(Series_id{0x2B, 1});
  store.find(Series_id{})->set_id(Series_id{0x2B, 2});
  journal->graphs_changed(store);
  for (int i = 0; i < 10; ++i) add(0x2B, 1.0f, 2.0f + i, 0.5 + i);
  ASSERT_TRUE(writer().sync(30s));

  const Journal_reader reader(writer().file());
  const auto recs = reader.recordings();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].points, 25 + 25 + 10);
  In_memory_chart chart2;
  Data_store restored(chart2, {});
  Store_journal again(
      nullptr, [this] { return now; }, "1.0.0");
  again.restore(reader, recs[0], restored);
  ASSERT_EQ(restored.size(), store.size());
  for (unsigned k = 0; k < store.size(); ++k) {
    SCOPED_TRACE(k);
    const Data_ptr a = store.at(k), b = restored.at(k);
    EXPECT_EQ(a->id(), b->id());
    EXPECT_EQ(a->color(), b->color());
    EXPECT_EQ(a->visible(), b->visible());
    ASSERT_EQ(a->count(), b->count());
    for (int i = 0; i < a->count(); ++i) {
      EXPECT_EQ(bits(a->x(i)), bits(b->x(i)));
      EXPECT_EQ(bits(a->y(i)), bits(b->y(i)));
      EXPECT_EQ(a->utc_ms(i), b->utc_ms(i));
    }
  }
  EXPECT_TRUE(std::signbit(restored.at(1)->y(0)));
  EXPECT_EQ(restored.utc_offset_min(), utc_offset_minutes(1735689600000));
}

TEST_F(Store_fixture, ClearAndOpenBeginNewRecordingsAndSaveMarksThem) {
  store.add(Series_id{0x1A, 1});
  store.add(Series_id{0x1A, 2});
  start();
  journal->record_started(store);
  add(0x1A, 1, 2, 0.1);
  journal->saved();
  add(0x1A, 3, 4, 0.2);  // after the save: unsaved again
  const std::int64_t first = journal->recording();
  store.clear_values();
  journal->cleared(store);
  EXPECT_NE(journal->recording(), first);
  add(0x1A, 5, 6, 0.0);
  journal->saved();
  const std::int64_t second = journal->recording();
  // An opened file: the recording refers to it; its points stay in the file.
  Data_store file(chart, {});  // the program opens into the shown chart, too
  file.append(Series_id{7, 1})->add_point(0.25, 9.5);
  file.append(Series_id{7, 1})->add_point(0.5, -0.0);
  file.at(1)->add_point(0.75, 1.5);
  ASSERT_TRUE(Ksv::save_graph_file(dir / "opened.ngd", file).saved);
  store.swap(file);
  journal->opened(store, describe_source(dir / "opened.ngd", 3));
  const std::int64_t third = journal->recording();
  journal->finish(true);  // keep the last one open, as a signal does

  const Journal_reader reader(dir / "journal.sqlite");
  const auto recs = reader.recordings();
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0].id, first);
  EXPECT_FALSE(recs[0].open);
  EXPECT_FALSE(recs[0].saved);
  EXPECT_EQ(recs[0].points, 4);
  EXPECT_EQ(recs[1].id, second);
  EXPECT_TRUE(recs[1].saved);
  EXPECT_EQ(recs[2].id, third);
  EXPECT_TRUE(recs[2].open);
  EXPECT_TRUE(recs[2].saved);
  EXPECT_EQ(recs[2].points, 0);
  ASSERT_TRUE(recs[2].source.has_value());
  EXPECT_EQ(recs[2].source->points, 3);
  EXPECT_EQ(recs[2].source->size,
            static_cast<std::int64_t>(std::filesystem::file_size(dir / "opened.ngd")));
  const auto graphs = reader.graphs(third);
  ASSERT_EQ(graphs.size(), 2u);
  EXPECT_NE(graphs[0].id, graphs[1].id);
  EXPECT_EQ(graphs[0].source_index, 0);
  EXPECT_EQ(graphs[1].source_index, 1);
  EXPECT_TRUE(all_points(reader, third).empty());
  const auto first_points = all_points(reader, first);
  ASSERT_EQ(first_points.size(), 4u);
  EXPECT_EQ(first_points[3].utc_ms, 1735689600000 + 250);
  Sqlite_db db(dir / "journal.sqlite", SQLITE_OPEN_READONLY);
  EXPECT_EQ(db.scalar_text("SELECT group_concat(text, ',') FROM events"),
            "start,save,clear,save,open");
}

// An opened file and points measured after it: the restore reads the file again and adds the
// journal's points; a file gone or changed is told, and the journal's points still come back.
struct Source_case {
  const char* name;
  std::function<void(const std::filesystem::path&)> touch;
  Source_state state;
};

class Opened_source : public Store_fixture, public ::testing::WithParamInterface<Source_case> {};

TEST_P(Opened_source, RestoreReadsTheFileAgainAndAddsTheJournalsPoints) {
  Data_store file(chart, {});
  file.append(Series_id{0x1A, 1})->add_point(0.25, 9.5);
  file.at(0)->add_point(0.5, 10.5);
  file.append(Series_id{0x1A, 2})->add_point(0.5, 21.0);
  file.append(Series_id{0x3C, 1})->add_point(0.5, 33.0);  // deleted after the open
  const std::filesystem::path ngd = dir / "week.ngd";
  ASSERT_TRUE(Ksv::save_graph_file(ngd, file).saved);
  Data_store opened(chart, {});
  ASSERT_TRUE(Ksv::load_graph_file(ngd, opened).good);
  store.swap(opened);
  start();
  journal->opened(store, describe_source(ngd, 4));
  store.remove(Series_id{0x3C, 1});
  store.add(Series_id{0x2B, 1});
  journal->graphs_changed(store);
  journal->record_started(store);
  add(0x1A, 11.0f, 22.0f, 0.75);
  add(0x2B, 5.0f, 6.0f, 0.8);
  add(0x1A, 12.0f, 23.0f, 1.0);
  ASSERT_TRUE(writer().sync(30s));
  const std::int64_t rec = journal->recording();
  journal->finish(true);
  GetParam().touch(ngd);

  const Journal_reader reader(dir / "journal.sqlite");
  const auto found = find_recording(reader.recordings(), rec);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->points, 5);  // the measured ones only
  Data_store restored(chart, {});
  Store_journal again(
      nullptr, [this] { return now; }, "1.0.0");
  const Recording_load load = again.restore(reader, *found, restored);
  EXPECT_EQ(load.source, GetParam().state);
  ASSERT_EQ(restored.size(), 3u);
  EXPECT_EQ(restored.at(0)->id(), (Series_id{0x1A, 1}));
  EXPECT_EQ(restored.at(1)->id(), (Series_id{0x1A, 2}));
  EXPECT_EQ(restored.at(2)->id(), (Series_id{0x2B, 1}));
  const auto xs = [](const Data_ptr& g) {
    std::vector<double> out;
    for (int i = 0; i < g->count(); ++i) out.push_back(g->x(i));
    return out;
  };
  if (GetParam().state == Source_state::same) {
    EXPECT_EQ(xs(restored.at(0)), (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
    EXPECT_EQ(restored.at(0)->y(3), 12.0);
    EXPECT_FALSE(restored.at(0)->utc_ms(0).has_value());
    EXPECT_EQ(restored.at(0)->utc_ms(2), 1735689600000);
    EXPECT_EQ(xs(restored.at(1)), (std::vector<double>{0.5, 0.75, 1.0}));
  } else {
    EXPECT_EQ(xs(restored.at(0)), (std::vector<double>{0.75, 1.0}));
    EXPECT_EQ(xs(restored.at(1)), (std::vector<double>{0.75, 1.0}));
  }
  EXPECT_EQ(xs(restored.at(2)), (std::vector<double>{0.8}));
  EXPECT_EQ(restored.at(2)->utc_ms(0), 1735689600000 + 250);
}

INSTANTIATE_TEST_SUITE_P(
    Journal, Opened_source,
    ::testing::Values(
        Source_case{"AsItWas", [](const std::filesystem::path&) {}, Source_state::same},
        // Copied back: another modification time, the same bytes.
        Source_case{"TouchedOnly",
                    [](const std::filesystem::path& p) {
                      std::filesystem::last_write_time(
                          p, std::filesystem::last_write_time(p) + std::chrono::hours(1));
                    },
                    Source_state::same},
        Source_case{"Gone", [](const std::filesystem::path& p) { std::filesystem::remove(p); },
                    Source_state::gone},
        Source_case{"SameSizeOtherBytes",
                    [](const std::filesystem::path& p) {
                      std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
                      f.seekp(-3, std::ios::end);
                      f.put('7');
                    },
                    Source_state::changed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Journal, TimeText) {
  EXPECT_EQ(journal_time_text(1735689600000, 0), "01.01.2025 0:00");
  EXPECT_EQ(journal_time_text(1735689600000 + 3600000 * 13 + 60000 * 7, 180), "01.01.2025 16:07");
  EXPECT_EQ(journal_time_text(1735689600000, -60), "31.12.2024 23:00");
}

// ---- the journal file of a folder ---------------------------------------------------------

struct Damage {
  const char* name;
  std::function<void(const std::filesystem::path&)> make;
};

class Damaged : public ::testing::TestWithParam<Damage> {};

TEST_P(Damaged, IsMovedAsideAndANewOneBegun) {
  Temp_dir dir;
  const auto file = dir / "journal.sqlite";
  {
    auto w = make_writer(dir.path());
    const std::int64_t rec = w->new_recording_id(), g = w->new_graph_id();
    w->begin_recording(Journal_start{rec, 1, 0, "1"});
    w->set_graphs(rec, {{g, 0, 1, 1, 0, true}});
    for (int i = 0; i < 20000; ++i) w->append(Journal_point{g, i * 1e-5, i * 0.5, i, true});
    w->finish();
  }
  GetParam().make(file);
  write_bytes(file.string() + "-pending", "points a close kept");
  std::string before, wal_before;
  {
    std::ifstream in(file, std::ios::binary);
    before.assign(std::istreambuf_iterator<char>(in), {});
    std::ifstream wal(file.string() + "-wal", std::ios::binary);
    wal_before.assign(std::istreambuf_iterator<char>(wal), {});
  }
  const auto when = std::chrono::system_clock::now();
  Journal_open_result r = open_journal(dir.path(), when);
  ASSERT_TRUE(r.usable) << r.reason;
  ASSERT_FALSE(r.moved_to.empty()) << "accepted as a journal";
  EXPECT_FALSE(r.reason.empty());
  const std::string name = r.moved_to.filename().string();
  EXPECT_TRUE(name.rfind("journal-", 0) == 0 && name.size() == 30 && name.substr(23) == ".sqlite")
      << name;
  std::string moved;
  {
    std::ifstream in(r.moved_to, std::ios::binary);
    moved.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(moved, before) << "the damaged file is kept as it was";
  if (!wal_before.empty()) {
    // Its log goes with it, as it was; the new journal does not take it up.
    std::ifstream in(r.moved_to.string() + "-wal", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), wal_before);
  }
  // So do the points a close kept for it: the new journal does not take them up.
  {
    std::ifstream in(r.moved_to.string() + "-pending", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "points a close kept");
  }
  EXPECT_FALSE(std::filesystem::exists(file.string() + "-pending"));
  EXPECT_TRUE(Journal_reader(file).recordings().empty());
  Journal_writer::Options no_sync;
  no_sync.durable = false;
  Journal_writer(r.file, std::move(r.lock), no_sync).finish();
  EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Damaged,
    ::testing::Values(Damage{"Truncated",
                             [](const std::filesystem::path& f) {
                               std::filesystem::resize_file(f, std::filesystem::file_size(f) / 3);
                             }},
                      Damage{"RandomBytes",
                             [](const std::filesystem::path& f) {
                               std::mt19937 rng(5);
                               std::string s(8192, '\0');
                               for (char& c : s) c = static_cast<char>(rng());
                               write_bytes(f, s);
                             }},
                      Damage{"PagesOverwritten",
                             [](const std::filesystem::path& f) {
                               std::fstream io(f, std::ios::binary | std::ios::in | std::ios::out);
                               io.seekp(4096 * 3);
                               const std::string junk(4096 * 4, '\x5A');
                               io.write(junk.data(), static_cast<std::streamsize>(junk.size()));
                               // Left by an unclean end: only then are the pages checked.
                               write_bytes(f.string() + "-wal", std::string(4096, '\x33'));
                             }},
                      Damage{"NewerSchema",
                             [](const std::filesystem::path& f) {
                               Sqlite_db db(f, SQLITE_OPEN_READWRITE);
                               db.exec(("PRAGMA user_version = " +
                                        std::to_string(Journal_schema::version + 1))
                                           .c_str());
                               db.exec("PRAGMA journal_mode = DELETE");
                             }},
                      Damage{"AnotherProgramsDatabase",
                             [](const std::filesystem::path& f) {
                               std::filesystem::remove(f);
                               Sqlite_db db(f, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
                               db.exec("CREATE TABLE notes (x)");
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JournalFile, InUseByAnotherCopyIsLeftAlone) {
  Temp_dir dir;
  Journal_open_result first = open_journal(dir.path(), std::chrono::system_clock::now());
  ASSERT_TRUE(first.usable);
  Journal_open_result second = open_journal(dir.path(), std::chrono::system_clock::now());
  EXPECT_FALSE(second.usable);
  EXPECT_TRUE(second.in_use);
  EXPECT_TRUE(second.moved_to.empty());
  first = Journal_open_result{};  // the first copy ends
  EXPECT_TRUE(open_journal(dir.path(), std::chrono::system_clock::now()).usable);
}

// A program that takes the folder first (the recorder) holds off every other copy until it
// hands the lock to its own journal, which then opens as usual.
TEST(JournalFile, TheFolderLockTakenFirstIsHandedToTheJournal) {
  Temp_dir dir;
  Folder_lock mine = take_folder_lock(dir.path());
  ASSERT_TRUE(mine.lock.held()) << mine.reason;
  const Folder_lock other = take_folder_lock(dir.path());
  EXPECT_FALSE(other.lock.held());
  EXPECT_TRUE(other.in_use);
  EXPECT_TRUE(open_journal(dir.path(), std::chrono::system_clock::now()).in_use);
  Journal_open_result r =
      open_journal(dir.path(), std::move(mine), std::chrono::system_clock::now());
  EXPECT_TRUE(r.usable) << r.reason;
  EXPECT_TRUE(take_folder_lock(dir.path()).in_use);
  r = Journal_open_result{};
  EXPECT_TRUE(take_folder_lock(dir.path()).lock.held());
}

// A lock file that cannot be opened for writing (here a folder in its place; in the field a
// service's folder that the user may only read) is in use only when somebody holds it.
TEST(JournalFile, ALockThatCannotBeWrittenIsInUseOnlyWhenHeld) {
  Temp_dir dir;
  std::filesystem::create_directory(dir / Ksv::journal_lock_name);
  Folder_lock free = take_folder_lock(dir.path());
  EXPECT_FALSE(free.lock.held());
  EXPECT_FALSE(free.in_use);
  EXPECT_NE(free.reason.find("cannot be opened for writing"), std::string::npos) << free.reason;
  int error = 0;
  const Journal_lock holder = Journal_lock::take_existing(dir / Ksv::journal_lock_name, error);
  ASSERT_TRUE(holder.held());
  const Folder_lock held = take_folder_lock(dir.path());
  EXPECT_FALSE(held.lock.held());
  EXPECT_TRUE(held.in_use);
}

// The lock on a file that must exist (an adapter's device node): one holder at a time, nothing
// created where there is no file.
TEST(JournalFile, ALockOnAnExistingFileIsExclusiveAndCreatesNothing) {
  Temp_dir dir;
  { std::ofstream(dir / "hidraw0") << ""; }
  int error = -1;
  Journal_lock first = Journal_lock::take_existing(dir / "hidraw0", error);
  EXPECT_TRUE(first.held());
  EXPECT_EQ(error, 0);
  Journal_lock second = Journal_lock::take_existing(dir / "hidraw0", error);
  EXPECT_FALSE(second.held());
  EXPECT_EQ(error, EWOULDBLOCK);
  first = Journal_lock{};
  EXPECT_TRUE(Journal_lock::take_existing(dir / "hidraw0", error).held());
  EXPECT_FALSE(Journal_lock::take_existing(dir / "hidraw1", error).held());
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(std::filesystem::exists(dir / "hidraw1"));
}

// A link in place of the journal or its lock (in a folder that others can write) is not written
// through: no journal, a reason, and the link's target as it was.
TEST(JournalFile, SymbolicLinksAreNotWrittenThrough) {
  for (const char* name : {Ksv::journal_file_name, Ksv::journal_lock_name}) {
    Temp_dir dir;
    { std::ofstream(dir / "victim", std::ios::binary) << "precious"; }
    std::filesystem::create_symlink(dir / "victim", dir / name);
    const Journal_open_result r = open_journal(dir.path(), std::chrono::system_clock::now());
    EXPECT_FALSE(r.usable) << name;
    EXPECT_FALSE(r.in_use) << name;
    EXPECT_TRUE(r.moved_to.empty()) << name;
    EXPECT_FALSE(r.reason.empty()) << name;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / name)) << name;
    std::ifstream in(dir / "victim", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious") << name;
  }
}

TEST(JournalFile, AFolderThatCannotBeWrittenGivesNoJournal) {
  Temp_dir dir;
  const auto missing = dir / "gone";
  Journal_open_result r = open_journal(missing, std::chrono::system_clock::now());
  EXPECT_FALSE(r.usable);
  EXPECT_FALSE(r.in_use);
  EXPECT_FALSE(r.reason.empty());
}

// ---- failures ----------------------------------------------------------------------------

TEST(Journal, ARemovedFolderFailsOnceAndHealsWhenItIsBack) {
  Temp_dir base;
  const auto dir = base / "lab";
  One_graph ids{};
  auto w = writer_in_folder(dir, ids);
  const auto [rec, g] = ids;
  ASSERT_TRUE(w->sync(30s));

  std::filesystem::remove_all(dir);
  w->append(Journal_point{g, 0.2, 2.0, 2, true});
  EXPECT_FALSE(w->sync(30s));
  const Journal_writer::Health h = w->health();
  EXPECT_FALSE(h.ok);
  EXPECT_NE(h.reason.find("No such file or directory"), std::string::npos) << h.reason;

  std::filesystem::create_directories(dir);
  w->append(Journal_point{g, 0.3, 3.0, 3, true});
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!w->sync(1s) && std::chrono::steady_clock::now() < deadline) {
  }
  EXPECT_TRUE(w->health().ok);
  // Made anew: the caller gives the whole recording again after the resync; what came before
  // the resync is dropped, not doubled.
  ASSERT_EQ(w->recreated(), 1u);
  w->append(Journal_point{g, 0.4, 4.0, 4, true});
  w->resync(1);
  for (int i = 1; i <= 4; ++i) w->append(Journal_point{g, 0.1 * i, 1.0 * i, i, true});
  w->finish();
  const Journal_reader reader(dir / "journal.sqlite");
  const auto recs = reader.recordings();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].id, rec);
  EXPECT_EQ(recs[0].points, 4);
  EXPECT_EQ(reader.graphs(rec).size(), 1u);
  const auto points = all_points(reader, rec);
  ASSERT_EQ(points.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(points[static_cast<std::size_t>(i)].value, 1.0 + i);
}

// The folder renamed away and a new one made in its place: the file the writer holds still
// has its name, in the old folder; the journal is made anew at its path within a few commits.
TEST(Journal, AFolderRenamedAwayGetsAJournalMadeAnewAtThePath) {
  Temp_dir base;
  const auto dir = base / "lab";
  One_graph ids{};
  auto w = writer_in_folder(dir, ids);
  const auto [rec, g] = ids;
  ASSERT_TRUE(w->sync(30s));

  std::filesystem::rename(dir, base / "lab.old");
  std::filesystem::create_directories(dir);
  int commits = 0;
  for (int i = 2; w->recreated() == 0 && i < 40; ++i, ++commits) {
    w->append(Journal_point{g, 0.1 * i, 1.0 * i, i, true});
    w->sync(1s);
  }
  ASSERT_EQ(w->recreated(), 1u);
  EXPECT_LE(commits, 10);
  w->resync(1);
  for (int i = 1; i <= 3; ++i) w->append(Journal_point{g, 0.1 * i, 1.0 * i, i, true});
  w->finish();
  const Journal_reader reader(dir / "journal.sqlite");
  const auto recs = reader.recordings();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].id, rec);
  EXPECT_EQ(recs[0].points, 3);
}

// With the commit period on the caller's clock, the writer commits when that clock says so, and
// tries a failed commit again retry_ms of that clock later, not of its own.
TEST(Journal, OnTheCallersClockCommitsWhenDueAndRetriesByThatClock) {
  Temp_dir base;
  const auto dir = base / "lab";
  std::filesystem::create_directories(dir);
  Journal_writer::Options o;
  o.commit_ms = 0;
  o.retry_ms = 3000;
  auto w = make_writer(dir, o);
  const auto wait_until = [](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    return done();
  };
  EXPECT_FALSE(w->commit_due(800)) << "nothing queued";
  const auto [rec, g] = begin_one_graph(*w);
  w->append(Journal_point{g, 0.1, 1.0, 1, true});
  EXPECT_TRUE(w->commit_due(1000));
  EXPECT_TRUE(wait_until([&] { return w->committed_points() == 1; }));

  std::filesystem::remove_all(dir);
  w->append(Journal_point{g, 0.2, 2.0, 2, true});
  EXPECT_TRUE(w->commit_due(1200));
  ASSERT_TRUE(wait_until([&] { return !w->health().ok; }));
  std::filesystem::create_directories(dir);
  w->append(Journal_point{g, 0.3, 3.0, 3, true});
  EXPECT_FALSE(w->commit_due(4199)) << "the retry is not due before 1200 + 3000";
  EXPECT_TRUE(w->commit_due(4200));
  EXPECT_TRUE(wait_until([&] { return w->health().ok; }));
  EXPECT_EQ(w->recreated(), 1u);
}

// A writer killed at random moments, mostly in the middle of its commits of big batches: the
// journal opens every time, as a journal, holding whole commits only, in order.
TEST(Journal, SurvivesAKillDuringACommit) {
  Temp_dir dir;
  std::mt19937 rng(11);
  std::int64_t committed_before = 0;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    // The child says when its first batch is committed, so that every round kills a writer
    // at work however slowly it starts (sanitizers, a loaded machine).
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      Journal_open_result r = open_journal(dir.path(), std::chrono::system_clock::now());
      if (!r.usable) ::_exit(3);
      Journal_writer::Options o;
      o.commit_ms = 5;
      o.retry_ms = 100;
      o.durable = false;
      Journal_writer w(r.file, std::move(r.lock), o);
      Journal_reader reader(r.file);
      const auto recs = reader.recordings();
      std::int64_t rec = recs.empty() ? w.new_recording_id() : recs[0].id;
      std::int64_t g = 1;
      std::int64_t next = recs.empty() ? 0 : recs[0].points;
      if (recs.empty()) {
        w.begin_recording(Journal_start{rec, 1, 0, "1"});
        g = w.new_graph_id();
        w.set_graphs(rec, {{g, 0, 1, 1, 0, true}});
      }
      for (;;) {
        for (int i = 0; i < 20000; ++i, ++next)
          w.append(Journal_point{g, double(next), double(next), next, true});
        w.sync(std::chrono::seconds(60));
        if (ready[1] >= 0) {
          const char c = 1;
          if (::write(ready[1], &c, 1) != 1) ::_exit(4);
          ::close(ready[1]);
          ready[1] = -1;
        }
      }
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + rng() % 400));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;

    Journal_open_result r = open_journal(dir.path(), std::chrono::system_clock::now());
    ASSERT_TRUE(r.usable) << r.reason;
    ASSERT_TRUE(r.moved_to.empty()) << r.reason;
    const Journal_reader reader(r.file);
    const auto recs = reader.recordings();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_GE(recs[0].points, committed_before);
    std::int64_t expect = 0;
    bool in_order = true;
    reader.points(recs[0].id, [&](const Journal_point_row& p) {
      in_order = in_order && p.value == double(expect) && p.utc_ms == expect;
      ++expect;
    });
    EXPECT_TRUE(in_order);
    EXPECT_EQ(expect, recs[0].points);
    committed_before = recs[0].points;
  }
  EXPECT_GT(committed_before, 0);
}

// Synced commits go into a write-ahead log written out once to its working size: it keeps its
// size and its blocks through more commits than a checkpoint cycle holds, and a copy of the
// files taken at any point (what a power cut leaves) holds every commit made, nothing more.
TEST(Journal, ASyncedLogKeepsItsSizeAndItsZerosAreNoCommits) {
  Temp_dir dir;
  Journal_open_result r = open_journal(dir.path(), std::chrono::system_clock::now());
  ASSERT_TRUE(r.usable) << r.reason;
  Journal_writer::Options o;
  o.commit_ms = 0;
  Journal_writer w(r.file, std::move(r.lock), o);
  std::filesystem::path wal = w.file();
  wal += "-wal";
  const auto blocks = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(wal.c_str(), &st), 0);
    return std::pair<std::int64_t, std::int64_t>(st.st_size, st.st_blocks);
  };
  const auto [rec, g] = begin_one_graph(w);
  std::int64_t next = 0;
  const auto commit = [&](int points) {
    for (int i = 0; i < points; ++i, ++next)
      w.append(Journal_point{g, double(next), 0.5 * double(next), next, true});
    ASSERT_TRUE(w.sync(30s)) << w.health().reason;
  };
  // A copy of the files as they are: the journal opened from it has the points committed.
  const auto copy_holds = [&](int round) {
    SCOPED_TRACE(round);
    const Temp_dir copy;
    for (const char* suffix : {"", "-wal"}) {
      std::filesystem::path from = w.file(), to = copy / "journal.sqlite";
      from += suffix;
      to += suffix;
      std::filesystem::copy_file(from, to);
    }
    const Journal_reader reader(copy / "journal.sqlite");
    const auto recs = reader.recordings();
    ASSERT_EQ(recs.size(), 1u);
    std::int64_t expect = 0;
    reader.points(rec, [&](const Journal_point_row& p) {
      EXPECT_EQ(p.value, 0.5 * double(expect));
      ++expect;
    });
    EXPECT_EQ(expect, next);
    EXPECT_EQ(recs[0].points, next);
  };
  commit(2);
  const auto first = blocks();
  EXPECT_GE(first.first, std::int64_t{4} << 20);
  copy_holds(0);
  for (int k = 1; k <= 450; ++k) {
    commit(k % 50 == 0 ? 3000 : 2);
    if (k % 150 == 0) copy_holds(k);
  }
  EXPECT_EQ(blocks(), first);
  EXPECT_TRUE(w.finish());
}

// The digest names an opened file in journals already on disk: it must stay what it was, for
// any size (whole 32-byte blocks, a tail, more than one read of the file).
TEST(Journal_source, FileDigestKeepsItsValues) {
  const Temp_dir dir;
  struct Case {
    std::size_t size;
    const char* digest;
  };
  const Case cases[] = {{0, "k1:10b831f8af4961c1"},
                        {31, "k1:b36c57b34812e8a2"},
                        {64, "k1:8441bc52e826c05b"},
                        {(3u << 20) + 5, "k1:4fc70a2be032e124"}};
  for (const Case& c : cases) {
    std::string bytes(c.size, '\0');
    for (std::size_t i = 0; i < c.size; ++i)
      bytes[i] = static_cast<char>((i * 7919 + i / 251) & 0xFF);
    const auto file = dir / ("f" + std::to_string(c.size));
    std::ofstream(file, std::ios::binary) << bytes;
    EXPECT_EQ(file_digest(file).value_or("none"), c.digest) << c.size;
  }
  EXPECT_FALSE(file_digest(dir / "missing"));
}

}  // namespace
