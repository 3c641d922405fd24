// The start-up files read without a window: what was read, what went wrong with its reason and
// log line, and a damaged lgc.txt moved aside only where the program writes it again.

#include "core/session/startup_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/data/chart_line.h"
#include "core/fileio/atomic_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// 2026-12-31 12:00:00 UTC.
const std::chrono::system_clock::time_point noon{std::chrono::milliseconds{1798718400000}};

// Gives each test an empty scratch folder, in which it lays out the start-up files byte by byte,
// and an empty store for the graphs. A test reads the folder through the start-up functions and
// then looks at both the result and what is left in the folder.
class Startup_files : public ::testing::Test {
 protected:
  // Binary, so "\r\n" and broken encodings arrive as written. The stream is a temporary and closes
  // at the end of the statement, so the file is complete before anything reads it.
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string bytes_of(const fs::path& p) {
    std::string b;
    EXPECT_TRUE(Ksv::read_file(p, b)) << p;
    return b;
  }
  // Sorted, because a directory is listed in no promised order.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path())) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  Temp_dir dir;
  // Must come before the store, which is built on it.
  In_memory_chart chart;
  Data_store store{chart, {}};
};

TEST_F(Startup_files, AnEmptyFolderGivesTheDefaultsAndNoTrouble) {
  const Ksv::Startup_settings s = Ksv::read_startup_settings(dir.path());
  EXPECT_TRUE(s.ini_error.empty());
  // A missing lnc.txt counts as read with no thermometers. It is no error, so the program may
  // write the file later.
  EXPECT_EQ(s.net, Ksv::Net_file_read::read);
  EXPECT_EQ(s.config.size(), 0u);
  EXPECT_FALSE(s.keep_net_file());
  EXPECT_TRUE(s.net_log_line().empty());
  EXPECT_EQ(s.start.app.net_cfg, App_settings{}.net_cfg);

  const Ksv::Graph_config_read g =
      Ksv::read_graph_config(dir.path(), store, Ksv::On_damage::move_aside, noon);
  EXPECT_FALSE(g.load.opened);
  EXPECT_FALSE(g.keep_file);
  EXPECT_TRUE(g.log_line.empty());
  EXPECT_EQ(store.size(), 0u);
  // Reading leaves nothing behind, not even an empty file.
  EXPECT_TRUE(names().empty());
}

TEST_F(Startup_files, SettingsAndThermometersAreRead) {
  write("ksvmon.ini", "[App]\nNetCfg=1\nPolling_time=7\n[Adapters]\nA1=KSV Simulator\n");
  Net_config c;
  c.add(0x1A, u"Bath");
  ASSERT_TRUE(c.save(dir / "lnc.txt").saved);
  const Ksv::Startup_settings s = Ksv::read_startup_settings(dir.path());
  EXPECT_EQ(s.ini.read_int("App", "Polling_time", 0), 7);
  ASSERT_EQ(s.start.product_names.size(), 1u);
  EXPECT_EQ(s.start.product_names[0], u"KSV Simulator");
  EXPECT_EQ(s.config, c);
}

// NetCfg=0: the window starts with no thermometers; a recorder reads them all the same.
TEST_F(Startup_files, NetCfgOffLeavesTheFileUnreadUnlessAlwaysAsked) {
  write("ksvmon.ini", "[App]\nNetCfg=0\n");
  write("lnc.txt", "not a configuration \xFF\xFE\xFF");
  const Ksv::Startup_settings off = Ksv::read_startup_settings(dir.path());
  // The bytes written above cannot be understood, so not_read instead of not_understood shows that
  // the file was not even tried.
  EXPECT_EQ(off.net, Ksv::Net_file_read::not_read);
  EXPECT_FALSE(off.keep_net_file());
  Net_config c;
  c.add(0x2B, u"");
  ASSERT_TRUE(c.save(dir / "lnc.txt").saved);
  const Ksv::Startup_settings always =
      Ksv::read_startup_settings(dir.path(), Ksv::Net_file_rule::always);
  EXPECT_EQ(always.net, Ksv::Net_file_read::read);
  EXPECT_EQ(always.config, c);
}

