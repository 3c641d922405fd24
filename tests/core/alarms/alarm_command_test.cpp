// The alarm command: the environment it gets, no shell, the limits on number and time, what is
// logged. Runs the real posix_spawn on a probe program; time-outs on the manual clock.

#include "core/alarms/alarm_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "core/log/log.h"
#include "support/manual_timer_service.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class Lines : public Log_view {
 public:
  // Characters beyond ASCII become '?'. A line with no tab is kept whole, because npos + 1 wraps
  // to 0.
  void append_line(const std::u16string& line) override {
    std::string s;
    for (char16_t c : line) s += static_cast<char>(c < 0x80 ? c : '?');
    // Without the time stamp.
    lines.push_back(s.substr(s.find('\t') + 1));
  }
  std::vector<std::string> lines;
};

class Alarm_command_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ALARM_PROBE_OUT", (dir.path() / "env").c_str(), 1);
    ::unsetenv("ALARM_PROBE_MODE");
    ::setenv("KSV_EVENT", "inherited", 1);  // the caller's own must not reach the child
    cmd.set_command(KSV_ALARM_PROBE);
  }
  void TearDown() override { ::unsetenv("KSV_EVENT"); }

  // Waits (in real time, for the real child) until every child has ended and been logged.
  void wait_children() {
    // Up to 2000 rounds of 5 ms, about 10 s of real time. The manual clock stands still meanwhile,
    // so the children are collected by calling poll directly and the 30 s limit cannot expire
    // here.
    for (int i = 0; i < 2000 && (cmd.running() > 0 || cmd.waiting() > 0); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      cmd.poll();
    }
    // A failed ASSERT in a helper leaves only the helper; the test that called it goes on.
    ASSERT_EQ(cmd.running(), 0u);
  }
  // The variables each probe recorded, one map per run.
  std::vector<std::map<std::string, std::string>> recorded() {
    std::vector<std::map<std::string, std::string>> out;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      if (e.path().extension() == ".tmp") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::map<std::string, std::string> vars;
      // The probe's files hold NAME=value records ended by NUL, so a value may contain line
      // breaks, as the shell-text description does. Splitting at the first '=' keeps later ones in
      // the value.
      std::string v;
      while (std::getline(in, v, '\0')) vars[v.substr(0, v.find('='))] = v.substr(v.find('=') + 1);
      out.push_back(vars);
    }
    return out;
  }

  Temp_dir dir;
  // Kept apart from dir, since recorded() reads the files it finds there and would take a log for
  // a probe's record.
  Temp_dir log_dir;
  Lines view;
  Log log{&view, log_dir.path()};
  Manual_timer_service clock;
  Posix_spawner spawner;
  // Declared last, so it is destroyed first, while the clock, log and spawner it was given still
  // exist.
  Alarm_command cmd{clock, log, spawner};
};

// In the child's environment 0x1A is padded to eight digits, 25.25 keeps its decimals and 20 gets
// none.
Alarm_event sample_event() {
  Alarm_event e;
  e.kind = Alarm_event::Kind::alarm;
  e.address = 0x1A;
  e.description = u"Ванна 1";
  e.value_kind = "T";
  e.value = 25.25;
  e.limit = 20;
  e.utc_ms = 1'767'225'600'123;  // 2026-01-01T00:00:00.123Z
  return e;
}

TEST_F(Alarm_command_test, EventReachesTheCommandInItsEnvironmentOnly) {
  ::setenv("TZ", "UTC", 1);
  // KSV_TIME is written with the local offset, so the zone is set to UTC for the expected +00:00;
  // tzset makes the C library read the changed TZ.
  tzset();
  cmd.run(sample_event());
  wait_children();
  const auto runs = recorded();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0],
            (std::map<std::string, std::string>{{"KSV_EVENT", "alarm"},
                                                {"KSV_ADDRESS", "0000001A"},
                                                {"KSV_DESCRIPTION", "Ванна 1"},
                                                {"KSV_VALUE_KIND", "T"},
                                                {"KSV_VALUE", "25.25"},
                                                {"KSV_LIMIT", "20"},
                                                {"KSV_TIME", "2026-01-01T00:00:00.123+00:00"}}));
  EXPECT_EQ(view.lines,
            (std::vector<std::string>{"alarm command (alarm 0000001A-T): exit status 0"}));
  ::unsetenv("TZ");
  tzset();
}

