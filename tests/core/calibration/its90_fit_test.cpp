/*
 * Checks the ITS-90 reference function, its inverse, and the fit of a thermometer's deviation from
 * it within a subrange. The fits are mostly round trips: thermometer_w works out the ratio W that
 * a made-up thermometer with known coefficients would show, and fit_its90 must return those
 * coefficients from such points. The reference function is checked first against the listed fixed
 * points, since the made-up ratios rest on it. The last tests cover spare points, refusals and the
 * lookup of subranges.
 */
#include "core/calibration/its90_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/text/text.h"

namespace {

// Defining fixed points, T90 in C, with Wr as the ITS-90 text lists it.
struct Fixed_point {
  const char* name;
  double t, wr;
};
constexpr Fixed_point fixed_points[] = {
    {"e-H2", -259.3467, 0.00119007}, {"Ne", -248.5939, 0.00844974}, {"O2", -218.7916, 0.09171804},
    {"Ar", -189.3442, 0.21585975},   {"Hg", -38.8344, 0.84414211},  {"H2O", 0.01, 1.00000000},
    {"Ga", 29.7646, 1.11813889},     {"In", 156.5985, 1.60980185},  {"Sn", 231.928, 1.89279768},
    {"Zn", 419.527, 2.56891730},     {"Al", 660.323, 3.37600860},   {"Ag", 961.78, 4.28642053}};

TEST(Its90_reference, GivesTheRatiosOfTheFixedPoints) {
  for (const Fixed_point& p : fixed_points) {
    const std::optional<double> wr = Ksv::its90_wr(p.t);
    ASSERT_TRUE(wr) << p.name;
    // The list has eight decimals, so up to 5e-9 of the difference is its own rounding.
    EXPECT_NEAR(*wr, p.wr, 2e-8) << p.name;
  }
  // Just outside the two ends of the list, -259.3467 and 961.78 C, there is no value.
  EXPECT_FALSE(Ksv::its90_wr(-260));
  EXPECT_FALSE(Ksv::its90_wr(962));
}

TEST(Its90_reference, InverseIsExactToTheFunction) {
  for (double t = -259.3; t <= 961.7; t += 7.3) {
    // The inner result is dereferenced unchecked, so the loop has to stay inside the function's
    // range; -259.3 and 961.7 both do.
    const std::optional<double> back = Ksv::its90_t90(*Ksv::its90_wr(t));
    ASSERT_TRUE(back) << t;
    EXPECT_NEAR(*back, t, 1e-9) << t;
  }
  // The function runs from about 0.00119 to 4.286, so neither 0 nor 5 is a ratio it can give.
  EXPECT_FALSE(Ksv::its90_t90(0));
  EXPECT_FALSE(Ksv::its90_t90(5));
}

// W of a thermometer whose deviation from Wr has these coefficients: W = Wr(t) + dev(W).
double thermometer_w(const Ksv::Its90_subrange& s, const std::vector<double>& k, double t,
                     double w_al = 0) {
  // W stands on both sides of the equation, so it is found by repetition, starting from Wr. This
  // settles because the coefficients are small: a change in W moves the deviation by far less. At
  // the tin point, -1.2e-4 and 2e-5 give a deviation of about -9e-5 on a W of 1.89.
  double w = *Ksv::its90_wr(t);
  for (int i = 0; i < 100; ++i) w = *Ksv::its90_wr(t) + Ksv::its90_deviation(s, k, w, w_al);
  return w;
}

// The coefficients stand in the order of the subrange's terms, one for each; the test asserts that
// the counts agree.
struct Subrange_case {
  const char* key;
  std::vector<double> t;  // calibration points, C
  std::vector<double> k;  // the thermometer's coefficients
};

class Its90_subranges : public ::testing::TestWithParam<Subrange_case> {};

TEST_P(Its90_subranges, FixedPointRatiosGiveTheCoefficientsBack) {
  const Subrange_case& c = GetParam();
  const Ksv::Its90_subrange* s = Ksv::find_its90_subrange(c.key);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->terms.size(), c.k.size());
  std::vector<Ksv::Its90_point> points;
  for (double t : c.t) points.push_back({t, thermometer_w(*s, c.k, t)});
  // W is 1 here by definition, so this point tells nothing about the coefficients. It goes last so
  // that the loop over the residuals can stop before it and leave it to a wider limit.
  points.push_back({0.01, 1});
  const Ksv::Its90_fit f = Ksv::fit_its90(*s, points);
  ASSERT_TRUE(f.ok()) << Ksv::u16_to_utf8(f.error);
  ASSERT_EQ(f.k.size(), c.k.size());
  for (std::size_t j = 0; j < c.k.size(); ++j)
    EXPECT_NEAR(f.k[j], c.k[j], std::abs(c.k[j]) * 1e-6) << s->coefficients[j];
  ASSERT_EQ(f.residual_mk.size(), points.size());
  for (std::size_t i = 0; i + 1 < points.size(); ++i) EXPECT_LT(std::abs(f.residual_mk[i]), 1e-5);
  // The two branches of the reference function give 1 at 273.16 K to their rounding of 1e-8.
  EXPECT_LT(std::abs(f.residual_mk.back()), 5e-3);
  // Only as many informative points as coefficients: no scatter to estimate.
  EXPECT_FALSE(f.u);
}

