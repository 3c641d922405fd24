/*
 * Checks how recorded graphs are exported as CSV: the rows and their order, the forms of times and
 * numbers, quoting, and the file on disk. Tests fill a Data_store with graphs and a Net_config
 * with descriptions by address, then compare the text of csv_text with literals. The smaller
 * helpers for times, elapsed seconds and fields are also tested alone. The file test holds
 * save_csv_file to the text of csv_text, so what the other tests establish carries over to files.
 */
#include "core/data/csv_export.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/fileio/atomic_file.h"
#include "core/netconfig/net_config.h"
#include "support/temp_dir.h"

namespace {

constexpr std::int64_t t0 = 1798699265123;  // 2026-12-31T06:41:05.123Z
// X is counted in days, so this is one second of it.
constexpr double second = 1.0 / 86400.0;

// The store is built on the chart, so the chart is declared first: it is then constructed before
// the store and destroyed after it.
struct Csv_fixture : ::testing::Test {
  In_memory_chart chart;
  Data_store store{chart, {}};
  Net_config config;
};

TEST_F(Csv_fixture, TidyRowsInTimeOrderByteForByte) {
  config.add(0x1A, u"Печь, зона \"A\"");
  store.add({0x1A, 1});
  store.add({0x1A, 2});
  store.add({0x2B, 2});
  store.add({});
  store.at(2)->set_visible(false);  // hidden graphs are written too
  store.add_values(0x1A, {1000.25f, 25.5f}, 0.0, {t0, 180});
  store.add_values(0x1A, {1000.5f, 25.25f}, second, {t0 + 1000, 180});
  store.at(2)->add_point(0.5 * second, 0.1);  // no wall-clock time: empty time field
  store.at(3)->add_point(0.0, 7.0);           // unlinked: skipped
  // Rows are merged from all graphs by X, so the point of 0x2B at half a second falls between the
  // two replies. At equal X the rows keep the order of the graphs. Number 1 is written as R and
  // number 2 as T, and an address without an entry in the configuration gets an empty description.
  EXPECT_EQ(Ksv::csv_text(store, config),
            "time,elapsed_s,address,value_kind,description,value\r\n"
            "2026-12-31T09:41:05.123+03:00,0,0000001A,R,\"Печь, зона \"\"A\"\"\",1000.25\r\n"
            "2026-12-31T09:41:05.123+03:00,0,0000001A,T,\"Печь, зона \"\"A\"\"\",25.5\r\n"
            ",0.5,0000002B,T,,0.1\r\n"
            "2026-12-31T09:41:06.123+03:00,1,0000001A,R,\"Печь, зона \"\"A\"\"\",1000.5\r\n"
            "2026-12-31T09:41:06.123+03:00,1,0000001A,T,\"Печь, зона \"\"A\"\"\",25.25\r\n");
}

TEST_F(Csv_fixture, NoLinkedGraphGivesTheHeaderOnly) {
  store.add({});
  store.at(0)->add_point(0, 1);
  EXPECT_EQ(Ksv::csv_text(store, config), Ksv::csv_header);
}

struct Iso_case {
  std::int64_t utc_ms;
  std::int32_t offset_min;
  const char* text;
};

class Iso_time : public ::testing::TestWithParam<Iso_case> {};

TEST_P(Iso_time, Form) {
  EXPECT_EQ(Ksv::iso_time(GetParam().utc_ms, GetParam().offset_min), GetParam().text);
}

// -1 ms has to be rounded down to the day before, not toward zero. The offset's sign covers its
// minutes too: -330 is -05:30, which turns 06:41 into 01:11.
INSTANTIATE_TEST_SUITE_P(
    Cases, Iso_time,
    ::testing::Values(Iso_case{0, 0, "1970-01-01T00:00:00.000+00:00"},
                      Iso_case{-1, 0, "1969-12-31T23:59:59.999+00:00"},
                      Iso_case{t0, 180, "2026-12-31T09:41:05.123+03:00"},
                      Iso_case{t0, -330, "2026-12-31T01:11:05.123-05:30"},
                      // the offset moves the date over midnight and a year's end
                      Iso_case{1798761599999, 60, "2027-01-01T00:59:59.999+01:00"},
                      Iso_case{1709164800000, 0, "2024-02-29T00:00:00.000+00:00"},
                      Iso_case{951782400007, 0, "2000-02-29T00:00:00.007+00:00"}));

// A double that is exactly a float (a reply's value) reads back to that float's shortest text;
// any other double reads back to itself.
TEST_F(Csv_fixture, ValuesReadBackExactly) {
  struct Case {
    double value;
    const char* text;  // expected text, or nullptr: the double itself must read back
  };
  // 105.8452f widened to a double is about 105.8451996; the export writes the short text that
  // names the same float.
  const Case cases[] = {{static_cast<double>(105.8452f), "105.8452"},
                        {static_cast<double>(1000.0025f), "1000.0025"},
                        {static_cast<double>(-0.0001f), "-1e-04"},
                        {109.73510009765625, nullptr},
                        {-0.0, "-0"},
                        {0.1, nullptr},
                        {1.0 / 3.0, nullptr},
                        {-3.14159, nullptr},
                        {1e-300, nullptr},
                        {std::numeric_limits<double>::denorm_min(), nullptr},
                        {std::numeric_limits<double>::max(), nullptr},
                        {123456789012345680.0, nullptr}};
  store.add({0x1A, 1});
  // All points share X = 0, so the loop below relies on equal times keeping the order in which
  // they were added.
  for (const Case& c : cases) store.at(0)->add_point(0, c.value);
  const std::string text = Ksv::csv_text(store, config);
  std::size_t pos = Ksv::csv_header.size();
  for (const Case& c : cases) {
    const std::size_t end = text.find("\r\n", pos);
    // The value is the last field of its row, so it starts after the last comma before the line's
    // end.
    const std::size_t comma = text.rfind(',', end);
    const std::string field = text.substr(comma + 1, end - comma - 1);
    double back = 0;
    const auto res = std::from_chars(field.data(), field.data() + field.size(), back);
    ASSERT_EQ(res.ptr, field.data() + field.size()) << field;
    if (c.text != nullptr) {
      EXPECT_EQ(field, c.text);
    } else {
      // Comparing bytes tells -0.0 from 0.0, which == would not.
      EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << field;
    }
    // exported_value has to predict what a reader of the file gets: for 105.8452f that is the
    // double 105.8452, not the widened float.
    const double reader_gets = Ksv::exported_value(c.value);
    EXPECT_EQ(std::memcmp(&back, &reader_gets, sizeof back), 0) << field;
    pos = end + 2;
  }
}

struct Elapsed_case {
  double x_days;
  const char* text;
  double seconds;
};

class Elapsed_seconds : public ::testing::TestWithParam<Elapsed_case> {};

TEST_P(Elapsed_seconds, MillisecondText) {
  std::string text;
  Ksv::append_elapsed_seconds(text, GetParam().x_days);
  EXPECT_EQ(text, GetParam().text);
  EXPECT_EQ(Ksv::exported_elapsed_seconds(GetParam().x_days), GetParam().seconds);
}

// Days turned back into seconds seldom hit a millisecond exactly, so the text is rounded to one
// and trailing zeros go: 0.33399... becomes 0.334, and 12.5 stays 12.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, Elapsed_seconds,
    ::testing::Values(Elapsed_case{0.0, "0", 0.0}, Elapsed_case{334 / 86400000.0, "0.334", 0.334},
                      Elapsed_case{0.3339999999999399 / 86400.0, "0.334", 0.334},
                      Elapsed_case{1.0, "86400", 86400.0},
                      Elapsed_case{12.5 / 86400.0, "12.5", 12.5},
                      Elapsed_case{1002003.04 / 86400.0, "1002003.04", 1002003.04},
                      Elapsed_case{11.6 + 7 / 86400000.0, "1002240.007", 1002240.007},
                      Elapsed_case{-1.5 / 86400.0, "-1.5", -1.5},
                      // no millisecond to round to: the double as it is
                      Elapsed_case{1e300, "8.64e+304", 8.64e304}));

