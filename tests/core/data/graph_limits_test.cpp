// Graph limits: their text in [Limits], and the alarm they raise once per crossing.

#include "core/data/graph_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

using C = Graph_limits::Change;
using Level = Graph_limits::Level;

// The kinds of the changes of one check, as "raised alarm", "cleared warning".
std::vector<std::string> kinds(const Graph_limits::Changes& cs) {
  std::vector<std::string> out;
  for (const C& c : cs)
    out.push_back(std::string(c.kind == C::raised ? "raised " : "cleared ") +
                  (c.level == Level::alarm ? "alarm" : "warning"));
  return out;
}
using Kinds = std::vector<std::string>;

TEST(Graph_limits, AlarmRaisedOncePerCrossingAndClearedOnReturnWithoutHold) {
  Graph_limits g;
  const Series_id id{0x1A, 1};
  Limit_config c;
  c.alarm = {10.0, 20.0};
  c.hold_s = 0;
  g.set_config(id, c, 0);
  EXPECT_TRUE(g.check(id, 15, 0).empty());
  const auto up = g.check(id, 25, 1);
  ASSERT_EQ(kinds(up), Kinds{"raised alarm"});
  EXPECT_EQ(up[0].side, Graph_limits::Side::above);
  EXPECT_EQ(up[0].limit, 20.0);
  EXPECT_TRUE(g.alarmed(id));
  EXPECT_TRUE(g.check(id, 26, 2).empty());                       // still out: told once
  EXPECT_EQ(kinds(g.check(id, 20, 3)), Kinds{"cleared alarm"});  // on the limit is inside
  EXPECT_FALSE(g.alarmed(id));
  // Straight from above to below is a clear and a new crossing.
  g.check(id, 30, 4);
  const auto down = g.check(id, 5, 5);
  ASSERT_EQ(kinds(down), (Kinds{"cleared alarm", "raised alarm"}));
  EXPECT_EQ(down[1].side, Graph_limits::Side::below);
  EXPECT_EQ(down[1].limit, 10.0);
  EXPECT_TRUE(g.check(id, std::nan(""), 6).empty());
  EXPECT_TRUE(g.alarmed(id));
  // Other graphs have no limits and never alarm.
  EXPECT_TRUE(g.check(Series_id{0x1A, 2}, 1e6, 7).empty());
}

TEST(Graph_limits, HoldTimeNeedsAValueBeyondTheLevelThatLong) {
  Graph_limits g;
  const Series_id id{0x1A, 2};
  g.set(id, Limit_pair{std::nullopt, 20.0}, 0);  // the default hold: 10 s
  ASSERT_EQ(g.config(id).hold_s, 10.0);
  // One noisy point, then back inside: nothing, however long after.
  EXPECT_TRUE(g.check(id, 25, 1000).empty());
  EXPECT_TRUE(g.check(id, 15, 2000).empty());
  EXPECT_TRUE(g.check(id, 25, 20000).empty());  // a new run starts its own hold
  EXPECT_TRUE(g.check(id, 25, 29999).empty());
  EXPECT_EQ(kinds(g.check(id, 25, 30000)), Kinds{"raised alarm"});
  EXPECT_TRUE(g.check(id, 26, 60000).empty());  // raised once
  EXPECT_TRUE(g.alarmed(id));
}

TEST(Graph_limits, ClearingNeedsTheHysteresis) {
  Graph_limits g;
  const Series_id id{0x2B, 1};
  Limit_config c;
  c.alarm = {10.0, 20.0};
  c.hold_s = 0;
  c.hysteresis = 0.5;
  g.set_config(id, c, 0);
  g.check(id, 21, 0);
  EXPECT_TRUE(g.check(id, 19.8, 1).empty());  // inside, not by 0.5
  EXPECT_TRUE(g.alarmed(id));
  EXPECT_EQ(kinds(g.check(id, 19.5, 2)), Kinds{"cleared alarm"});
  g.check(id, 9, 3);
  EXPECT_TRUE(g.check(id, 10.4, 4).empty());
  EXPECT_EQ(kinds(g.check(id, 10.5, 5)), Kinds{"cleared alarm"});
}