// Each row has as many points as coefficients, so the fit is exactly determined. Where the list
// above has too few fixed points in a range, other temperatures fill up: -100 C is the fifth point
// of the second row.
INSTANTIATE_TEST_SUITE_P(
    Table, Its90_subranges,
    ::testing::Values(
        Subrange_case{"3.3.1",
                      {-259.3467, -256.115, -252.88, -248.5939, -218.7916, -189.3442, -38.8344},
                      {-1.5e-4, 2e-5, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11}},
        Subrange_case{"-248.5939..0.01",
                      {-248.5939, -218.7916, -189.3442, -38.8344, -100},
                      {-1.5e-4, 2e-5, 1e-5, -2e-6, 3e-7}},
        Subrange_case{"3.3.1.2", {-218.7916, -189.3442, -38.8344}, {-1.5e-4, 2e-5, 1e-6}},
        Subrange_case{"3.3.1.3", {-189.3442, -38.8344}, {-1.5e-4, 2e-5}},
        Subrange_case{"0..660.323", {231.928, 419.527, 660.323}, {-1.2e-4, 2e-5, -3e-6}},
        Subrange_case{"3.3.2.2", {231.928, 419.527}, {-1.2e-4, 2e-5}},
        Subrange_case{"3.3.2.3", {156.5985, 231.928}, {-1.2e-4, 2e-5}},
        Subrange_case{"3.3.2.4", {156.5985}, {-1.2e-4}},
        Subrange_case{"0..29.7646", {29.7646}, {-1.2e-4}},
        Subrange_case{"3.3.2.6", {-38.8344, 29.7646}, {-1.2e-4, 2e-5}}));

// Above the aluminium point the term d (W - W_Al)^2 joins in, W_Al the thermometer's own.
TEST(Its90_fit, SilverPointFitsTheTermAboveAluminium) {
  const Ksv::Its90_subrange& s = *Ksv::find_its90_subrange("3.3.2");
  const std::vector<double> k = {-1.2e-4, 2e-5, -3e-6, 4e-5};
  // With 1e9 for W_Al every W lies below it and the d term stays out. The default 0 would bring
  // the term in and spoil the ratio. This value has to come first, as the points above aluminium
  // are made with it.
  const double w_al = thermometer_w(s, k, 660.323, 1e9);  // the d term is 0 at the point itself
  // Water goes first here, so aluminium has index 3 and silver index 4 below.
  std::vector<Ksv::Its90_point> points = {{0.01, 1}};
  for (double t : {231.928, 419.527, 660.323, 961.78})
    points.push_back({t, thermometer_w(s, k, t, w_al)});
  const Ksv::Its90_fit f = Ksv::fit_its90(s, points);
  ASSERT_TRUE(f.ok()) << Ksv::u16_to_utf8(f.error);
  // Compared exactly, because the fit has to take W_Al over from the point at 660.323 C and not
  // estimate it.
  ASSERT_EQ(f.w_al, w_al);
  for (std::size_t j = 0; j < k.size(); ++j) EXPECT_NEAR(f.k[j], k[j], std::abs(k[j]) * 1e-6) << j;
  for (std::size_t i = 1; i < points.size(); ++i) EXPECT_LT(std::abs(f.residual_mk[i]), 1e-5);
  // Without d the silver point would be this far off: the term is not idle.
  EXPECT_GT(std::abs(*Ksv::its90_t90(points[4].w - Ksv::its90_deviation(s, {k[0], k[1], k[2], 0},
                                                                        points[4].w, w_al)) -
                     961.78),
            1e-3);

  // Silver, tin and zinc remain, one fewer than the four coefficients, so the rule on the count
  // answers first.
  points.erase(points.begin() + 3);  // no aluminium point
  EXPECT_EQ(Ksv::u16_to_utf8(Ksv::fit_its90(s, points).error),
            "Для поддиапазона 0..961.78 °C нужно не менее 4 точек, кроме тройной точки воды "
            "(задано 3)");
  // A fourth point above 660.323 C satisfies the count, and now the missing aluminium point is
  // what gets reported.
  points.push_back({700, 3.5});
  EXPECT_EQ(Ksv::u16_to_utf8(Ksv::fit_its90(s, points).error),
            "Для поддиапазона 0..961.78 °C нужна точка затвердевания алюминия, 660.323 °C");
}

