// A recording read back from the journal keeps every point's wall-clock time and the
// recording's offset, both for the export and for the restore at start-up.

#include "core/journal/recording_load.h"

#include <gtest/gtest.h>

#include <chrono>

#include "core/data/csv_export.h"
#include "core/journal/journal_file.h"
#include "core/journal/journal_writer.h"
#include "core/journal/store_journal.h"
#include "core/netconfig/net_config.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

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
