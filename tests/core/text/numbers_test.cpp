// Whole-text number conversions.

#include "core/text/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

namespace {

// One row of the table: value counts only when ok is true, because a failed conversion must leave
// the output alone.
struct Uint_case {
  const char* text;
  int base;
  bool ok;
  std::uint32_t value;
};
class Str_to_uint : public ::testing::TestWithParam<Uint_case> {};

TEST_P(Str_to_uint, NarrowAndWideAgree) {
  const auto& c = GetParam();
  // A marker that is no row's expected value, so a write to the output on failure shows up.
  const std::uint32_t untouched = 0xDEADBEEF;
  std::uint32_t a = untouched, b = untouched;
  EXPECT_EQ(str_to_uint(c.text, a, c.base), c.ok);
  // Widening char by char keeps the text the same because the table holds ASCII only.
  std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
  EXPECT_EQ(str_to_uint(wide, b, c.base), c.ok);
  EXPECT_EQ(a, c.ok ? c.value : untouched);
  EXPECT_EQ(b, a);
}

// Leading white space is skipped, but anything left after the digits fails. A minus sign wraps
// modulo 2^32: "-0x10" gives 4294967296 − 16 = 4294967280. A magnitude too large for 32 bits still
// succeeds and gives 4294967295, with or without a minus. The 0x prefix is accepted in base 16
// only and needs a digit after it.
INSTANTIATE_TEST_SUITE_P(
    Table, Str_to_uint,
    ::testing::Values(Uint_case{"", 16, false, 0}, Uint_case{"   ", 16, false, 0},
                      Uint_case{"1A", 16, true, 26}, Uint_case{"0x1A", 16, true, 26},
                      Uint_case{"0X1a", 16, true, 26}, Uint_case{"1A ", 16, false, 0},
                      Uint_case{" 1A", 16, true, 26}, Uint_case{"\t\n1A", 16, true, 26},
                      Uint_case{"12", 10, true, 12}, Uint_case{"12.5", 10, false, 0},
                      Uint_case{"0x1A", 10, false, 0}, Uint_case{"0x", 16, false, 0},
                      Uint_case{"+5", 10, true, 5}, Uint_case{"-1", 10, true, 4294967295u},
                      Uint_case{"-0x10", 16, true, 4294967280u},
                      Uint_case{"FFFFFFFF", 16, true, 4294967295u},
                      Uint_case{"100000000", 16, true, 4294967295u},
                      Uint_case{"99999999999999999999", 10, true, 4294967295u},
                      Uint_case{"-99999999999", 10, true, 4294967295u},
                      Uint_case{"+", 10, false, 0}, Uint_case{"- 5", 10, false, 0},
                      Uint_case{"1G", 16, false, 0}, Uint_case{"$1A", 16, false, 0}));

TEST(Str_to_uint, NullFailsAndLeavesOutput) {
  std::uint32_t out = 7;
  // The casts choose between the narrow and the wide overload, which a bare nullptr could not do.
  EXPECT_FALSE(str_to_uint(static_cast<const char*>(nullptr), out, 16));
  EXPECT_FALSE(str_to_uint(static_cast<const char16_t*>(nullptr), out, 16));
  EXPECT_EQ(out, 7u);
}

TEST(Str_to_uint, WideNonAsciiFails) {
  std::uint32_t out = 7;
  // The valid digit before the foreign letter must not reach the output as a partial result.
  EXPECT_FALSE(str_to_uint(u"1А", out, 16));  // Cyrillic А
  EXPECT_EQ(out, 7u);
}

struct Float_case {
  const char* text;
  bool ok;
  float value;
};
class Str_to_float : public ::testing::TestWithParam<Float_case> {};

TEST_P(Str_to_float, NarrowAndWideAgree) {
  const auto& c = GetParam();
  float a = -99.0f, b = -99.0f;
  EXPECT_EQ(str_to_float(c.text, a), c.ok);
  std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
  EXPECT_EQ(str_to_float(wide, b), c.ok);
  EXPECT_EQ(a, c.ok ? c.value : -99.0f);
  EXPECT_EQ(b, a);
}

// The two ends of the range differ: 1e39 is beyond float and fails, while 1e-400 is too small and
// succeeds as 0. Spelled-out nan and infinity are refused, and an exponent needs digits both
// before and after the e.
INSTANTIATE_TEST_SUITE_P(
    Table, Str_to_float,
    ::testing::Values(Float_case{"", false, 0}, Float_case{"  ", false, 0},
                      Float_case{"1.5", true, 1.5f}, Float_case{" -2.25", true, -2.25f},
                      Float_case{"+3", true, 3.0f}, Float_case{"1e3", true, 1000.0f},
                      Float_case{"2.5E-1", true, 0.25f}, Float_case{".5", true, 0.5f},
                      Float_case{"5.", true, 5.0f}, Float_case{"1e39", false, 0},
                      Float_case{"3.4e38", true, 3.4e38f}, Float_case{"nan", false, 0},
                      Float_case{"inf", false, 0}, Float_case{"-Infinity", false, 0},
                      Float_case{"23,5", false, 0}, Float_case{"1.5 ", false, 0},
                      Float_case{"1e-400", true, 0.0f}, Float_case{"1e400", false, 0},
                      Float_case{"--1", false, 0}, Float_case{"+-1", false, 0},
                      Float_case{"e5", false, 0}, Float_case{"1e", false, 0}));

TEST(Str_to_float, NullFails) {
  float out = 4.0f;
  EXPECT_FALSE(str_to_float(static_cast<const char*>(nullptr), out));
  EXPECT_FALSE(str_to_float(static_cast<const char16_t*>(nullptr), out));
  EXPECT_EQ(out, 4.0f);
}

TEST(Str_to_float, CommaLocaleStillReadsPoint) {
  // This check comes first because std::locale throws for a name the system does not have.
  if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr) GTEST_SKIP() << "no ru_RU.UTF-8";
  const std::locale old = std::locale::global(std::locale("ru_RU.UTF-8"));
  float f = 0;
  EXPECT_TRUE(str_to_float("12.5", f));
  EXPECT_EQ(f, 12.5f);
  EXPECT_FALSE(str_to_float("12,5", f));
  // Both locales are global to the process, so later tests would inherit the decimal comma. The
  // checks above are EXPECT, not ASSERT, so a failed one still gets here.
  std::locale::global(old);
  std::setlocale(LC_ALL, "C");
}

}  // namespace
