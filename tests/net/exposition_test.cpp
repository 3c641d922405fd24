/*
 * Pins the exact text that the remote view gives to its readers: the two metrics formats and the
 * JSON of state and points. Label and sample writers are tested alone first, then whole documents
 * are rendered from a fake source and compared with literal text or searched for single lines. The
 * choice between the metrics formats from an Accept header is tested apart from rendering. The
 * renderers fill a string handed in by the caller, so each test owns its output.
 */
#include "net/exposition.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <regex>
#include <sstream>

#include "support/fake_remote_source.h"

namespace {

// The writer appends to a string it is given; starting from an empty one leaves just the escaped
// value, without the surrounding quotes.
std::string label(std::string_view v) {
  std::string out;
  Remote::append_label_value(out, v);
  return out;
}

std::string sample(double v) {
  std::string out;
  Remote::append_sample_value(out, v);
  return out;
}

// A sample value as the exposition writes it (its own forms are tested on their own below).
std::string shortest(double v) {
  std::string out;
  Remote::append_sample_value(out, v);
  return out;
}

// Three characters are escaped: backslash, quote and line feed. Tab and carriage return pass
// through unchanged, and so does Cyrillic text.
TEST(Exposition, LabelValuesEscapeBackslashQuoteAndLineFeed) {
  EXPECT_EQ(label(R"(C:\lab)"), R"(C:\\lab)");
  EXPECT_EQ(label(R"(печь "Б")"), R"(печь \"Б\")");
  EXPECT_EQ(label("a\nb"), R"(a\nb)");
  EXPECT_EQ(label("\\n"), R"(\\n)");  // a backslash before n is not a line feed
  EXPECT_EQ(label("tab\tand\rcr"), "tab\tand\rcr");
}

TEST(Exposition, SampleValuesReadBackAsTheSameDouble) {
  // The values are picked for their long or extreme forms: a float widened to double, both ends of
  // the range, the smallest denormal, and 0.1 + 0.2, which differs from 0.3 only in its last
  // digits.
  const double values[] = {108.25,
                           static_cast<double>(21.3f),
                           -0.1,
                           1e-7,
                           123456789.123456789,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::max(),
                           0.1 + 0.2};
  for (const double v : values) {
    const std::string text = sample(v);
    // No value in the list is zero, so a text that from_chars cannot read leaves 0 here and fails
    // the comparison.
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    // Exact equality is meant: a writer that rounded to fewer digits would turn 0.1 + 0.2 into 0.3
    // and fail.
    EXPECT_EQ(back, v) << text;
  }
  EXPECT_EQ(sample(108.25), "108.25");
  EXPECT_EQ(sample(100), "100");
  // NaN is unequal to itself and cannot go through the loop above, so its text is compared
  // instead. The infinities carry an explicit sign, the positive one too.
  EXPECT_EQ(sample(std::nan("")), "NaN");
  EXPECT_EQ(sample(std::numeric_limits<double>::infinity()), "+Inf");
  EXPECT_EQ(sample(-std::numeric_limits<double>::infinity()), "-Inf");
}

TEST(Exposition, TextFormatOfOneThermometer) {
  Fake_remote_source f = Fake_remote_source::with(1);
  Remote_thermometer& t = f.list[0];
  // Addresses are written as eight upper-case hex digits with leading zeros: 0x1A becomes
  // 0000001A.
  t.address = 0x1A;
  t.description = "ванна \"1\"";
  t.r = 108.25;
  t.t = 21.5;
  // Milliseconds here, seconds in the metric: 1767225600123 must come out as 1767225600.123, with
  // the fraction kept.
  t.last_reply_utc_ms = 1767225600123;
  t.replies = 7;
  t.timeouts = 2;
  // Index 2 is the third cause in the output, "power". The other five causes must still appear,
  // each with 0.
  t.resets[2] = 3;
  t.alarm_t = true;
  // T judged and stable over its window; R's window holds points but no bounds are set.
  t.stability[1] = {true, true, true, 0.0004, 0.0002 / 3600.0};
  // R gets figures but no verdict, so it has a deviation and a slope line and no ksvmon_stable
  // line. T has all three.
  t.stability[0].has_figures = true;
  t.stability[0].sd = 0.25;
  f.state.journal_ok = false;
  std::string out;
  Remote::render_metrics(f.list, f.state, Remote::Exposition::text_004, out);
  // Two label sets are in use. Measured values and stability figures carry the description as
  // well; counters and state flags carry the address alone, so editing a description does not
  // start a new series for them.
  const std::string l = R"({address="0000001A",description="ванна \"1\""})";
  // The brace is left open on purpose: the expectation either closes it or adds a further label
  // such as cause or value first. From the complete set above, the last character is cut off for
  // the same purpose.
  const std::string a = R"({address="0000001A")";
  // The whole document is compared, so the order of families, of causes and of R before T is fixed
  // as well. Each family has its HELP and TYPE lines once, ahead of its samples. The slope is per
  // second: 0.0002 per hour is set as 0.0002 / 3600, about 5.6e-8.
  const std::string expected =
      "# HELP ksvmon_resistance_ohms Last measured resistance of the thermometer.\n"
      "# TYPE ksvmon_resistance_ohms gauge\n"
      "ksvmon_resistance_ohms" +
      l +
      " 108.25\n"
      "# HELP ksvmon_temperature_celsius Last measured temperature of the thermometer.\n"
      "# TYPE ksvmon_temperature_celsius gauge\n"
      "ksvmon_temperature_celsius" +
      l +
      " 21.5\n"
      "# HELP ksvmon_last_reply_timestamp_seconds Time of the last reply of the thermometer "
      "(Unix time).\n"
      "# TYPE ksvmon_last_reply_timestamp_seconds gauge\n"
      "ksvmon_last_reply_timestamp_seconds" +
      l +
      " 1767225600.123\n"
      "# HELP ksvmon_replies_total Replies of the thermometer since the recording began.\n"
      "# TYPE ksvmon_replies_total counter\n"
      "ksvmon_replies_total" +
      a +
      "} 7\n"
      "# HELP ksvmon_timeouts_total Polls of the thermometer left without a reply since the "
      "recording began.\n"
      "# TYPE ksvmon_timeouts_total counter\n"
      "ksvmon_timeouts_total" +
      a +
      "} 2\n"
      "# HELP ksvmon_resets_total Resets the thermometer reported, by cause.\n"
      "# TYPE ksvmon_resets_total counter\n"
      "ksvmon_resets_total" +
      a +
      R"(,cause="undefined"} 0)"
      "\n"
      "ksvmon_resets_total" +
      a +
      R"(,cause="external"} 0)"
      "\n"
      "ksvmon_resets_total" +
      a +
      R"(,cause="power"} 3)"
      "\n"
      "ksvmon_resets_total" +
      a +
      R"(,cause="watchdog"} 0)"
      "\n"
      "ksvmon_resets_total" +
      a +
      R"(,cause="software"} 0)"
      "\n"
      "ksvmon_resets_total" +
      a +
      R"(,cause="flash"} 0)"
      "\n"
      "# HELP ksvmon_up 1 while the thermometer answers its polls, else 0.\n"
      "# TYPE ksvmon_up gauge\n"
      "ksvmon_up" +
      a +
      "} 1\n"
      "# HELP ksvmon_limit_alarm 1 while the value is outside its limits, else 0.\n"
      "# TYPE ksvmon_limit_alarm gauge\n"
      "ksvmon_limit_alarm" +
      a +
      R"(,value="R"} 0)"
      "\n"
      "ksvmon_limit_alarm" +
      a +
      R"(,value="T"} 1)"
      "\n"
      "# HELP ksvmon_stable 1 while the value is stable within its bounds, else 0 (where bounds "
      "are set).\n"
      "# TYPE ksvmon_stable gauge\n"
      "ksvmon_stable" +
      a +
      R"(,value="T"} 1)"
      "\n"
      "# HELP ksvmon_stability_stddev Standard deviation of the value over its stability window "
      "(ohms for R, celsius for T).\n"
      "# TYPE ksvmon_stability_stddev gauge\n"
      "ksvmon_stability_stddev" +
      l.substr(0, l.size() - 1) +
      R"(,value="R"} 0.25)"
      "\n"
      "ksvmon_stability_stddev" +
      l.substr(0, l.size() - 1) + R"(,value="T"} )" + shortest(0.0004) +
      "\n"
      "# HELP ksvmon_stability_slope_per_second Least-squares slope of the value over its "
      "stability window, per second.\n"
      "# TYPE ksvmon_stability_slope_per_second gauge\n"
      "ksvmon_stability_slope_per_second" +
      l.substr(0, l.size() - 1) +
      R"(,value="R"} 0)"
      "\n"
      "ksvmon_stability_slope_per_second" +
      l.substr(0, l.size() - 1) + R"(,value="T"} )" + shortest(0.0002 / 3600.0) +
      "\n"
      "# HELP ksvmon_recording 1 while a recording is on.\n"
      "# TYPE ksvmon_recording gauge\n"
      "ksvmon_recording 1\n"
      "# HELP ksvmon_adapter_connected 1 while an adapter is connected.\n"
      "# TYPE ksvmon_adapter_connected gauge\n"
      "ksvmon_adapter_connected 1\n"
      "# HELP ksvmon_journal_ok 1 while the recording journal can be written.\n"
      "# TYPE ksvmon_journal_ok gauge\n"
      "ksvmon_journal_ok 0\n";
  EXPECT_EQ(out, expected);
}

