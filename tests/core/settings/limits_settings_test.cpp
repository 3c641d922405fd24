// [Limits] of ksvmon.ini.

#include "core/settings/limits_settings.h"

#include <gtest/gtest.h>

#include "core/settings/ini_file.h"

namespace {

TEST(Limits_settings, ReadsWellFormedEntriesAndWritesThemBackKeepingOtherLines) {
  Ini_file ini;
  ini.parse(
      "[Limits]\r\n"
      "(00001a 1)=10;20\r\n"
      "(00001a 2)=;25.5\r\n"
      "(00002b 0)=1;2\r\n"    // an unlinked graph has no values
      "(00003c 1)=20;10\r\n"  // low above high
      "(00004d 1)=;\r\n"      // no side
      "; a comment\r\n"
      "[Other]\r\n"
      "k=1\r\n");
  Graph_limits g;
  Stability_watch st;
  read_limits(ini, g, st);
  const auto all = g.all();
  // Five entries go in and two come out: the one with index 0, the reversed pair and the one
  // without a side are skipped.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].first, (Series_id{0x1A, 1}));
  // The old form keeps its meaning: the alarm level, with the default hold and hysteresis.
  Limit_config expected;
  expected.alarm = {10.0, 20.0};
  EXPECT_EQ(all[0].second, expected);
  EXPECT_EQ(all[1].second.alarm, (Limit_pair{std::nullopt, 25.5}));
  EXPECT_TRUE(all[1].second.warning.none());

  // Setting an empty pair removes the series, so its line must be gone after the write.
  g.set(Series_id{0x1A, 1}, Limit_pair{}, 0);
  g.set(Series_id{0xFFFFFFFF, 2}, Limit_pair{-5.0, std::nullopt}, 0);
  write_limits(ini, g, st);
  // Entries are not edited in place: the old lines, the three skipped ones included, are dropped
  // and the current limits are written after what is left of the section. The comment therefore
  // moves to the top.
  EXPECT_EQ(ini.text(),
            "[Limits]\r\n"
            "; a comment\r\n"
            "(00001a 2)=;25.5\r\n"
            "(ffffffff 2)=-5;\r\n"
            "[Other]\r\n"
            "k=1\r\n");
}

TEST(Limits_settings, NoLimitsAddNoSection) {
  Ini_file ini;
  ini.parse("[App]\r\nLog=1\r\n");
  // With nothing to write, not even an empty [Limits] header may be added.
  write_limits(ini, Graph_limits{}, Stability_watch{});
  EXPECT_EQ(ini.text(), "[App]\r\nLog=1\r\n");
}

TEST(Limits_settings, KeysBesideThePlainEntryRoundTripAndBadOnesAreSkipped) {
  Ini_file ini;
  ini.parse(
      "[Limits]\r\n"
      "(00001a 2)=;30\r\n"
      "(00001a 2) warning=;28.5\r\n"
      "(00001a 2) hold=2.5\r\n"
      "(00001a 2) hysteresis=0.25\r\n"
      "(00001a 2) stability=5;0.001;\r\n"
      "(00002b 1) warning=1;2\r\n"      // a warning level alone
      "(00003c 1) hold=-1\r\n"          // negative: not read, no entry
      "(00003c 2) stability=0;1;1\r\n"  // a window below a minute
      "(00003c 2) colour=red\r\n");     // not ours: kept
  Graph_limits g;
  Stability_watch st;
  read_limits(ini, g, st);
  Limit_config c;
  c.alarm = {std::nullopt, 30.0};
  c.warning = {std::nullopt, 28.5};
  c.hold_s = 2.5;
  c.hysteresis = 0.25;
  EXPECT_EQ(g.config(Series_id{0x1A, 2}), c);
  // A warning level is enough to make an entry, even with no alarm level beside it.
  EXPECT_EQ(g.config(Series_id{0x2B, 1}).warning, (Limit_pair{1.0, 2.0}));
  // The two are 1a/2 and 2b/1; the rejected hold of 3c/1 must not create an entry holding only
  // defaults.
  EXPECT_EQ(g.all().size(), 2u);
  // The empty third part reads as no value, not as zero.
  EXPECT_EQ(st.config(Series_id{0x1A, 2}), (Stability_config{5, 0.001, std::nullopt}));
  // The zero window rejects the whole line, so its other two parts are not taken over either.
  EXPECT_EQ(st.config(Series_id{0x3C, 2}), Stability_config{});

  write_limits(ini, g, st);
  // The unknown colour key stays, while the rejected hold and stability lines go. A series with
  // only a warning still gets its plain line, as "=;", and a hold or hysteresis left at its
  // default is not written. Stability lines follow those of the limits.
  EXPECT_EQ(ini.text(),
            "[Limits]\r\n"
            "(00003c 2) colour=red\r\n"
            "(00001a 2)=;30\r\n"
            "(00001a 2) warning=;28.5\r\n"
            "(00001a 2) hold=2.5\r\n"
            "(00001a 2) hysteresis=0.25\r\n"
            "(00002b 1)=;\r\n"
            "(00002b 1) warning=1;2\r\n"
            "(00001a 2) stability=5;0.001;\r\n");
}

}  // namespace
