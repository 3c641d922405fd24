// The long file operations tell their progress and can be cancelled without a trace.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/data/csv_export.h"
#include "core/data/export_file.h"
#include "core/data/graph_file.h"
#include "core/fileio/atomic_file.h"
#include "core/netconfig/net_config.h"
#include "support/temp_dir.h"

namespace {

// Every call, and a cancel at call `cancel_at` (1 = the first; 0: never).
struct Recorder {
  int cancel_at = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  // The callback holds a pointer to this Recorder, so the Recorder must stay in place until the
  // file operation returns. The call is stored before the test: with cancel_at 2 the first call
  // compares 1 < 2 and goes on, the second compares 2 < 2 and cancels.
  Ksv::Progress progress() {
    return [this](std::uint64_t done, std::uint64_t total) {
      calls.emplace_back(done, total);
      return cancel_at == 0 || static_cast<int>(calls.size()) < cancel_at;
    };
  }
  // True if done never falls or passes the total and the total stays that of the first call. Equal
  // neighbours are allowed. An empty list passes too, which is why the tests also require at least
  // two calls.
  bool orderly() const {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].first > calls[i].second) return false;
      if (i > 0 && (calls[i].first < calls[i - 1].first || calls[i].second != calls[0].second))
        return false;
    }
    return true;
  }
};

struct Progress_fixture : ::testing::Test {
  In_memory_chart chart;
  Data_store store{chart, {}};
  Net_config config;
  Temp_dir dir;

  // Two linked graphs of `points` points each and an unlinked one.
  void fill(int points) {
    store.add({0x1A, 1});
    store.add({0x1A, 2});
    store.add({});
    for (int i = 0; i < points; ++i) {
      store.at(0)->add_point(i / 86400.0, 100.0 + i * 0.001);
      store.at(1)->add_point(i / 86400.0, 20.0 - i * 0.0001);
    }
  }
  // Sorted because a directory iterator gives its entries in no fixed order.
  std::vector<std::string> folder() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A failed read is reported with EXPECT, since ASSERT cannot be used in a function that returns
  // a value; the caller then compares whatever is in b.
  std::string bytes_of(const std::filesystem::path& p) const {
    std::string b;
    EXPECT_TRUE(Ksv::read_file(p, b));
    return b;
  }
};

// Gives the three savers one signature, so that the same tests can loop over them. text builds in
// memory what save must put on disk.
struct Writer {
  const char* name;
  std::function<Ksv::Save_result(const std::filesystem::path&, const Data_store&, const Net_config&,
                                 const Ksv::Progress&)>
      save;
  std::function<std::string(const Data_store&, const Net_config&)> text;
};

// Only the CSV entry uses the Net_config; the other two ignore it.
const Writer writers[] = {
    {"graphs.ngd",
     [](const auto& p, const auto& s, const auto&, const auto& pr) {
       return Ksv::save_graph_file(p, s, pr);
     },
     [](const auto& s, const auto&) { return Ksv::write_graph_data(s); }},
    {"values.txt",
     [](const auto& p, const auto& s, const auto&, const auto& pr) {
       return Ksv::save_export_file(p, s, pr);
     },
     [](const auto& s, const auto&) { return Ksv::export_text(s); }},
    {"values.csv",
     [](const auto& p, const auto& s, const auto& c, const auto& pr) {
       return Ksv::save_csv_file(p, s, c, pr);
     },
     [](const auto& s, const auto& c) { return Ksv::csv_text(s, c); }},
};

// The total is the number of line breaks in the finished text. For the graph file that is 3
// headers and 2 x 6000 points, so the last call must be (12003, 12003).
TEST_F(Progress_fixture, WritersCountTheirLinesToTheEnd) {
  fill(6000);
  for (const Writer& w : writers) {
    Recorder r;
    ASSERT_TRUE(w.save(dir / w.name, store, config, r.progress()).saved) << w.name;
    const std::string text = w.text(store, config);
    EXPECT_EQ(bytes_of(dir / w.name), text) << w.name;
    ASSERT_GE(r.calls.size(), 2u) << w.name << ": told in pieces";
    EXPECT_TRUE(r.orderly()) << w.name;
    const auto lines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    EXPECT_EQ(r.calls.back(), std::make_pair(lines, lines)) << w.name;
  }
}

TEST_F(Progress_fixture, CancelledWriteKeepsTheOldFileAndLeavesNoTemporary) {
  fill(6000);
  for (const Writer& w : writers) {
    for (const int at : {1, 2, -1}) {
      // Written anew for each round, because the round ends by removing it.
      Ksv::write_file_atomic(dir / w.name, "old text\r\n");
      Recorder count;
      // An uncancelled run first finds how many calls this writer makes, so that -1 can stand for
      // the last one. Its file is removed again, or the folder check below would find a second
      // name.
      ASSERT_TRUE(w.save(dir / "count", store, config, count.progress()).saved);
      std::filesystem::remove(dir / "count");
      // -1: at the last call, after the whole text but before it is put in place.
      Recorder r;
      r.cancel_at = at > 0 ? at : static_cast<int>(count.calls.size());
      EXPECT_TRUE(w.save(dir / w.name, store, config, r.progress()).cancelled)
          << w.name << " " << at;
      EXPECT_EQ(bytes_of(dir / w.name), "old text\r\n") << w.name << " " << at;
      // A temporary file left behind by the cancelled save would show up here as an extra name.
      EXPECT_EQ(folder(), std::vector<std::string>{w.name}) << w.name << " " << at;
      std::filesystem::remove(dir / w.name);
    }
  }
}

TEST_F(Progress_fixture, ReadTellsTheBytesAndACancelIsNotAGoodRead) {
  fill(20000);
  ASSERT_TRUE(Ksv::save_graph_file(dir / "g.ngd", store).saved);
  const auto size = std::filesystem::file_size(dir / "g.ngd");

  // The same file is read with and without a callback; writing both stores out again and comparing
  // the texts shows that listening changes nothing in the result.
  Data_store plain(chart, {}), told(chart, {});
  ASSERT_TRUE(Ksv::load_graph_file(dir / "g.ngd", plain).good);
  Recorder r;
  const auto read = Ksv::load_graph_file(dir / "g.ngd", told, r.progress());
  EXPECT_TRUE(read.good);
  EXPECT_FALSE(read.cancelled);
  EXPECT_EQ(Ksv::write_graph_data(told), Ksv::write_graph_data(plain));
  ASSERT_GE(r.calls.size(), 2u);
  EXPECT_TRUE(r.orderly());
  EXPECT_EQ(r.calls[0].second, size);

  // A cancelled read still counts as opened, so a caller must look at cancelled to tell it from a
  // damaged file.
  Data_store cut(chart, {});
  Recorder cancel;
  cancel.cancel_at = 1;
  const auto stopped = Ksv::load_graph_file(dir / "g.ngd", cut, cancel.progress());
  EXPECT_TRUE(stopped.opened);
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_FALSE(stopped.good);
  EXPECT_EQ(cancel.calls.size(), 1u) << "no call after the cancel";
}

}  // namespace