TEST(Graph_limits, WarningAndAlarmLevels) {
  Graph_limits g;
  const Series_id id{0x3C, 2};
  Limit_config c;
  c.warning = {std::nullopt, 18.0};
  c.alarm = {std::nullopt, 20.0};
  c.hold_s = 0;
  g.set_config(id, c, 0);
  EXPECT_EQ(kinds(g.check(id, 19, 0)), Kinds{"raised warning"});
  EXPECT_EQ(g.shown(id), Level::warning);
  EXPECT_EQ(kinds(g.check(id, 21, 1)), Kinds{"raised alarm"});
  EXPECT_EQ(g.shown(id), Level::alarm);
  EXPECT_EQ(kinds(g.check(id, 19, 2)), Kinds{"cleared alarm"});
  EXPECT_EQ(kinds(g.check(id, 17, 3)), Kinds{"cleared warning"});
  // A jump past both tells the alarm alone; both are raised.
  EXPECT_EQ(kinds(g.check(id, 25, 4)), Kinds{"raised alarm"});
  EXPECT_TRUE(g.raised(id, Level::warning));
  EXPECT_EQ(kinds(g.check(id, 0, 5)), (Kinds{"cleared alarm", "cleared warning"}));
}

TEST(Graph_limits, AcknowledgedAlarmStaysRaisedAndComesBackAfterAClear) {
  Graph_limits g;
  const Series_id id{0x1A, 1};
  g.set(id, Limit_pair{std::nullopt, 20.0}, 0);
  g.check(id, 25, 0);
  g.check(id, 25, 10000);
  ASSERT_EQ(g.shown(id), Level::alarm);
  EXPECT_TRUE(g.acknowledge(id));
  EXPECT_FALSE(g.acknowledge(id));  // nothing left to acknowledge
  EXPECT_EQ(g.shown(id), std::nullopt);
  EXPECT_TRUE(g.alarmed(id));
  EXPECT_TRUE(g.check(id, 30, 20000).empty());
  g.check(id, 15, 21000);
  g.check(id, 25, 22000);
  EXPECT_EQ(kinds(g.check(id, 25, 32000)), Kinds{"raised alarm"});
  EXPECT_EQ(g.shown(id), Level::alarm);
}

// A value exactly at a limit is inside: no alarm, neither coming from inside nor as the first
// (without a hold, where a value beyond would raise at once).
TEST(Graph_limits, AValueExactlyAtALimitRaisesNoAlarm) {
  Graph_limits g;
  const Series_id id{0x1A, 1}, high_only{0x1A, 2};
  Limit_config c;
  c.hold_s = 0;
  c.alarm = {10.0, 20.0};
  g.set_config(id, c, 0);
  c.alarm = {std::nullopt, 20.0};
  g.set_config(high_only, c, 0);
  for (const double at : {20.0, 10.0, 20.0}) EXPECT_TRUE(g.check(id, at, 0).empty()) << at;
  EXPECT_TRUE(g.check(high_only, 20.0, 0).empty());
  EXPECT_FALSE(g.alarmed(id));
  EXPECT_FALSE(g.alarmed(high_only));
  EXPECT_TRUE(g.set(id, Limit_pair{20.0, 30.0}, 0).empty());  // the last value on the new limit
}

TEST(Graph_limits, NewLimitsJudgeTheLastValueAndNoneRemovesTheEntry) {
  Graph_limits g;
  const Series_id id{0x2B, 2};
  g.set(id, Limit_pair{std::nullopt, 100.0}, 0);
  g.check(id, 50, 0);
  // The last value beyond the new level starts its hold; the next value after it raises.
  EXPECT_TRUE(g.set(id, Limit_pair{std::nullopt, 40.0}, 1000).empty());
  EXPECT_EQ(kinds(g.check(id, 50, 11000)), Kinds{"raised alarm"});
  // A level no longer crossed clears at once; none removes the entry.
  EXPECT_EQ(kinds(g.set(id, Limit_pair{std::nullopt, 60.0}, 12000)), Kinds{"cleared alarm"});
  g.check(id, 70, 12000);
  g.check(id, 70, 22000);
  EXPECT_EQ(kinds(g.set(id, Limit_pair{}, 23000)), Kinds{"cleared alarm"});
  EXPECT_TRUE(g.empty());
  EXPECT_EQ(g.get(id), Limit_pair{});

  g.set(id, Limit_pair{0.0, 1.0}, 0);
  g.check(id, 2, 0);
  g.check(id, 2, 10000);
  g.reset_alarms();
  EXPECT_FALSE(g.alarmed(id));
  EXPECT_EQ(g.get(id), (Limit_pair{0.0, 1.0}));
  EXPECT_TRUE(g.check(id, 2, 20000).empty());  // judged afresh: the hold starts again
}

}  // namespace