TEST(Exposition, SilentAndUnmeasuredThermometersHaveNoValuesAndAreDown) {
  // The two thermometers are down for different reasons: the first has never replied or measured,
  // the second has fallen silent after measuring.
  Fake_remote_source f = Fake_remote_source::with(2);
  f.list[0].has_values = false;
  f.list[0].has_reply = false;
  f.list[1].silent = true;
  std::string out;
  Remote::render_metrics(f.list, f.state, Remote::Exposition::text_004, out);
  // Without a measurement the sample is left out altogether; a 0 would read as a real resistance.
  EXPECT_EQ(out.find("ksvmon_resistance_ohms{address=\"00000001\""), std::string::npos);
  EXPECT_EQ(out.find("ksvmon_last_reply_timestamp_seconds{address=\"00000001\""),
            std::string::npos);
  // A silent thermometer keeps its last values in the output, so a reader has to look at ksvmon_up
  // to tell that they are no longer fresh.
  EXPECT_NE(out.find("ksvmon_resistance_ohms{address=\"00000002\""), std::string::npos);
  EXPECT_NE(out.find("ksvmon_up{address=\"00000001\"} 0\n"), std::string::npos);
  EXPECT_NE(out.find("ksvmon_up{address=\"00000002\"} 0\n"), std::string::npos);
}

