/*
 * Checks how rows of text, a temperature and a resistance each, become points for a fit. Every
 * case goes through parse_fit_rows and is judged by its error text and by the temperatures of the
 * points read.
 */
#include "core/calibration/fit_points.h"

#include <gtest/gtest.h>

#include "core/text/text.h"

namespace {

struct Rows_case {
  const char* name;
  std::vector<std::array<std::u16string, 2>> rows;
  std::vector<double> t;  // the points' t when read
  const char* error;
};

class Fit_rows : public ::testing::TestWithParam<Rows_case> {};

TEST_P(Fit_rows, ReadAsNumbersWithAPoint) {
  const Ksv::Fit_rows r = Ksv::parse_fit_rows(GetParam().rows);
  EXPECT_EQ(Ksv::u16_to_utf8(r.error), GetParam().error);
  // Only t is compared; a bad resistance shows through the error text.
  std::vector<double> t;
  for (const Ksv::Cvd_point& p : r.points) t.push_back(p.t);
  EXPECT_EQ(t, GetParam().t);
}

// A row with both cells blank is skipped, while one blank cell is an error. An error leaves no
// points at all: in CommaDecimal the good first row is dropped too.
INSTANTIATE_TEST_SUITE_P(
    Table, Fit_rows,
    ::testing::Values(Rows_case{"BlanksAndPlus",
                                {{u" 0.5\t", u"+100.25 "}, {u"", u" "}, {u"-40", u"84.27"}},
                                {0.5, -40},
                                ""},
                      Rows_case{"CommaDecimal",
                                {{u"0", u"100"}, {u"25,5", u"109.9"}},
                                {},
                                "Точка 2: t - неверное число"},
                      Rows_case{"HalfEmpty", {{u"0", u""}}, {}, "Точка 1: R - неверное число"},
                      Rows_case{"TooLarge", {{u"0", u"1e400"}}, {}, "Точка 1: R - неверное число"},
                      Rows_case{
                          "NotAscii", {{u"0", u"１００"}}, {}, "Точка 1: R - неверное число"}),
    [](const ::testing::TestParamInfo<Rows_case>& i) { return std::string(i.param.name); });

}  // namespace
