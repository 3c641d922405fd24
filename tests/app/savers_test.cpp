// Every saver tells a file it could not put in place as a failure with the reason, never as a
// save, and leaves nothing behind: into a missing folder, below a plain file, over a folder, into
// a file system that takes no new files (refused to root too). The loads from the same places
// tell a missing file as missing and the others with the reason, and change nothing they were
// given.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/data/chart_line.h"
#include "core/data/graph_file.h"
#include "core/fileio/load_result.h"
#include "core/fileio/save_result.h"
#include "core/netconfig/net_config.h"
#include "core/settings/ini_file.h"
#include "export/export_formats.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// One signature covers all the savers: each is handed the store and the configuration and uses
// only what it writes. The suffix has no dot, and the name labels failures and builds file names.
struct Saver {
  std::string name;
  std::string suffix;
  std::function<Ksv::Save_result(const fs::path&, const Data_store&, const Net_config&)> save;
};

std::vector<Saver> savers() {
  // The first four are wrapped by hand; the export formats are added from their own list, so a
  // format added there is tested with no change here.
  std::vector<Saver> all{
      {"graph_file", "ngd",
       [](const fs::path& p, const Data_store& s, const Net_config&) {
         return Ksv::save_graph_file(p, s);
       }},
      {"net_config", "ncf",
       [](const fs::path& p, const Data_store&, const Net_config& c) { return c.save(p); }},
      {"config_lines", "ncf",
       [](const fs::path& p, const Data_store&, const Net_config&) {
         return Ksv::save_config_file(p, {u"0000001A", u"Bath"});
       }},
      {"settings_file", "ini",
       [](const fs::path& p, const Data_store&, const Net_config&) {
         Ini_file ini;
         ini.write_string("PrevSettings", "LastAdapter", u"KSV");
         return ini.save(p);
       }},
  };
  for (const Ksv::Export_format& f : Ksv::export_formats())
    all.push_back({"export_" + std::string(f.name), std::string(f.suffix),
                   [&f](const fs::path& p, const Data_store& s, const Net_config& c) {
                     return f.write(p, {s, c, {}}, {});
                   }});
  return all;
}

// A load into what it was given; true when that is still as it was.
struct Loader {
  std::string name;
  // The loader sets `unchanged` itself, by comparing its target with a copy taken before the load,
  // because the type of the target differs from loader to loader.
  std::function<Ksv::Load_result(const fs::path&, bool& unchanged)> load;
};

std::vector<Loader> loaders() {
  return {
      {"settings_file",
       [](const fs::path& p, bool& unchanged) {
         Ini_file ini;
         ini.write_int("App", "Log", 1);
         // The settings are compared through their whole text, so a value added, lost or moved by
         // a failed load would show.
         const std::string before = ini.text();
         Ksv::Load_result r = ini.load(p);
         unchanged = ini.text() == before;
         return r;
       }},
      {"net_config",
       [](const fs::path& p, bool& unchanged) {
         Net_config c;
         c.add(0x1A, u"Bath");
         const Net_config before = c;
         Ksv::Load_result r = c.load(p);
         unchanged = c == before;
         return r;
       }},
      {"config_lines",
       [](const fs::path& p, bool& unchanged) {
         std::vector<std::u16string> lines{u"0000001A", u"Bath"};
         const std::vector<std::u16string> before = lines;
         Ksv::Load_result r = Ksv::read_config_file(p, lines);
         unchanged = lines == before;
         return r;
       }},
  };
}

// For a load the first two places mean a missing file and the last two an unreadable one; a save
// must fail in all four.
enum class Place { missing_folder, below_a_file, over_a_folder, read_only_system };

struct Case {
  const char* name;
  Place place;
};

class Savers : public ::testing::TestWithParam<Case> {
 protected:
  Savers() {
    store.add({0x1A, 1});
    store.add({0x1A, 2});
    store.add_values(0x1A, {105.8f, 20.5f}, 0.0, {1798750790000, 180});
    config.add(0x1A, u"Bath");
    std::ofstream(dir / "plain") << "plain";
    // The folder is not empty, so its content appears in listing() too and a saver that cleared
    // the folder to make room would be noticed.
    fs::create_directories(dir / "folder" / "inside");
  }

  // Over a folder the suffix plays no part: the target is the existing folder itself.
  fs::path target(const std::string& suffix) const {
    const std::string file = "out." + suffix;
    switch (GetParam().place) {
      case Place::missing_folder:
        return dir / "missing" / file;
      case Place::below_a_file:
        return dir / "plain" / file;
      case Place::over_a_folder:
        return dir / "folder";
      case Place::read_only_system:
        // This lies outside the temporary folder, where listing() does not look; the check that
        // the target does not exist covers it instead.
        return fs::path("/proc") / ("ksvmon-test-" + file);
    }
    return {};
  }

