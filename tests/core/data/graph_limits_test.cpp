// Graph limits: their text in [Limits], and the alarm they raise once per crossing.

#include "core/data/graph_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct Limits_text_case {
  const char* text;
  bool ok;
  std::optional<double> low, high;
};
class Limits_text : public ::testing::TestWithParam<Limits_text_case> {};

TEST_P(Limits_text, ParsesWhatTheFileMayHold) {
  const Limits_text_case c = GetParam();
  Limit_pair l{1.0, 2.0};
  EXPECT_EQ(Ksv::parse_limits(c.text, l), c.ok) << c.text;
  if (c.ok) {
    EXPECT_EQ(l.low, c.low);
    EXPECT_EQ(l.high, c.high);
  } else {
    EXPECT_EQ(l, (Limit_pair{1.0, 2.0}));  // untouched
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Limits_text,
    ::testing::Values(Limits_text_case{"10;20", true, 10.0, 20.0},
                      Limits_text_case{" -1.5 ; 3e2 ", true, -1.5, 300.0},
                      Limits_text_case{";20", true, std::nullopt, 20.0},
                      Limits_text_case{"10;", true, 10.0, std::nullopt},
                      Limits_text_case{";", true, std::nullopt, std::nullopt},
                      Limits_text_case{"5;5", true, 5.0, 5.0},
                      Limits_text_case{"20;10", false, {}, {}},  // low above high
                      Limits_text_case{"10", false, {}, {}},
                      Limits_text_case{"1;2;3", false, {}, {}},
                      Limits_text_case{"1,5;2", false, {}, {}},  // "," is no decimal point
                      Limits_text_case{"nan;2", false, {}, {}},
                      Limits_text_case{"inf;", false, {}, {}},
                      Limits_text_case{"1e10;", false, {}, {}},  // outside the range
                      Limits_text_case{"1x;2", false, {}, {}}));

TEST(Limits_text, FormatReadsBackAndKeysFollowTheGraphFile) {
  for (const Limit_pair& l : {Limit_pair{25.3, 100.0}, Limit_pair{std::nullopt, -1.5e-7},
                              Limit_pair{0.1, std::nullopt}}) {
    Limit_pair back;
    ASSERT_TRUE(Ksv::parse_limits(Ksv::format_limits(l), back)) << Ksv::format_limits(l);
    EXPECT_EQ(back, l);
  }
  EXPECT_EQ(Ksv::format_limits(Limit_pair{25.3, std::nullopt}), "25.3;");
  EXPECT_EQ(Ksv::limits_key(Series_id{0x1A, 2}), "(00001a 2)");
  EXPECT_EQ(Ksv::limits_key(Series_id{0xDEADBEEF, 1}), "(deadbeef 1)");
  Series_id id;
  ASSERT_TRUE(Ksv::parse_limits_key("(00001a 2)", id));
  EXPECT_EQ(id, (Series_id{0x1A, 2}));
  for (const char* bad : {"(1a)", "1a 2", "(1a 2", "(zz 1)", "(1a x)", "( 1)", "(1a )"})
    EXPECT_FALSE(Ksv::parse_limits_key(bad, id)) << bad;
}

TEST(Graph_limits, AlarmRaisedOncePerCrossingAndClearedOnReturn) {
  Graph_limits g;
  const Series_id id{0x1A, 1};
  g.set(id, Limit_pair{10.0, 20.0});
  using C = Graph_limits::Change;
  EXPECT_EQ(g.check(id, 15).kind, C::none);
  const C up = g.check(id, 25);
  EXPECT_EQ(up.kind, C::raised);
  EXPECT_EQ(up.side, Graph_limits::Side::above);
  EXPECT_EQ(up.limit, 20.0);
  EXPECT_TRUE(g.alarmed(id));
  EXPECT_EQ(g.check(id, 26).kind, C::none);     // still out: told once
  EXPECT_EQ(g.check(id, 20).kind, C::cleared);  // on the limit is inside
  EXPECT_FALSE(g.alarmed(id));
  // Straight from above to below is a new crossing.
  g.check(id, 30);
  const C down = g.check(id, 5);
  EXPECT_EQ(down.kind, C::raised);
  EXPECT_EQ(down.side, Graph_limits::Side::below);
  EXPECT_EQ(down.limit, 10.0);
  EXPECT_EQ(g.check(id, std::nan("")).kind, C::none);
  EXPECT_TRUE(g.alarmed(id));
  // Other graphs have no limits and never alarm.
  EXPECT_EQ(g.check(Series_id{0x1A, 2}, 1e6).kind, C::none);
}

// A value exactly at a limit is inside: no alarm, neither coming from inside nor as the first.
TEST(Graph_limits, AValueExactlyAtALimitRaisesNoAlarm) {
  using C = Graph_limits::Change;
  Graph_limits g;
  const Series_id id{0x1A, 1}, high_only{0x1A, 2};
  g.set(id, Limit_pair{10.0, 20.0});
  g.set(high_only, Limit_pair{std::nullopt, 20.0});
  for (const double at : {20.0, 10.0, 20.0}) EXPECT_EQ(g.check(id, at).kind, C::none) << at;
  EXPECT_EQ(g.check(high_only, 20.0).kind, C::none);
  EXPECT_FALSE(g.alarmed(id));
  EXPECT_FALSE(g.alarmed(high_only));
  EXPECT_EQ(g.set(id, Limit_pair{20.0, 30.0}).kind, C::none);  // the last value on the new limit
}

TEST(Graph_limits, NewLimitsJudgeTheLastValueAndNoneRemovesTheEntry) {
  Graph_limits g;
  const Series_id id{0x2B, 2};
  g.set(id, Limit_pair{std::nullopt, 100.0});
  g.check(id, 50);
  EXPECT_EQ(g.set(id, Limit_pair{std::nullopt, 40.0}).kind, Graph_limits::Change::raised);
  EXPECT_TRUE(g.alarmed(id));
  EXPECT_EQ(g.set(id, Limit_pair{}).kind, Graph_limits::Change::cleared);
  EXPECT_TRUE(g.empty());
  EXPECT_EQ(g.get(id), Limit_pair{});

  g.set(id, Limit_pair{0.0, 1.0});
  g.check(id, 2);
  g.reset_alarms();
  EXPECT_FALSE(g.alarmed(id));
  EXPECT_EQ(g.get(id), (Limit_pair{0.0, 1.0}));
  EXPECT_EQ(g.check(id, 2).kind, Graph_limits::Change::raised);  // judged afresh
}

}  // namespace