TEST(Exposition, OpenMetricsNamesCounterFamiliesWithoutTotalAndEndsWithEof) {
  Fake_remote_source f = Fake_remote_source::with(2);
  // A line feed written raw would break a sample into two lines, and neither half would match the
  // pattern below.
  f.list[1].description = "две\nстроки";
  std::string out;
  Remote::render_metrics(f.list, f.state, Remote::Exposition::openmetrics, out);
  // OpenMetrics declares a counter family by its bare name, while its samples keep the _total
  // suffix. The text format above uses the suffixed name in both places.
  EXPECT_NE(out.find("# TYPE ksvmon_replies counter\n"), std::string::npos);
  EXPECT_NE(out.find("# UNIT ksvmon_temperature_celsius celsius\n"), std::string::npos);
  EXPECT_NE(out.find("ksvmon_replies_total{address=\"00000002\"} 1002\n"), std::string::npos);
  EXPECT_EQ(out.find("# TYPE ksvmon_replies_total"), std::string::npos);
  // Guards the subtraction below: with fewer than six characters the unsigned size would wrap
  // round.
  ASSERT_GE(out.size(), 6u);
  EXPECT_EQ(out.substr(out.size() - 6), "# EOF\n");
  // Every sample line is name{labels} value: no timestamp after the value.
  std::istringstream lines(out);
  // The label block is optional because lines such as ksvmon_recording have none. Within quotes a
  // backslash must be followed by another character. The value class holds no blank, so a second
  // field after the value cannot match.
  const std::regex sample_line(R"(^[a-z_]+(\{([a-z]+="([^"\\]|\\.)*",?)*\})? [-+0-9.eEInfa]+$)");
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with('#')) {
      EXPECT_TRUE(std::regex_match(line, sample_line)) << line;
    }
}