TEST_F(Alarm_command_test, ShellTextInADescriptionIsPlainText) {
  const fs::path planted = dir.path() / "planted";
  Alarm_event e = sample_event();
  // Holds three ways to run touch if a shell ever saw the text: $( ), a semicolon and backquotes.
  // The planted file must not appear.
  const std::string hostile = "a\"b'c $(touch " + planted.string() + ") ; touch " +
                              planted.string() + "\n`touch " + planted.string() + "` && x";
  e.description = std::u16string(hostile.begin(), hostile.end());
  e.kind = Alarm_event::Kind::no_reply;
  e.value_kind.clear();
  e.value.reset();
  e.limit.reset();
  cmd.run(e);
  wait_children();
  const auto runs = recorded();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].at("KSV_DESCRIPTION"), hostile);
  EXPECT_EQ(runs[0].at("KSV_EVENT"), "no_reply");
  // An absent value reaches the child as an empty variable; at() would throw if the variable
  // itself were missing.
  EXPECT_EQ(runs[0].at("KSV_VALUE"), "");
  EXPECT_FALSE(fs::exists(planted));
}

TEST_F(Alarm_command_test, AtMostFourRunAndAHangingOneIsKilledAtThirtySeconds) {
  ::setenv("ALARM_PROBE_MODE", "hang", 1);
  // Four start at once and two queue. Those two get their own 30 s once the kills free their
  // places, so the last lines come at 60 s.
  for (int i = 0; i < 6; ++i) cmd.run(sample_event());
  EXPECT_EQ(cmd.running(), 4u);
  EXPECT_EQ(cmd.waiting(), 2u);
  clock.advance(29900);
  EXPECT_EQ(cmd.running(), 4u);
  EXPECT_TRUE(view.lines.empty());
  clock.advance(100);  // 30 s: the four are killed, the two waiting start
  EXPECT_EQ(view.lines.size(), 4u);
  EXPECT_EQ(view.lines[0], "alarm command (alarm 0000001A-T): killed after 30 s");
  EXPECT_EQ(cmd.running(), 2u);
  EXPECT_EQ(cmd.waiting(), 0u);
  clock.advance(30000);
  EXPECT_EQ(cmd.running(), 0u);
  EXPECT_EQ(view.lines.size(), 6u);
}

TEST_F(Alarm_command_test, ExitStatusAndFirstStderrLineAreLogged) {
  ::setenv("ALARM_PROBE_MODE", "fail", 1);
  cmd.run(sample_event());
  wait_children();
  EXPECT_EQ(view.lines, (std::vector<std::string>{
                            "alarm command (alarm 0000001A-T): exit status 3, stderr: mail: no "
                            "route to host"}));
}

TEST_F(Alarm_command_test, MissingCommandIsLoggedOnce) {
  cmd.set_command((dir.path() / "no-such-program").string());
  cmd.run(sample_event());
  cmd.run(sample_event());
  ASSERT_EQ(view.lines.size(), 1u);
  EXPECT_EQ(view.lines[0],
            "alarm command not started: " + (dir.path() / "no-such-program").string() +
                ": No such file or directory");
  // A relative name is refused: it would depend on the folder the program started in.
  cmd.set_command("probe");
  cmd.run(sample_event());
  EXPECT_EQ(view.lines.back(), "alarm command not started: probe: not an absolute path");
  // No command: nothing runs, nothing is logged.
  cmd.set_command("");
  cmd.run(sample_event());
  // One line for the missing program and one for the relative name; the empty command added none.
  EXPECT_EQ(view.lines.size(), 2u);
  EXPECT_EQ(cmd.running(), 0u);
}

TEST(Alarm_environment, ParentVariablesKeptButItsOwnKsvOnesReplaced) {
  // KSV_OTHER goes although the event sets no such variable: inherited KSV_ names are dropped
  // before the event's own are appended, so a leftover cannot pass for event data.
  EXPECT_EQ(child_environment({"PATH=/usr/bin", "KSV_EVENT=x", "HOME=/root", "KSV_OTHER=y"},
                              {"KSV_EVENT=alarm"}),
            (std::vector<std::string>{"PATH=/usr/bin", "HOME=/root", "KSV_EVENT=alarm"}));
}

}  // namespace
