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
constexpr double second = 1.0 / 86400.0;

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

// Every value field reads back to the very double the graph held.
TEST_F(Csv_fixture, ValuesReadBackExactly) {
  const double values[] = {0.1,
                           1.0 / 3.0,
                           -3.14159,
                           1e-300,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           -0.0,
                           109.73510009765625,
                           123456789012345680.0};
  store.add({0x1A, 1});
  for (const double v : values) store.at(0)->add_point(0, v);
  const std::string text = Ksv::csv_text(store, config);
  std::size_t pos = Ksv::csv_header.size();
  for (const double v : values) {
    const std::size_t end = text.find("\r\n", pos);
    const std::size_t comma = text.rfind(',', end);
    double back = 0;
    const auto res = std::from_chars(text.data() + comma + 1, text.data() + end, back);
    ASSERT_EQ(res.ptr, text.data() + end);
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text.substr(comma + 1, end - comma - 1);
    pos = end + 2;
  }
}

TEST(Csv_field, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(Ksv::csv_field("plain text"), "plain text");
  EXPECT_EQ(Ksv::csv_field(""), "");
  EXPECT_EQ(Ksv::csv_field("a,b"), "\"a,b\"");
  EXPECT_EQ(Ksv::csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(Ksv::csv_field("two\r\nlines"), "\"two\r\nlines\"");
}

TEST(Csv_file_name, CsvInAnyCase) {
  EXPECT_TRUE(Ksv::is_csv_file_name("a/b.csv"));
  EXPECT_TRUE(Ksv::is_csv_file_name("B.CSV"));
  EXPECT_FALSE(Ksv::is_csv_file_name("b.txt"));
  EXPECT_FALSE(Ksv::is_csv_file_name("b.xls"));
  EXPECT_FALSE(Ksv::is_csv_file_name("csv"));
  EXPECT_FALSE(Ksv::is_csv_file_name("b.csvx"));
}

TEST_F(Csv_fixture, FileStreamsTheSameTextAndFailsWithoutTrace) {
  store.add({0x1A, 1});
  store.add({0x1A, 2});
  for (int i = 0; i < 5000; ++i)  // several pieces of the sink
    store.add_values(0x1A, {100.0f + static_cast<float>(i), 20.0f}, i * second, {t0 + i * 1000, 0});
  const Temp_dir dir;
  Ksv::save_csv_file(dir.path() / "out.csv", store, config);
  std::string bytes;
  ASSERT_TRUE(Ksv::read_file(dir.path() / "out.csv", bytes));
  EXPECT_EQ(bytes, Ksv::csv_text(store, config));
  EXPECT_GT(bytes.size(), std::size_t{1} << 17);

  EXPECT_THROW(Ksv::save_csv_file(dir.path() / "missing" / "out.csv", store, config),
               Ksv::File_error);
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

}  // namespace
