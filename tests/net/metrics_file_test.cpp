/*
 * Drives the periodic metrics file with a manual clock, so ten-second steps take no real time. The
 * target folder is missing at first, which shows a failure, its single log entry and the recovery
 * in one run.
 */
#include "net/metrics_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/fake_remote_source.h"
#include "support/manual_timer_service.h"
#include "support/temp_dir.h"

namespace {

std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Metrics_file, WrittenAtOnceAndEveryTenSecondsAFailureLoggedOnce) {
  Temp_dir dir;
  Fake_remote_source source = Fake_remote_source::with(2);
  Manual_timer_service clock;
  std::vector<std::u16string> log;
  const std::filesystem::path path = dir.path() / "later" / "ksvmon.prom";
  // The first write is tried in the constructor, so the failure is logged before the clock moves.
  // The callback refers to the log, which is declared earlier and so outlives the file object.
  Metrics_file file(source, clock, path, [&log](const std::u16string& s) { log.push_back(s); });
  // The folder is not there yet: told once, however often it fails.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with(u"metrics file not written: "));
  clock.advance(30000);
  EXPECT_EQ(log.size(), 1u);

  std::filesystem::create_directory(dir.path() / "later");
  clock.advance(10000);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[1].starts_with(u"metrics file written again: "));
  const std::string first = read(path);
  EXPECT_NE(first.find("ksvmon_temperature_celsius{address=\"00000002\""), std::string::npos);
  EXPECT_EQ(first.find("# EOF"), std::string::npos);  // the text format, for the collector

  source.list[1].t = 99.5;
  // One millisecond short of the period: the changed temperature must not be there yet.
  clock.advance(9999);
  EXPECT_EQ(read(path), first);
  clock.advance(1);
  EXPECT_NE(read(path).find("} 99.5\n"), std::string::npos);
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "later")) ++files, (void)e;
  EXPECT_EQ(files, 1);
}

}  // namespace