TEST_F(Startup_files, UnreadableFilesAreToldWithTheirReasonAndTheThermometersKept) {
  fs::create_directories(dir / "ksvmon.ini");  // a folder: exists, cannot be read
  fs::create_directories(dir / "lnc.txt");
  const Ksv::Startup_settings s = Ksv::read_startup_settings(dir.path());
  // The message starts with the full path and ": "; the system's reason after it differs between
  // machines and is not compared.
  EXPECT_EQ(s.ini_error.rfind((dir / "ksvmon.ini").string() + ": ", 0), 0u) << s.ini_error;
  EXPECT_EQ(s.net, Ksv::Net_file_read::unreadable);
  EXPECT_TRUE(s.keep_net_file());
  EXPECT_EQ(s.config.size(), 0u);
  EXPECT_EQ(s.net_error.rfind((dir / "lnc.txt").string() + ": ", 0), 0u) << s.net_error;
  EXPECT_EQ(s.net_log_line(), "net configuration not read, kept: " + s.net_error);

  fs::remove(dir / "lnc.txt");
  // The length is given because the bytes contain a zero, at which a plain literal would end after
  // two of the four. They are the UTF-16 little-endian mark and the unit D800, which has no
  // partner.
  write("lnc.txt", std::string("\xFF\xFE\x00\xD8", 4));  // a lone surrogate
  const Ksv::Startup_settings bad = Ksv::read_startup_settings(dir.path());
  EXPECT_EQ(bad.net, Ksv::Net_file_read::not_understood);
  EXPECT_TRUE(bad.keep_net_file());
  EXPECT_FALSE(bad.net_error.empty());
  EXPECT_EQ(bad.net_log_line(), "net configuration not understood, kept: " + bad.net_error);
}

TEST_F(Startup_files, ADamagedGraphConfigurationIsMovedAsideOnlyWhereItIsWrittenAgain) {
  // Two good lines followed by one that is no graph, so the reader gets something before it meets
  // the damage.
  const std::string damaged = "(00001a 1) ff 1\r\n(00002b 1) ff0000 1\r\nnan inf\r\n";
  write("lgc.txt", damaged);
  const Ksv::Graph_config_read left =
      Ksv::read_graph_config(dir.path(), store, Ksv::On_damage::leave, noon);
  EXPECT_TRUE(left.load.damaged());
  // The damaged file is still in its place, so keep_file tells the caller not to write over it.
  EXPECT_TRUE(left.keep_file);
  EXPECT_TRUE(left.moved_to.empty());
  EXPECT_TRUE(left.log_line.empty());
  EXPECT_EQ(names(), std::vector<std::string>{"lgc.txt"});
  ASSERT_GE(store.size(), 1u);
  EXPECT_EQ(store.at(0)->id(), (Series_id{0x1A, 1}));  // read before the damage

  // A second store, since the first already has the graphs read before the damage.
  Data_store again(chart, {});
  const Ksv::Graph_config_read moved =
      Ksv::read_graph_config(dir.path(), again, Ksv::On_damage::move_aside, noon);
  EXPECT_TRUE(moved.load.damaged());
  // The damaged bytes are safe under the new name, so lgc.txt may be written again.
  EXPECT_FALSE(moved.keep_file);
  ASSERT_FALSE(moved.moved_to.empty());
  EXPECT_EQ(moved.moved_to.parent_path(), dir.path());
  // The name is made from the time passed in. Only the tens digit of the day is compared, so the
  // 30th passes as well as the 31st.
  EXPECT_EQ(moved.moved_to.filename().string().rfind("lgc-2026123", 0), 0u) << moved.moved_to;
  EXPECT_EQ(bytes_of(moved.moved_to), damaged);
  EXPECT_FALSE(fs::exists(dir / "lgc.txt"));
  EXPECT_EQ(moved.log_line, "graph configuration damaged: " + (dir / "lgc.txt").string() +
                                ", moved aside to " + moved.moved_to.filename().string());
}

TEST_F(Startup_files, AGoodOrUnreadableGraphConfigurationStaysWhereItIs) {
  write("lgc.txt", "(00001a 1) ff 1\r\n(00001a 2) ff00 0\r\n");
  const Ksv::Graph_config_read good =
      Ksv::read_graph_config(dir.path(), store, Ksv::On_damage::move_aside, noon);
  EXPECT_TRUE(good.load.good);
  EXPECT_EQ(store.size(), 2u);
  EXPECT_TRUE(good.log_line.empty());

  // A folder takes the place of the file: the name exists but cannot be opened.
  fs::remove(dir / "lgc.txt");
  fs::create_directories(dir / "lgc.txt");
  Data_store none(chart, {});
  const Ksv::Graph_config_read unreadable =
      Ksv::read_graph_config(dir.path(), none, Ksv::On_damage::move_aside, noon);
  EXPECT_FALSE(unreadable.load.opened);
  // A missing file is not opened either; the reason is what tells the two apart. What was never
  // read is not called damaged, and so it is not moved.
  EXPECT_FALSE(unreadable.load.reason.empty());
  EXPECT_FALSE(unreadable.load.damaged());
  EXPECT_TRUE(unreadable.moved_to.empty());
  EXPECT_EQ(names(), std::vector<std::string>{"lgc.txt"});
}

}  // namespace
