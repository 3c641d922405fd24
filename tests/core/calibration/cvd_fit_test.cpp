/*
 * Exercises the resistance equation of a platinum thermometer, its inverse, and the fit that
 * recovers the coefficients from pairs of temperature and resistance. Most fit tests make their
 * points from known coefficients with generated(), hand them to fit_cvd and compare what returns
 * with what went in. The forward equation is thus the source of truth there, and it is itself
 * pinned by two literal resistances at -200 and 850 C. Noisy points, a rounded table and a list of
 * refused inputs then cover the uncertainties, the residuals and the error texts.
 */
#include "core/calibration/cvd_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "core/text/text.h"

namespace {

using Ksv::Cvd_coeffs;
using Ksv::Cvd_point;

// Ro, A, B, C in this order. C acts only below 0 C, which is why a fit without points there can
// leave it out.
constexpr Cvd_coeffs iec_pt100{100, 3.9083e-3, -5.775e-7, -4.183e-12};

// The slack of 1e-9 keeps the last point when the summed steps end a hair above it. -200 to 850 by
// 25 gives 1050 / 25 + 1 = 43 points.
std::vector<Cvd_point> generated(const Cvd_coeffs& k, double from, double to, double step) {
  std::vector<Cvd_point> out;
  for (double t = from; t <= to + 1e-9; t += step) out.push_back({t, Ksv::cvd_resistance(k, t)});
  return out;
}

// The limit scales with the wanted value, so Ro near 1000 and C near 4e-12 can share one
// tolerance. A wanted value of 0 would demand an exact match.
void expect_relative(double got, double want, double tolerance, const char* what) {
  EXPECT_LE(std::abs(got - want), tolerance * std::abs(want)) << what << " " << got;
}

TEST(Cvd_equation, TemperatureInvertsResistance) {
  // 12.5 is exact in binary, so the loop lands on 0 C, where the equation changes its form, and on
  // 850 C itself.
  for (double t = -200; t <= 850; t += 12.5) {
    const std::optional<double> back =
        Ksv::cvd_temperature(iec_pt100, Ksv::cvd_resistance(iec_pt100, t));
    ASSERT_TRUE(back) << t;
    EXPECT_NEAR(*back, t, 1e-9) << t;
  }
  // Below 0 C the quartic term counts: without it -200 C would be 0.24 K off.
  EXPECT_NEAR(Ksv::cvd_resistance(iec_pt100, -200), 18.52008, 1e-9);
  EXPECT_NEAR(Ksv::cvd_resistance(iec_pt100, 850), 390.481125, 1e-9);
}

TEST(Cvd_equation, NoTemperatureWhereTheCoefficientsGiveNone) {
  // R beyond the top of the downward parabola (about 3384 C for these coefficients).
  EXPECT_FALSE(Ksv::cvd_temperature(iec_pt100, 1000));
  // Below absolute zero, and falling coefficients.
  EXPECT_FALSE(Ksv::cvd_temperature(iec_pt100, -5));
  EXPECT_FALSE(Ksv::cvd_temperature({100, -3.9e-3, 0, 0}, 90));
  // With Ro = 0 the resistance is 0 at every temperature, so nothing can give 90 ohms.
  EXPECT_FALSE(Ksv::cvd_temperature({0, 3.9e-3, 0, 0}, 90));
  EXPECT_FALSE(Ksv::cvd_temperature(iec_pt100, std::nan("")));
}

// The parameter is Ro in ohms; A, B and C stay those of iec_pt100.
class Cvd_standard : public ::testing::TestWithParam<double> {};

TEST_P(Cvd_standard, ExactPointsGiveTheCoefficientsBack) {
  const Cvd_coeffs k{GetParam(), iec_pt100.a, iec_pt100.b, iec_pt100.c};
  const Ksv::Cvd_fit f = Ksv::fit_cvd(generated(k, -200, 850, 25));
  ASSERT_TRUE(f.ok()) << Ksv::u16_to_utf8(f.error);
  // The points below 0 C are what brings C into the fit.
  EXPECT_TRUE(f.c_fitted);
  expect_relative(f.k.ro, k.ro, 1e-9, "Ro");
  expect_relative(f.k.a, k.a, 1e-9, "A");
  expect_relative(f.k.b, k.b, 1e-9, "B");
  expect_relative(f.k.c, k.c, 1e-9, "C");
  ASSERT_EQ(f.residual_mk.size(), 43u);
  EXPECT_LT(f.max_mk, 1e-6);
  EXPECT_LT(f.rms_mk, 1e-6);
  // 43 points for four coefficients leave 39 degrees of freedom, enough to estimate the scatter.
  ASSERT_TRUE(f.u);
}

TEST_P(Cvd_standard, PointsAboveZeroLeaveCOut) {
  const Cvd_coeffs k{GetParam(), iec_pt100.a, iec_pt100.b, iec_pt100.c};
  // A point at 0 C does not count as below zero. The 18 points leave 15 degrees of freedom for
  // three coefficients, so f.u has a value when it is read below.
  const Ksv::Cvd_fit f = Ksv::fit_cvd(generated(k, 0, 850, 50));
  ASSERT_TRUE(f.ok()) << Ksv::u16_to_utf8(f.error);
  EXPECT_FALSE(f.c_fitted);
  EXPECT_EQ(f.k.c, 0);
  expect_relative(f.k.ro, k.ro, 1e-9, "Ro");
  expect_relative(f.k.a, k.a, 1e-9, "A");
  expect_relative(f.k.b, k.b, 1e-9, "B");
  EXPECT_EQ(f.u->c, 0);
}

// Repeated fits with 10 micro-ohm of noise scatter as the stated uncertainties say: each fit
// lies within 5 u of the truth (the scatter is estimated from 18 degrees of freedom), and the
// spread of 300 fits matches u within 20 %.
TEST_P(Cvd_standard, NoisyPointsScatterAsTheirUncertainty) {
  const Cvd_coeffs k{GetParam(), iec_pt100.a, iec_pt100.b, iec_pt100.c};
  // 22 points less four coefficients give the 18 degrees of freedom named above.
  const std::vector<Cvd_point> exact = generated(k, -200, 850, 50);
  // The seed makes a run repeatable, but the standard leaves the algorithm of normal_distribution
  // to the library, so another toolchain may draw other noise.
  std::mt19937_64 rng(29);
  std::normal_distribution<double> noise(0, 10e-6);
  const int runs = 300;
  double sum2[4] = {}, mean_u[4] = {};
  for (int run = 0; run < runs; ++run) {
    std::vector<Cvd_point> p = exact;
    for (Cvd_point& q : p) q.r += noise(rng);
    const Ksv::Cvd_fit f = Ksv::fit_cvd(p);
    ASSERT_TRUE(f.ok() && f.u);
    const double got[4] = {f.k.ro, f.k.a, f.k.b, f.k.c};
    const double want[4] = {k.ro, k.a, k.b, k.c};
    const double u[4] = {f.u->ro, f.u->a, f.u->b, f.u->c};
    for (int j = 0; j < 4; ++j) {
      ASSERT_LE(std::abs(got[j] - want[j]), 5 * u[j]) << j << " run " << run;
      // Measured from the known truth and not from the mean of the runs, so a bias in the fit
      // would show up here as well as scatter.
      sum2[j] += (got[j] - want[j]) * (got[j] - want[j]);
      mean_u[j] += u[j] / runs;
    }
  }
  for (int j = 0; j < 4; ++j) {
    const double spread = std::sqrt(sum2[j] / runs);
    // The spread of 300 runs is itself uncertain by about 1 / sqrt(600), or 4 %, so the limit of
    // 20 % is about five times that.
    EXPECT_NEAR(spread / mean_u[j], 1, 0.2) << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Ro, Cvd_standard, ::testing::Values(100.0, 1000.0));

TEST(Cvd_fit, StandardTableFitsWithinItsRounding) {
  // IEC 60751, Pt100, ohms to two decimals.
  const std::vector<Cvd_point> table = {
      {-200, 18.52}, {-150, 39.72}, {-100, 60.26}, {-50, 80.31},  {0, 100.00},   {50, 119.40},
      {100, 138.51}, {150, 157.33}, {200, 175.86}, {250, 194.10}, {300, 212.05}, {400, 247.09},
      {500, 280.98}, {600, 313.71}, {700, 345.28}, {800, 375.70}, {850, 390.48}};
  const Ksv::Cvd_fit f = Ksv::fit_cvd(table);
  ASSERT_TRUE(f.ok()) << Ksv::u16_to_utf8(f.error);
  // Rounding to 0.01 ohm shifts an entry by up to 0.005 ohm. That is about 13 mK at 0 C, where the
  // slope is 0.39 ohm/K, and 17 mK at 850 C, where it is 0.29.
  EXPECT_LE(f.max_mk, 30);
  EXPECT_GT(f.max_mk, 0);
  EXPECT_LE(f.rms_mk, f.max_mk);
  for (double r : f.residual_mk) EXPECT_LE(std::abs(r), f.max_mk);
  expect_relative(f.k.ro, 100, 1e-4, "Ro");
  expect_relative(f.k.a, iec_pt100.a, 1e-3, "A");
}

TEST(Cvd_fit, AsManyPointsAsCoefficientsHaveNoUncertainty) {
  // Three points at or above 0 C determine Ro, A and B exactly. Nothing is left over to estimate
  // scatter from, so f.u stays empty and the residuals are mere rounding.
  const Ksv::Cvd_fit f = Ksv::fit_cvd({{0, 100}, {100, 138.5055}, {200, 175.856}});
  ASSERT_TRUE(f.ok()) << Ksv::u16_to_utf8(f.error);
  EXPECT_FALSE(f.u);
  EXPECT_NEAR(f.k.a, iec_pt100.a, 1e-10);
  EXPECT_LT(f.max_mk, 1e-6);
}

struct Refusal {
  const char* name;
  std::vector<Cvd_point> points;
  const char* message;  // the whole message, or its start where it ends in a blank
};

class Cvd_refusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(Cvd_refusal, IsToldWhy) {
  const Ksv::Cvd_fit f = Ksv::fit_cvd(GetParam().points);
  EXPECT_FALSE(f.ok());
  const std::string want = GetParam().message;
  const std::string got = Ksv::u16_to_utf8(f.error);
  // back() needs a message that is not empty. The blank marks the cases whose message goes on with
  // a computed number, which the test leaves open.
  if (want.back() == ' ')
    EXPECT_EQ(got.substr(0, want.size()), want);
  else
    EXPECT_EQ(got, want);
  EXPECT_TRUE(f.residual_mk.empty());
}

// The lambda turns each name into a part of the test's name, so names must be unique and made of
// letters, digits or underscores. Messages count points from 1. In BelowZeroOnlyJust the point at
// -1e-4 C is enough to bring C in but says almost nothing about it, so the refusal comes from the
// conditioning and not from the count.
INSTANTIATE_TEST_SUITE_P(
    Rules, Cvd_refusal,
    ::testing::Values(
        Refusal{
            "TwoPoints", {{0, 100}, {100, 138.5}}, "Для подбора нужно не менее 3 точек (задано 2)"},
        Refusal{"NoPoints", {}, "Для подбора нужно не менее 3 точек (задано 0)"},
        Refusal{"ThreeWithOneBelowZero",
                {{-50, 80.3}, {0, 100}, {100, 138.5}},
                "С точками ниже 0 °C подбирается и C: нужно не менее 4 точек (задано 3)"},
        Refusal{"NoneAboveZero",
                {{-150, 39.7}, {-100, 60.3}, {-50, 80.3}, {0, 100}},
                "С точками ниже 0 °C подбирается и C: нужна хотя бы одна точка выше 0 °C"},
        Refusal{"NarrowSpan",
                {{20, 107.79}, {25, 109.73}, {29.5, 111.48}},
                "Точки должны охватывать не менее 10 °C (сейчас 9.500 °C)"},
        Refusal{"TwoTemperatures",
                {{0, 100}, {0, 100.001}, {100, 138.5}, {100, 138.501}},
                "Точки почти вырождены (число обусловленности "},
        Refusal{"BelowZeroOnlyJust",
                {{-1e-4, 99.99996}, {0, 100}, {100, 138.5055}, {200, 175.856}},
                "Точки почти вырождены (число обусловленности "},
        Refusal{"BelowAbsoluteZero",
                {{0, 100}, {100, 138.5}, {-300, 1}},
                "Точка 3: температура должна быть не ниже -273.15 °C"},
        Refusal{"NotANumber",
                {{0, 100}, {std::nan(""), 120}, {100, 138.5}},
                "Точка 2: температура должна быть не ниже -273.15 °C"},
        Refusal{"ZeroResistance",
                {{0, 100}, {50, 0}, {100, 138.5}},
                "Точка 2: сопротивление должно быть больше 0"},
        Refusal{"FallingResistance",
                {{0, 138.5}, {100, 100}, {200, 60}},
                "Подобранные коэффициенты не дают температуры для точки 1: проверьте значения"}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

}  // namespace
