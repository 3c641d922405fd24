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
  read_limits(ini, g);
  const auto all = g.all();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].first, (Series_id{0x1A, 1}));
  EXPECT_EQ(all[0].second, (Limit_pair{10.0, 20.0}));
  EXPECT_EQ(all[1].second, (Limit_pair{std::nullopt, 25.5}));

  g.set(Series_id{0x1A, 1}, Limit_pair{});
  g.set(Series_id{0xFFFFFFFF, 2}, Limit_pair{-5.0, std::nullopt});
  write_limits(ini, g);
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
  write_limits(ini, Graph_limits{});
  EXPECT_EQ(ini.text(), "[App]\r\nLog=1\r\n");
}

}  // namespace
