/*
 * Checks how settings travel between the ini file and the program: load_start_settings() turns
 * text into values at the start, and store_close_settings() writes a part of them back at the
 * close. The first half gives the loader missing, malformed and extreme values and expects a
 * default or the nearest bound. The second half looks at which keys a close writes, which it
 * leaves alone and how numbers are rounded. The last tests join both ways by loading the text that
 * a close has just produced.
 */
#include "core/settings/app_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/session/session_journal.h"
#include "core/settings/setting_ranges.h"

namespace {

// Parses text in memory, so no test here needs a file on disk.
Ini_file ini_of(const std::string& text) {
  Ini_file ini;
  ini.parse(text);
  return ini;
}

TEST(Start_settings, DefaultsWithoutAFile) {
  // An empty Ini_file stands for a missing one: each key falls back to its default.
  const Start_settings s = load_start_settings(Ini_file{});
  EXPECT_FALSE(s.form.maximized);
  EXPECT_EQ(s.form.width, 800);
  EXPECT_EQ(s.form.height, 600);
  EXPECT_EQ(s.form.left, 0);
  EXPECT_EQ(s.form.top, 0);
  EXPECT_TRUE(s.app.net_cfg);
  EXPECT_TRUE(s.app.graph_cfg);
  EXPECT_TRUE(s.app.adapter);
  EXPECT_FALSE(s.app.log);
  EXPECT_TRUE(s.app.export2txt);
  EXPECT_FALSE(s.app.service);
  EXPECT_EQ(s.app.polling_time, 1u);
  EXPECT_EQ(s.app.net_nodes, 10);
  EXPECT_TRUE(s.app.resume);
  EXPECT_FALSE(s.app.auto_record);
  EXPECT_TRUE(s.app.ro1.empty());
  EXPECT_TRUE(s.app.ro2.empty());
  EXPECT_EQ(s.timing.timeout, 250);
  EXPECT_EQ(s.timing.waiting, 300);
  EXPECT_EQ(s.net_params.pass, 0);  // no built-in password
  EXPECT_EQ(s.net_params.broadcast, -1);
  EXPECT_EQ(s.net_params.update, 600);
  EXPECT_TRUE(s.last_adapter == u"none");
  EXPECT_TRUE(s.product_names.empty());
  EXPECT_EQ(s.chart.max_y, 2000.0);
  EXPECT_EQ(s.chart.raxis, 0);
  EXPECT_EQ(s.chart.frame, 1);
  EXPECT_FALSE(s.chart.clock);
  EXPECT_FALSE(s.chart.t_axis);
}

// The values differ from the defaults, so a key that is not read, or is read from the wrong
// section, shows up as its default.
TEST(Start_settings, EveryKeyOfTheFile) {
  const Start_settings s = load_start_settings(
      ini_of("[Form]\nmaximized=1\nwidth=1000\nheight=700\nleft=10\ntop=$20\n"
             "[App]\nNetCfg=0\nGraphCfg=0\nAdapter=0\nLog=1\nExport2txt=0\nPolling_time=5\n"
             "Service=1\nNet_nodes=32\nResume=0\nAutoRecord=1\n"
             "[Timing]\ntimeout=50\nwaiting=400\nupdate=900\n"
             "[Net]\npass=0x12345678\nbroadcast=0\n"
             "[PrevSettings]\nLastAdapter=KALVOS USB\nDir=/home/lab/замеры\n"
             "[Chart]\nMaxY=1500\nRAxis=4\nFrame=3\nClock=1\nTAxis=1\n"
             "[Calc]\nRo1=100.0\nRo2=25,5\n"
             "[Adapters]\nA1=USB-RS485\nA2=KALVOS Net\nA4=skipped\n"));
  EXPECT_TRUE(s.form.maximized);
  EXPECT_FALSE(s.app.resume);
  EXPECT_TRUE(s.app.auto_record);
  EXPECT_EQ(s.form.width, 1000);
  EXPECT_EQ(s.form.height, 700);
  EXPECT_EQ(s.form.left, 10);
  // "$20" is hexadecimal: 2 x 16 + 0 = 32. The password below uses the other form, with 0x.
  EXPECT_EQ(s.form.top, 32);
  EXPECT_FALSE(s.app.net_cfg);
  EXPECT_FALSE(s.app.graph_cfg);
  EXPECT_FALSE(s.app.adapter);
  EXPECT_TRUE(s.app.log);
  EXPECT_FALSE(s.app.export2txt);
  EXPECT_TRUE(s.app.service);
  EXPECT_EQ(s.app.polling_time, 5u);
  EXPECT_EQ(s.app.net_nodes, 32);
  EXPECT_EQ(s.timing.timeout, 50);
  EXPECT_EQ(s.timing.waiting, 400);
  EXPECT_EQ(s.net_params.update, 900);
  EXPECT_EQ(s.net_params.pass, 0x12345678);
  EXPECT_EQ(s.net_params.broadcast, 0);
  EXPECT_TRUE(s.last_adapter == u"KALVOS USB");
  EXPECT_TRUE(s.last_dir == u"/home/lab/замеры");
  EXPECT_EQ(s.chart.max_y, 1500.0);
  EXPECT_EQ(s.chart.raxis, 4);
  EXPECT_EQ(s.chart.frame, 3);
  EXPECT_TRUE(s.chart.clock);
  EXPECT_TRUE(s.chart.t_axis);
  EXPECT_TRUE(s.app.ro1 == u"100.0");
  EXPECT_TRUE(s.app.ro2 == u"25,5");
  // The list is read as A1, A2 and so on up to the first gap. A3 is missing, so A4 is not reached.
  EXPECT_EQ(s.product_names, (std::vector<std::u16string>{u"USB-RS485", u"KALVOS Net"}));
}

TEST(Start_settings, AdapterListEndsAtTheFirstEmptyKey) {
  const Start_settings s = load_start_settings(ini_of("[Adapters]\nA1=one\nA2=\nA3=three\n"));
  // A key that is present but empty ends the list just like a missing one.
  EXPECT_EQ(s.product_names, std::vector<std::u16string>{u"one"});
}

// One row of the table: the lines put under [Chart] and the two values expected from them.
struct Range_case {
  const char* chart;
  std::int32_t raxis, frame;
};
class Chart_ranges : public ::testing::TestWithParam<Range_case> {};

TEST_P(Chart_ranges, OutOfRangeValues) {
  const Start_settings s = load_start_settings(ini_of(std::string("[Chart]\n") + GetParam().chart));
  EXPECT_EQ(s.chart.raxis, GetParam().raxis);
  EXPECT_EQ(s.chart.frame, GetParam().frame);
}

// The two keys treat a bad number differently. RAxis goes to the nearest bound, 15 to 9 and -3 to
// 0, while Frame falls back to its default 1 for both 7 and -1. The rows with 9 and 4 and with 0
// and 0 show that the bounds themselves are allowed; text or an empty value gives the default of
// either key.
INSTANTIATE_TEST_SUITE_P(Table, Chart_ranges,
                         ::testing::Values(Range_case{"RAxis=15\nFrame=7\n", 9, 1},
                                           Range_case{"RAxis=-3\nFrame=-1\n", 0, 1},
                                           Range_case{"RAxis=9\nFrame=4\n", 9, 4},
                                           Range_case{"RAxis=0\nFrame=0\n", 0, 0},
                                           Range_case{"RAxis=x\nFrame=\n", 0, 1}));

TEST(Start_settings, InvalidNumbersReadAsDefaultsAndPollingTimeIsUnsigned) {
  const Start_settings s = load_start_settings(
      ini_of("[App]\nPolling_time=-1\nNetCfg=on\nNet_nodes=ten\n[Chart]\nMaxY=1e3\n"));
  // -1 is what an older close wrote for 4294967295: the upper bound.
  EXPECT_EQ(s.app.polling_time, 86400u);
  // "on" is no number, so the switch keeps its default, which is true; it is not taken as a word
  // for yes.
  EXPECT_TRUE(s.app.net_cfg);
  EXPECT_EQ(s.app.net_nodes, 10);
  // "1e3" is no integer and is refused as a whole; reading just the leading 1 would give 1 instead
  // of 2000.
  EXPECT_EQ(s.chart.max_y, 2000.0);
}

// Every integer setting against its range: in range as written, past a bound the nearest bound
// (Frame: its default), so no file can ask for a giant window, grid or period.
TEST(Start_settings, EveryIntegerKeyIsKeptInItsRange) {
  // One key with the text written for it and the value expected after loading. Each row is loaded
  // from a file that holds this key only.
  struct Row {
    const char* section;
    const char* key;
    const char* value;
    std::int64_t expected;
    // A plain function pointer, which works because the lambdas below capture nothing. They bring
    // fields of different types to one 64-bit type, so an unsigned 86400 and a negative position
    // can stand in the same column.
    std::int64_t (*get)(const Start_settings&);
  };
  const auto width = [](const Start_settings& s) -> std::int64_t { return s.form.width; };
  const auto height = [](const Start_settings& s) -> std::int64_t { return s.form.height; };
  const auto left = [](const Start_settings& s) -> std::int64_t { return s.form.left; };
  const auto top = [](const Start_settings& s) -> std::int64_t { return s.form.top; };
  const auto polling = [](const Start_settings& s) -> std::int64_t { return s.app.polling_time; };
  const auto nodes = [](const Start_settings& s) -> std::int64_t { return s.app.net_nodes; };
  const auto log_mib = [](const Start_settings& s) -> std::int64_t { return s.app.log_max_mib; };
  const auto timeout = [](const Start_settings& s) -> std::int64_t { return s.timing.timeout; };
  const auto waiting = [](const Start_settings& s) -> std::int64_t { return s.timing.waiting; };
  const auto update = [](const Start_settings& s) -> std::int64_t { return s.net_params.update; };
  const auto pass = [](const Start_settings& s) -> std::int64_t { return s.net_params.pass; };
  // MaxY is held as a double; the expected values are whole numbers, so the cast loses nothing
  // here.
  const auto max_y = [](const Start_settings& s) -> std::int64_t {
    return static_cast<std::int64_t>(s.chart.max_y);
  };
  const auto keep = [](const Start_settings& s) -> std::int64_t {
    return s.journal.keep_recordings;
  };
  const auto mib = [](const Start_settings& s) -> std::int64_t { return s.journal.max_mib; };
  // Rows of a key come as a value inside its range, one past a bound and sometimes one that is no
  // number. For Net_nodes, 0 and -5 give 1, 10000000 gives 1000, and 99999999999 does not fit into
  // 32 bits and so gives the default 10, not the upper bound. The password has no range:
  // 0xFFFFFFFF keeps its 32 bits and reads as -1.
  const Row rows[] = {
      {"Journal", "KeepRecordings", "3", 3, keep},
      {"Journal", "KeepRecordings", "-1", 0, keep},
      {"Journal", "KeepRecordings", "many", 10, keep},
      {"Journal", "MaxMiB", "1", 16, mib},
      {"Journal", "MaxMiB", "4096", 4096, mib},
      {"Journal", "MaxMiB", "2147483647", 1048576, mib},
      {"Form", "width", "2147483647", 16384, width},
      {"Form", "width", "1", 200, width},
      {"Form", "width", "1024", 1024, width},
      {"Form", "height", "0x7FFFFFFF", 16384, height},
      {"Form", "height", "-600", 150, height},
      {"Form", "left", "-2147483648", -16384, left},
      {"Form", "top", "99999", 16384, top},
      {"Form", "top", "-20", -20, top},
      {"App", "Polling_time", "86400", 86400, polling},
      {"App", "Polling_time", "86401", 86400, polling},
      {"App", "Polling_time", "0", 0, polling},
      {"App", "Net_nodes", "10000000", 1000, nodes},
      {"App", "Net_nodes", "0", 1, nodes},
      {"App", "Net_nodes", "-5", 1, nodes},
      {"App", "Net_nodes", "1000", 1000, nodes},
      {"App", "LogMaxMiB", "0", 1, log_mib},
      {"App", "LogMaxMiB", "9999999", 65536, log_mib},
      {"App", "LogMaxMiB", "16", 16, log_mib},
      {"App", "LogMaxMiB", "lots", 64, log_mib},
      {"Timing", "timeout", "-1", 0, timeout},
      {"Timing", "timeout", "600000", 60000, timeout},
      {"Timing", "waiting", "$FFFFFFF", 60000, waiting},
      {"Timing", "waiting", "50", 50, waiting},
      {"Timing", "update", "2000000000", 3600000, update},
      {"Net", "pass", "0xFFFFFFFF", -1, pass},
      {"Chart", "MaxY", "2147483647", 1000000, max_y},
      {"Chart", "MaxY", "0", 1, max_y},
      {"Chart", "MaxY", "-2000", 1, max_y},
      // Too large for 32 bits is no valid integer: the default.
      {"App", "Net_nodes", "99999999999", 10, nodes},
  };
  for (const Row& r : rows) {
    const Start_settings s = load_start_settings(
        ini_of(std::string("[") + r.section + "]\n" + r.key + "=" + r.value + "\n"));
    // The row is printed on failure, as the line number is the same for all of them.
    EXPECT_EQ(r.get(s), r.expected) << r.section << " " << r.key << "=" << r.value;
  }
}

// Only an explicit 0 leaves the journal's commits to the system; anything else keeps the sync.
TEST(Start_settings, JournalSyncIsOffOnlyWhenAskedFor) {
  // "off" is no number and so does not turn the sync off, and a Sync key under [App] is not looked
  // at.
  const std::pair<const char*, bool> rows[] = {{"", true},
                                               {"[Journal]\nSync=0\n", false},
                                               {"[Journal]\nSync=1\n", true},
                                               {"[Journal]\nSync=off\n", true},
                                               {"[App]\nSync=0\n", true}};
  for (const auto& [text, durable] : rows) {
    const Start_settings s = load_start_settings(ini_of(text));
    // Checked on the options the journal is opened with, so the way from the setting to the
    // journal is covered too.
    EXPECT_EQ(journal_options(s.journal).durable, durable) << text;
  }
}

TEST(Start_settings, AdaptersListStopsAtItsLimit) {
  std::string text = "[Adapters]\n";
  // More names than the limit allows, without a gap, so only the limit can end the list.
  for (int n = 1; n <= 200; ++n)
    text.append("A").append(std::to_string(n)).append("=name").append(std::to_string(n)) += '\n';
  const Start_settings s = load_start_settings(ini_of(text));
  ASSERT_EQ(s.product_names.size(), Ksv::Ranges::max_adapters);
  // The first 64 are kept in their order and the rest is dropped.
  EXPECT_TRUE(s.product_names.back() == u"name64");
}

// A close without a connected adapter. It mixes values unlike the defaults with fields left at
// them, and MaxY has a fraction to show the rounding.
Close_settings sample_close() {
  Close_settings c;
  c.app.net_cfg = false;
  c.app.log = true;
  c.app.polling_time = 3;
  // In order: maximized, width, height, left, top. The negative top is allowed and must be written
  // with its sign.
  c.form = {false, 1024, 768, 5, -4};
  c.ro1 = u"100";
  c.ro2 = u"";
  c.chart.raxis = 2;
  c.chart.frame = 0;
  c.chart.max_y = 1999.5;
  return c;
}

TEST(Close_settings, WritesExactlyTheCloseKeys) {
  Ini_file ini;
  store_close_settings(ini, sample_close());
  // The whole text is compared, so an extra key, another order or another line end fails the test.
  // Keys not set by sample_close() appear with their defaults, such as GraphCfg=1, and MaxY is
  // 1999.5 + 0.5 = 2000. LastAdapter is absent, since no adapter is connected.
  EXPECT_EQ(ini.text(),
            "[App]\r\nNetCfg=0\r\nGraphCfg=1\r\nAdapter=1\r\nLog=1\r\nExport2txt=1\r\n"
            "Polling_time=3\r\nResume=1\r\nAutoRecord=0\r\n"
            "[Form]\r\nmaximized=0\r\nwidth=1024\r\nheight=768\r\nleft=5\r\ntop=-4\r\n"
            "[Calc]\r\nRo1=100\r\nRo2=\r\n"
            "[Chart]\r\nRAxis=2\r\nFrame=0\r\nMaxY=2000\r\n");
}

// The chart options appear once turned on and then follow the choice, also back to 0.
TEST(Close_settings, ChartOptionsAreWrittenOnceUsed) {
  Ini_file ini;
  Close_settings c = sample_close();
  c.chart.t_axis = true;
  store_close_settings(ini, c);
  // Only the option that was turned on gets a key; the clock, still off, adds none.
  EXPECT_FALSE(ini.has_key("Chart", "Clock"));
  EXPECT_TRUE(ini.read_string("Chart", "TAxis", u"") == u"1");
  // TAxis already has its key, so turning it off must write 0. If the key were left alone, the old
  // 1 would turn the option on again at the next start.
  c.chart.t_axis = false;
  c.chart.clock = true;
  store_close_settings(ini, c);
  EXPECT_TRUE(ini.read_string("Chart", "TAxis", u"") == u"0");
  EXPECT_TRUE(ini.read_string("Chart", "Clock", u"") == u"1");
  // The legend is on unless turned off: its key appears once it is off.
  EXPECT_FALSE(ini.has_key("Chart", "Legend"));
  c.chart.legend = false;
  store_close_settings(ini, c);
  EXPECT_TRUE(ini.read_string("Chart", "Legend", u"") == u"0");
  EXPECT_FALSE(load_start_settings(ini).chart.legend);
}

TEST(Close_settings, LastAdapterOnlyWhileConnectedAndUserKeysStay) {
  const std::string user =
      "[App]\r\nService=1\r\nNet_nodes=20\r\n[Timing]\r\ntimeout=100\r\n[Net]\r\npass=$AB\r\n"
      "[PrevSettings]\r\nLastAdapter=Old adapter\r\n[Adapters]\r\nA1=x\r\n";
  Ini_file ini = ini_of(user);
  Close_settings c = sample_close();
  // Works on the file the user already has: keys the close does not own, such as the password and
  // the adapter list, stay as they are.
  store_close_settings(ini, c);
  // No adapter was connected at this close, so the name from an earlier run is kept for the next
  // start.
  EXPECT_TRUE(ini.read_string("PrevSettings", "LastAdapter", u"") == u"Old adapter");
  EXPECT_EQ(ini.read_int("Net", "pass", 0), 0xAB);
  EXPECT_EQ(ini.read_int("App", "Net_nodes", 0), 20);
  EXPECT_TRUE(ini.read_bool("App", "Service", false));
  EXPECT_TRUE(ini.read_string("Adapters", "A1", u"") == u"x");
  c.connected = true;
  c.adapter_name = u"KALVOS USB (1)";
  store_close_settings(ini, c);
  EXPECT_TRUE(ini.read_string("PrevSettings", "LastAdapter", u"") == u"KALVOS USB (1)");
}

// A maximum of the axis as the chart holds it, and the whole number expected in the file.
struct Max_y_case {
  double max_y;
  std::int32_t written;
};
class Max_y_key : public ::testing::TestWithParam<Max_y_case> {};

TEST_P(Max_y_key, HalfAddedThenTruncated) {
  Ini_file ini;
  Close_settings c;
  c.chart.max_y = GetParam().max_y;
  store_close_settings(ini, c);
  // -999 would be returned for a missing key and is none of the expected values, so a MaxY that
  // was not written cannot pass.
  EXPECT_EQ(ini.read_int("Chart", "MaxY", -999), GetParam().written);
}

// 1999.5 + 0.5 is 2000 and stays so, while 1999.4 + 0.5 = 1999.9 is cut to 1999. 0.2 becomes 0.7,
// is cut to 0 and raised to the lower bound 1, where -3.7 ends as well. 1e12 stops at the upper
// bound 1000000, and NaN, which has no nearest bound, gives the default 2000.
INSTANTIATE_TEST_SUITE_P(
    Table, Max_y_key,
    ::testing::Values(Max_y_case{2000, 2000}, Max_y_case{1999.5, 2000}, Max_y_case{1999.4, 1999},
                      Max_y_case{-3.7, 1}, Max_y_case{0.2, 1}, Max_y_case{1e12, 1000000},
                      Max_y_case{std::numeric_limits<double>::quiet_NaN(), 2000}));

TEST(Close_settings, RoundTripThroughStartSettings) {
  Ini_file ini;
  Close_settings c = sample_close();
  // The largest unsigned value comes back as the upper bound 86400, the same result as for -1 in a
  // file.
  c.app.polling_time = 4294967295u;
  c.form.maximized = true;
  c.connected = true;
  c.adapter_name = u"Адаптер";
  store_close_settings(ini, c);
  // Loaded from the text and not from the object just filled, so writing and parsing are covered,
  // including the Cyrillic adapter name.
  const Start_settings s = load_start_settings(ini_of(ini.text()));
  EXPECT_EQ(s.app.polling_time, 86400u);
  EXPECT_FALSE(s.app.net_cfg);
  EXPECT_TRUE(s.app.log);
  EXPECT_TRUE(s.form.maximized);
  EXPECT_EQ(s.form.width, 1024);
  EXPECT_EQ(s.form.top, -4);
  EXPECT_TRUE(s.app.ro1 == u"100");
  EXPECT_TRUE(s.last_adapter == u"Адаптер");
  EXPECT_EQ(s.chart.raxis, 2);
  // 0 is a valid frame and not the default, which is 1, so this shows that it was written and read
  // back.
  EXPECT_EQ(s.chart.frame, 0);
  EXPECT_EQ(s.chart.max_y, 2000.0);
}

TEST(Close_settings, AlarmKeysWrittenOnceSetAndReadBack) {
  Ini_file ini;
  Close_settings c = sample_close();
  // The first close has the alarm settings at their defaults; the second goes into the same ini
  // and adds the section.
  store_close_settings(ini, c);
  EXPECT_EQ(ini.text().find("[Alarms]"), std::string::npos);  // the defaults add nothing
  c.app.alarm_command = "/usr/local/bin/ksv-alarm-mail";
  c.app.alarm_sound = true;
  store_close_settings(ini, c);
  // The two keys must follow each other directly. The notification is still at its default and
  // gets no key, and loading gives it back as on.
  EXPECT_NE(ini.text().find("[Alarms]\r\nCommand=/usr/local/bin/ksv-alarm-mail\r\nSound=1\r\n"),
            std::string::npos)
      << ini.text();
  const Start_settings s = load_start_settings(ini_of(ini.text()));
  EXPECT_EQ(s.app.alarm_command, "/usr/local/bin/ksv-alarm-mail");
  EXPECT_TRUE(s.app.alarm_notify);
  EXPECT_TRUE(s.app.alarm_sound);
}

}  // namespace