// Spreadsheets may take a field that starts with one of these characters for a formula; the quote
// mark in front makes it text. The mark goes on before the CSV quoting, so it ends up inside the
// double quotes, as in the case with the comma.
TEST(Csv_field, FormulaTextGetsAQuoteMark) {
  for (const char* text : {"=1+1", "+7", "-2", "@SUM(A1)", "\tx", "\rx"})
    EXPECT_EQ(Ksv::csv_text_field(text), Ksv::csv_field(std::string("'") + text)) << text;
  EXPECT_EQ(Ksv::csv_text_field("=a,b"), "\"'=a,b\"");
  // Only the first character decides: "1=1" and " =x" stay as they are.
  for (const char* text : {"", "Печь 1", "1=1", " =x", "a-b"})
    EXPECT_EQ(Ksv::csv_text_field(text), Ksv::csv_field(text)) << text;
}

// The description is free text, so the export has to put it through the same guard as
// csv_text_field. The time is empty because the point was added without one.
TEST_F(Csv_fixture, FormulaDescriptionIsGuarded) {
  config.add(0x1A, u"=HYPERLINK(\"http://x\")");
  store.add({0x1A, 1});
  store.at(0)->add_point(0, 1.0);
  EXPECT_EQ(Ksv::csv_text(store, config),
            std::string(Ksv::csv_header) + ",0,0000001A,R,\"'=HYPERLINK(\"\"http://x\"\")\",1\r\n");
}