TEST(Exposition, OpenMetricsOnlyWhenAcceptAsksForIt) {
  using Remote::Exposition;
  // An empty header or a wildcard gets the plain text format; OpenMetrics has to be named. Naming
  // it with q=0 refuses it, and its place in the list does not matter: the last case names it
  // second and still gets it.
  const std::pair<const char*, Exposition> cases[] = {
      {"", Exposition::text_004},
      {"*/*", Exposition::text_004},
      {"text/plain;version=0.0.4", Exposition::text_004},
      {"application/openmetrics-text;version=1.0.0,application/openmetrics-text;version=0.0.1;"
       "q=0.75,text/plain;version=0.0.4;q=0.5,*/*;q=0.1",
       Exposition::openmetrics},
      {"text/plain, application/openmetrics-text; q=0", Exposition::text_004},
      {"text/plain;q=0.5, application/openmetrics-text", Exposition::openmetrics},
  };
  for (const auto& [accept, want] : cases)
    EXPECT_EQ(Remote::choose_exposition(accept), want) << accept;
}

TEST(Exposition, StateAndPointsJson) {
  Fake_remote_source f = Fake_remote_source::with(2);
  f.list[0].description = "a\"b\\c\x01";
  // The second thermometer shows what is missing as null, not as an absent key: r and t for want
  // of values, the reply time and age for want of a reply. Its counters stay.
  f.list[1].has_values = false;
  f.list[1].has_reply = false;
  f.list[1].silent = true;
  // JSON has no NaN, so it becomes null. The temperature beside it is still written as 20.1.
  f.list[0].r = std::nan("");
  std::string out;
  Remote::render_state_json(f.list, f.state, out);
  // The age is 500 although now_utc_ms minus last_reply_utc_ms is 999, so it is not that
  // difference. A reader should take age_ms as given.
  EXPECT_EQ(out,
            "{\"now_utc_ms\":1767225601000,\"recording\":true,\"adapter_connected\":true,"
            "\"journal_ok\":true,\"thermometers\":["
            "{\"address\":\"00000001\",\"description\":\"a\\\"b\\\\c\\u0001\",\"r\":null,"
            "\"t\":20.1,\"last_reply_utc_ms\":1767225600001,\"age_ms\":500,\"replies\":1001,"
            "\"timeouts\":1,\"silent\":false,\"alarm_r\":false,\"alarm_t\":false},"
            "{\"address\":\"00000002\",\"description\":\"Термометр 2\",\"r\":null,\"t\":null,"
            "\"last_reply_utc_ms\":null,\"age_ms\":null,\"replies\":1002,\"timeouts\":2,"
            "\"silent\":true,\"alarm_r\":false,\"alarm_t\":false}]}");
  // Emptied so that the next comparison sees the points document alone.
  out.clear();
  // Value 1 is written as "R" and 2 as "T", and each point as a pair of time and value. A series
  // without points keeps its entry with an empty array.
  Remote::render_points_json({{0x1A, 1, {{5, 108.25}, {6, 0.1}}}, {0x1A, 2, {}}}, true, 7, out);
  EXPECT_EQ(out,
            "{\"now_utc_ms\":7,\"more\":true,\"series\":["
            "{\"address\":\"0000001A\",\"value\":\"R\",\"points\":[[5,108.25],[6,0.1]]},"
            "{\"address\":\"0000001A\",\"value\":\"T\",\"points\":[]}]}");
}

}  // namespace