  // Where a load looks: the same places; in /proc a file that exists and is not given whole
  // (its size unknown).
  fs::path source() const {
    switch (GetParam().place) {
      case Place::missing_folder:
        return dir / "missing" / "in.txt";
      case Place::below_a_file:
        return dir / "plain" / "in.txt";
      case Place::over_a_folder:
        return dir / "folder";
      case Place::read_only_system:
        return "/proc/self/status";
    }
    return {};
  }
  // Nothing there to read, or something that cannot be read.
  bool nothing_there() const {
    return GetParam().place == Place::missing_folder || GetParam().place == Place::below_a_file;
  }

  // Paths relative to the temporary folder, sorted because directory iteration has no fixed order.
  // At the start it gives "folder", "folder/inside" and "plain". Names only: changed content would
  // not show.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
      names.push_back(e.path().lexically_relative(dir.path()).string());
    std::sort(names.begin(), names.end());
    return names;
  }

  Temp_dir dir;
  In_memory_chart chart;
  // The store is constructed from the chart, so the chart has to be declared before it.
  Data_store store{chart, {}};
  Net_config config;
};

TEST_P(Savers, AFileNotInPlaceIsAFailureWithItsReason) {
  const std::vector<std::string> before = listing();
  for (const Saver& s : savers()) {
    const fs::path to = target(s.suffix);
    const Ksv::Save_result r = s.save(to, store, config);
    EXPECT_FALSE(r.saved) << s.name;
    EXPECT_FALSE(r.cancelled) << s.name;
    EXPECT_TRUE(r.failed()) << s.name;
    // The reason names a file and says why: "<path>: <why>".
    const std::size_t colon = r.reason.rfind(": ");
    // This has to stop the test: npos + 2 wraps round to 1, and the next check would then pass for
    // almost any reason without a colon.
    ASSERT_NE(colon, std::string::npos) << s.name << ": " << r.reason;
    // At least one character must follow the separator: "a: b" gives 3 < 4, while "a: " gives 3 <
    // 3 and fails.
    EXPECT_LT(colon + 2, r.reason.size()) << s.name << ": " << r.reason;
    EXPECT_EQ(listing(), before) << s.name << ": nothing left behind";
    // A folder may stand at the target, since in one of the places it was there before the save.
    EXPECT_FALSE(fs::exists(to) && !fs::is_directory(to)) << s.name;
  }
}

TEST_P(Savers, ALoadFromThereIsMissingOrUnreadableAndChangesNothing) {
  const std::vector<std::string> before = listing();
  const fs::path from = source();
  for (const Loader& l : loaders()) {
    // Starts as false, so a loader that never sets it fails the test.
    bool unchanged = false;
    const Ksv::Load_result r = l.load(from, unchanged);
    EXPECT_FALSE(r.read()) << l.name;
    EXPECT_TRUE(unchanged) << l.name;
    // A path that runs through a plain file counts as missing too, just like one in a folder that
    // does not exist.
    if (nothing_there()) {
      EXPECT_TRUE(r.missing()) << l.name << ": " << r.reason;
      EXPECT_EQ(r.reason, "") << l.name;
    } else {
      EXPECT_EQ(r.state, Ksv::Load_result::State::unreadable) << l.name << ": " << r.reason;
      // "<path>: <why>"
      EXPECT_EQ(r.reason.rfind(from.string() + ": ", 0), 0u) << l.name << ": " << r.reason;
      EXPECT_LT(from.string().size() + 2, r.reason.size()) << l.name << ": " << r.reason;
    }
    EXPECT_EQ(listing(), before) << l.name;
  }
}

// The generator makes the case's name the end of the test's name, so it must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Places, Savers,
                         ::testing::Values(Case{"missing_folder", Place::missing_folder},
                                           Case{"below_a_file", Place::below_a_file},
                                           Case{"over_a_folder", Place::over_a_folder},
                                           Case{"read_only_system", Place::read_only_system}),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the failures above: the same savers succeed in an ordinary folder, even with
// an empty configuration and a series to which no points were added.
TEST(Savers_in_place, AGoodPlaceIsSavedWithNoReason) {
  Temp_dir dir;
  In_memory_chart chart;
  Data_store store(chart, {});
  store.add({0x1A, 1});
  Net_config config;
  for (const Saver& s : savers()) {
    // The saver's name is part of the file name because two savers share the suffix "ncf" and
    // would otherwise write to the same file.
    const fs::path to = dir / (s.name + "." + s.suffix);
    const Ksv::Save_result r = s.save(to, store, config);
    EXPECT_TRUE(r.saved) << s.name << ": " << r.reason;
    EXPECT_FALSE(r.failed()) << s.name;
    EXPECT_TRUE(r.reason.empty()) << s.name;
    EXPECT_TRUE(fs::is_regular_file(to)) << s.name;
  }
}

}  // namespace
