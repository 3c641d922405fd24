/*
 * Pins the exact text that export_text makes from a filled store: a header line, then one row per
 * point index, with columns ten characters wide, each followed by a tab, and CR LF at the end of
 * each line. The tests fill a store over an In_memory_chart and compare the whole string, so one
 * changed space fails them. The last test saves the store and holds the file's bytes against the
 * same text.
 */
#include "core/data/export_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "core/fileio/atomic_file.h"
#include "support/temp_dir.h"

namespace {

struct Export_fixture : ::testing::Test {
  // Must stay declared before store, which is built from it; members are destroyed in reverse
  // order, so the chart also outlives the store.
  In_memory_chart chart;
  Data_store store{chart, {}};
};

TEST_F(Export_fixture, EmptyStoreGivesAnEmptyFile) { EXPECT_EQ(Ksv::export_text(store), ""); }

TEST_F(Export_fixture, ExampleByteForByte) {
  store.add({0x1A, 1});
  store.add({0x1A, 2});
  store.at(0)->add_point(0.1, 100.5);
  store.at(0)->add_point(0.2, 99.75);
  store.at(1)->add_point(0.1, 20.1);
  EXPECT_EQ(Ksv::export_text(store),
            "      1a-R\t      1a-T\t\r\n"
            "    100.50\t     20.10\t\r\n"
            "     99.75\t      ----\t\r\n");
}

// The longest graph sets the number of rows, here 5, and shorter ones are filled up with ----.
// Value number 1 gives -R, while 2 and 0 both give -T.
TEST_F(Export_fixture, LinesUpToTheLargestCountAndHeaderForms) {
  store.add({0x1A, 1});
  store.add({0xABCDEF12, 2});
  store.add({});
  for (int i = 0; i < 5; ++i) store.at(0)->add_point(i, i);
  for (int i = 0; i < 3; ++i) store.at(1)->add_point(i, -3.14159);
  store.at(0)->set_visible(false);  // hidden graphs are exported too
  const std::string text = Ksv::export_text(store);
  EXPECT_EQ(text,
            "      1a-R\tabcdef12-T\t       0-T\t\r\n"
            "      0.00\t     -3.14\t      ----\t\r\n"
            "      1.00\t     -3.14\t      ----\t\r\n"
            "      2.00\t     -3.14\t      ----\t\r\n"
            "      3.00\t      ----\t      ----\t\r\n"
            "      4.00\t      ----\t      ----\t\r\n");
}

class Export_value : public ::testing::TestWithParam<double> {};

TEST_P(Export_value, MatchesPrintf) {
  In_memory_chart chart;
  Data_store store(chart, {});
  store.add({1, 1});
  store.at(0)->add_point(0, GetParam());
  // -1e308 with two decimals alone takes 313 characters, so a much smaller buffer would cut the
  // expected text short.
  char expected[512];
  std::snprintf(expected, sizeof expected, "       1-R\t\r\n%10.2f\t\r\n", GetParam());
  EXPECT_EQ(Ksv::export_text(store), expected);
}

// 2.675 is stored slightly below its decimal form and gives 2.67, not 2.68; -0.0 keeps its sign.
INSTANTIATE_TEST_SUITE_P(Table, Export_value,
                         ::testing::Values(0.0, -0.0, 0.005, 0.015, 2.675, -3.14159, 1234567.891,
                                           123456789012.5, -9999999.99, 1e300, -1e308));

TEST_F(Export_fixture, SaveWritesTheTextAtomically) {
  Temp_dir dir;
  store.add({0x1A, 1});
  store.at(0)->add_point(0, 1);
  EXPECT_TRUE(Ksv::save_export_file(dir / "values.xls", store).saved);
  std::string bytes;
  ASSERT_TRUE(Ksv::read_file(dir / "values.xls", bytes));
  EXPECT_EQ(bytes, Ksv::export_text(store));
}

}  // namespace
