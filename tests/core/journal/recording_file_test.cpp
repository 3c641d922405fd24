// The recording file keeps a recording whole: graphs with colour and visibility, every X and
// value bit for bit with its clock time (timed and untimed points), the descriptions and the
// events; it is one file, told from a journal and a graph data file by its content.

#include "core/journal/recording_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "core/data/chart_line.h"
#include "core/data/graph_file.h"
#include "core/fileio/atomic_file.h"
#include "core/journal/journal_file.h"
#include "core/journal/sqlite_db.h"
#include "core/netconfig/net_config.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Compares representations, not values: with == a NaN would never match itself, and -0.0 read back
// as 0.0 would pass unnoticed.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Recording_file_test : ::testing::Test {
  Temp_dir dir;
  In_memory_chart chart;
  // Must stay declared below chart: members are initialised in declaration order, and the store is
  // built on the chart.
  Data_store store{chart, {}};
  Net_config config;

  void SetUp() override {
    config.add(0x1A, u"Ванна 1, \"эталон\"");
    // A node with an empty description still counts as a node; the round trip expects both nodes
    // back.
    config.add(0x2B, u"");
    store.add({0x1A, 1});
    store.add({0x1A, 2});
    store.add({0x2B, 1});
    store.add({});
    store.at(1)->set_visible(false);
    store.at(2)->set_color(0x123456);
    // Values that a detour through float, short decimal text or a NULL would change: a float
    // widened to double, a negative zero, a NaN, a fraction without an exact binary form and the
    // smallest subnormal.
    const double special[] = {105.8452f, -0.0, std::numeric_limits<double>::quiet_NaN(), 1.0 / 3.0,
                              5e-324};
    for (int i = 0; i < 300; ++i) {
      // X is a fraction of a day, so i = 3 gives about 1.002 s / 86400, in step with the 3 * 334 =
      // 1002 ms added to the wall time below.
      const double x = i * 0.3339999999999399 / 86400.0;  // record time as the clock made it
      store.add_values(0x1A, {100.0f + i / 7.0f, 20.0f}, x,
                       Wall_time{1798750790000 + i * 334, 180});
      store.at(2)->add_point(x, special[i % 5]);  // untimed points beside timed ones
    }
    store.at(3)->add_point(0, 7.0);
  }

  // A failed ASSERT here leaves only this helper, not the calling test, so the checks after the
  // call still run.
  void expect_same(const Data_store& back) {
    ASSERT_EQ(back.size(), store.size());
    EXPECT_EQ(back.utc_offset_min(), store.utc_offset_min());
    for (unsigned k = 0; k < store.size(); ++k) {
      const Data_series& a = *store.at(k);
      const Data_series& b = *back.at(k);
      EXPECT_EQ(b.id(), a.id());
      EXPECT_EQ(b.color(), a.color());
      EXPECT_EQ(b.visible(), a.visible());
      // Has to stop the helper on a mismatch, since the loop below indexes both graphs by a's
      // count.
      ASSERT_EQ(b.count(), a.count()) << k;
      for (int i = 0; i < a.count(); ++i) {
        ASSERT_TRUE(same_bits(b.x(i), a.x(i))) << k << " " << i;
        ASSERT_TRUE(same_bits(b.y(i), a.y(i))) << k << " " << i;
        // The time is optional, so a point saved without one must come back without one, not with
        // zero.
        ASSERT_EQ(b.utc_ms(i), a.utc_ms(i)) << k << " " << i;
      }
    }
  }
};

TEST_F(Recording_file_test, RoundTripLosesNothing) {
  const fs::path file = dir / "run.ksvrec";
  ASSERT_TRUE(Ksv::save_recording_file(
                  file, store, config,
                  {{1798750790000, "recording started"}, {1798750799000, "recording stopped"}})
                  .saved);
  EXPECT_TRUE(Ksv::is_recording_file(file));
  EXPECT_FALSE(fs::exists(dir / "run.ksvrec-wal")) << "one file";
  EXPECT_FALSE(fs::exists(dir / "run.ksvrec-journal"));

  In_memory_chart chart2;
  Data_store back(chart2, {});
  Net_config descriptions;
  ASSERT_TRUE(Ksv::load_recording_file(file, back, &descriptions).read());
  expect_same(back);
  EXPECT_EQ(descriptions.nodes().size(), 2u);
  EXPECT_EQ(descriptions.nodes()[0].description, u"Ванна 1, \"эталон\"");

  const auto events = Ksv::journal_events(file, 1);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].text, "recording stopped");
  // Opened read-only, so looking into the saved file cannot change it.
  Sqlite_db db(file, SQLITE_OPEN_READONLY);
  EXPECT_EQ(db.scalar_text("SELECT kind FROM file_kind"), "recording");
  // The journal mode is stored in the database itself when it is WAL; "delete" means a later
  // reader won't need a -wal file beside it.
  EXPECT_EQ(db.scalar_text("PRAGMA journal_mode"), "delete");
}

TEST_F(Recording_file_test, ToldByContentFromJournalsAndGraphFiles) {
  EXPECT_TRUE(Ksv::save_graph_file(dir / "run.ngd", store).saved);
  {
    // The inner scope destroys r, and the journal lock it holds, before the file is probed below.
    Journal_open_result r = open_journal(dir.path(), std::chrono::system_clock::now());
    ASSERT_TRUE(r.usable);
  }
  // SQLite takes a zero-length file for a valid empty database, so opening without an error is not
  // enough to recognise a recording.
  std::ofstream(dir / "empty.ksvrec") << "";
  for (const char* name : {"run.ngd", "journal.sqlite", "empty.ksvrec", "missing.ksvrec"})
    EXPECT_FALSE(Ksv::is_recording_file(dir / name)) << name;

  In_memory_chart chart2;
  Data_store back(chart2, {});
  const Ksv::Load_result journal = Ksv::load_recording_file(dir / "journal.sqlite", back);
  EXPECT_EQ(journal.state, Ksv::Load_result::State::not_understood);
  EXPECT_EQ(journal.reason, (dir / "journal.sqlite").string() + ": not a ksvmon recording file");
  EXPECT_TRUE(Ksv::load_recording_file(dir / "missing.ksvrec", back).missing());
  // The folder exists, so it must be reported as not understood rather than missing.
  const Ksv::Load_result folder = Ksv::load_recording_file(dir / ".", back);
  EXPECT_EQ(folder.state, Ksv::Load_result::State::not_understood) << folder.reason;
}

TEST_F(Recording_file_test, FailureAndCancelLeaveTheOldFile) {
  const fs::path file = dir / "run.ksvrec";
  // The temporary stream is closed at the end of this statement, so "old" is on disk before the
  // save starts.
  std::ofstream(file) << "old";
  // Refuses at the first call, but a cancel can only take effect if the save gets as far as
  // asking.
  const Ksv::Progress cancel = [](std::uint64_t, std::uint64_t) { return false; };
  for (int i = 0; i < 70000; ++i) store.at(3)->add_point(i, i);  // past one progress step
  EXPECT_TRUE(Ksv::save_recording_file(file, store, config, cancel).cancelled);
  std::string bytes;
  ASSERT_TRUE(Ksv::read_file(file, bytes));
  EXPECT_EQ(bytes, "old");
}

}  // namespace