TEST(Its90_fit, SparePointsGiveUncertaintiesAndResiduals) {
  const Ksv::Its90_subrange& s = *Ksv::find_its90_subrange("0..660.323");
  const std::vector<double> k = {-1.2e-4, 2e-5, -3e-6};
  std::vector<Ksv::Its90_point> points;
  for (double t : {29.7646, 156.5985, 231.928, 419.527, 660.323})
    points.push_back({t, thermometer_w(s, k, t)});
  // This is the point at 156.5985 C, where W rises by about 0.0038 per kelvin. Five points for
  // three coefficients cannot absorb the shift, so part of it stays in the residuals and the
  // uncertainties.
  points[1].w += 4e-7;  // about 0.1 mK
  const Ksv::Its90_fit f = Ksv::fit_its90(s, points);
  ASSERT_TRUE(f.ok()) << Ksv::u16_to_utf8(f.error);
  ASSERT_TRUE(f.u);
  for (double u : *f.u) EXPECT_GT(u, 0);
  EXPECT_GT(f.max_mk, 0.01);
  EXPECT_LT(f.max_mk, 0.2);
}

struct Its90_refusal {
  const char* name;
  const char* key;
  std::vector<Ksv::Its90_point> points;
  const char* message;
};

class Its90_refusals : public ::testing::TestWithParam<Its90_refusal> {};

TEST_P(Its90_refusals, AreToldWhy) {
  const Its90_refusal& r = GetParam();
  // The lookup is dereferenced unchecked, so every key in the table below must exist.
  const Ksv::Its90_fit f = Ksv::fit_its90(*Ksv::find_its90_subrange(r.key), r.points);
  // Only the start is compared, which lets a case leave out a computed ending.
  EXPECT_EQ(Ksv::u16_to_utf8(f.error).substr(0, std::string(r.message).size()), r.message);
  EXPECT_TRUE(f.k.empty());
}

// TooFew lists three points but is told two, as the triple point of water does not count.
// SameRatioTwice has the two points its subrange needs, but they give one and the same equation.
INSTANTIATE_TEST_SUITE_P(
    Rules, Its90_refusals,
    ::testing::Values(
        Its90_refusal{"TooFew",
                      "0..660.323",
                      {{0.01, 1}, {231.928, 1.8927}, {419.527, 2.5689}},
                      "Для поддиапазона 0..660.323 °C нужно не менее 3 точек, кроме тройной "
                      "точки воды (задано 2)"},
        Its90_refusal{"OutOfRange",
                      "0..419.527",
                      {{231.928, 1.8927}, {660.323, 3.376}},
                      "Точка 2: t вне поддиапазона 0..419.527 °C"},
        Its90_refusal{"ZeroRatio", "3.3.2.4", {{156.5985, 0}}, "Точка 1: W должно быть больше 0"},
        Its90_refusal{"SameRatioTwice",
                      "0..419.527",
                      {{231.928, 1.8927}, {231.928, 1.8927}},
                      "Точки почти вырождены"}),
    [](const ::testing::TestParamInfo<Its90_refusal>& i) { return std::string(i.param.name); });

TEST(Its90_subranges, FoundByNameOrSection) {
  // Equal pointers mean that both names lead to the same entry, not to two alike.
  EXPECT_EQ(Ksv::find_its90_subrange("3.3.2.1"), Ksv::find_its90_subrange("0..660.323"));
  EXPECT_EQ(Ksv::find_its90_subrange("0..660"), nullptr);
}

}  // namespace