TEST(Csv_field, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(Ksv::csv_field("plain text"), "plain text");
  EXPECT_EQ(Ksv::csv_field(""), "");
  EXPECT_EQ(Ksv::csv_field("a,b"), "\"a,b\"");
  EXPECT_EQ(Ksv::csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
  // The line break stays as it is; the quotes alone keep it within one field.
  EXPECT_EQ(Ksv::csv_field("two\r\nlines"), "\"two\r\nlines\"");
}

TEST(Csv_file_name, CsvInAnyCase) {
  EXPECT_TRUE(Ksv::is_csv_file_name("a/b.csv"));
  EXPECT_TRUE(Ksv::is_csv_file_name("B.CSV"));
  EXPECT_FALSE(Ksv::is_csv_file_name("b.txt"));
  EXPECT_FALSE(Ksv::is_csv_file_name("b.xls"));
  // Without a dot this is a bare name, not an extension.
  EXPECT_FALSE(Ksv::is_csv_file_name("csv"));
  EXPECT_FALSE(Ksv::is_csv_file_name("b.csvx"));
}

TEST_F(Csv_fixture, FileStreamsTheSameTextAndFailsWithoutTrace) {
  store.add({0x1A, 1});
  store.add({0x1A, 2});
  for (int i = 0; i < 5000; ++i)  // several pieces of the sink
    store.add_values(0x1A, {100.0f + static_cast<float>(i), 20.0f}, i * second, {t0 + i * 1000, 0});
  const Temp_dir dir;
  EXPECT_TRUE(Ksv::save_csv_file(dir.path() / "out.csv", store, config).saved);
  std::string bytes;
  ASSERT_TRUE(Ksv::read_file(dir.path() / "out.csv", bytes));
  EXPECT_EQ(bytes, Ksv::csv_text(store, config));
  // Guards the test itself: a text of 128 KiB or less might not fill several pieces. 10,000 rows
  // of some 50 bytes come to about 500 KB.
  EXPECT_GT(bytes.size(), std::size_t{1} << 17);

  // The folder does not exist, and saving must not create it.
  EXPECT_TRUE(Ksv::save_csv_file(dir.path() / "missing" / "out.csv", store, config).failed());
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  // Only out.csv remains, so neither the good save nor the failed one has left a temporary file.
  EXPECT_EQ(files, 1);
}

}  // namespace
