/*
 * Runs a real Log against temporary folders and compares what reaches the view with the bytes in
 * log.txt and log.bak. An injected clock makes the stamps predictable, so whole lines can be
 * compared as text. Recording_view collects the lines shown and File_states the calls of the
 * file-state handler; Log reaches both by pointer, so tests declare them before the Log, which is
 * then destroyed first. The later tests make the file impossible to open or to extend and check
 * that entries still reach the view.
 */
#include "core/log/log.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <ctime>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/fileio/atomic_file.h"
#include "support/temp_dir.h"

namespace {

struct Recording_view : Log_view {
  std::vector<std::u16string> lines;
  void append_line(const std::u16string& line) override { lines.push_back(line); }
};

// A local date and time, as the log's clock would report it.
std::chrono::system_clock::time_point local_time(int year, int month, int day, int hour, int min,
                                                 int sec, int ms) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so December 2024 is stored as 124 and 11.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = min;
  tm.tm_sec = sec;
  // -1 lets mktime work out whether daylight saving applies on that date; a fixed 0 or 1 could
  // move the hour in some time zones.
  tm.tm_isdst = -1;
  // std::tm has no field below a second, so the milliseconds are added after the conversion.
  return std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(ms);
}

// Any failed read gives "<missing>", so a test that expects an empty file does not pass when the
// file is absent.
std::string file_text(const std::filesystem::path& p) {
  std::string bytes;
  if (!Ksv::read_file(p, bytes)) return "<missing>";
  return bytes;
}

struct Log_fixture : ::testing::Test {
  Temp_dir dir;
  Recording_view view;
  std::chrono::system_clock::time_point now = local_time(2024, 12, 25, 9, 5, 7, 42);
  // The lambda holds the fixture's address and reads now at each call, so a test moves the log's
  // time by assigning to now, even after the Log is built.
  Log::Clock clock = [this] { return now; };
  const std::string stamp = "[25.12.2024 9:05:07.042]\t";
};

TEST_F(Log_fixture, EntryGoesToViewAndFileWithCrLfAndIsOnDiskAtOnce) {
  Log log(&view, dir.path(), clock);
  EXPECT_EQ(log.path(), dir / "log.txt");
  log.write(u"start record");
  log.write(std::string("--->\t1A 01"));
  // An empty entry still makes a line: the stamp, the tab and the line ending.
  log.write(u"");
  ASSERT_EQ(view.lines.size(), 3u);
  EXPECT_TRUE(view.lines[0] == u"[25.12.2024 9:05:07.042]\tstart record");
  EXPECT_TRUE(view.lines[2] == u"[25.12.2024 9:05:07.042]\t");
  // Read while the log is still open: every entry has reached the file already.
  EXPECT_EQ(file_text(dir / "log.txt"),
            stamp + "start record\r\n" + stamp + "--->\t1A 01\r\n" + stamp + "\r\n");
}

struct Stamp_case {
  int y, mo, d, h, mi, s, ms;
  const char* text;
};
class Log_stamp : public ::testing::TestWithParam<Stamp_case> {};

TEST_P(Log_stamp, Pattern) {
  Temp_dir dir;
  Recording_view view;
  const auto& c = GetParam();
  Log log(&view, dir.path(), [&] { return local_time(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms); });
  log.write(u"x");
  ASSERT_EQ(view.lines.size(), 1u);
  // Copying char16_t units into a std::string one by one keeps the text only because these lines
  // are pure ASCII.
  EXPECT_EQ(std::string(view.lines[0].begin(), view.lines[0].end()), std::string(c.text) + "\tx");
}

// Day, month, minute and second are padded to two digits and milliseconds to three, but the hour
// is not: 9:05:07.042 and 0:00:00.000.
INSTANTIATE_TEST_SUITE_P(
    Table, Log_stamp,
    ::testing::Values(Stamp_case{2024, 12, 25, 9, 5, 7, 42, "[25.12.2024 9:05:07.042]"},
                      Stamp_case{2025, 1, 2, 0, 0, 0, 0, "[02.01.2025 0:00:00.000]"},
                      Stamp_case{1999, 7, 31, 23, 59, 59, 999, "[31.07.1999 23:59:59.999]"}));

// One log whose clock moves on, across a second, a day and back: each entry has its own stamp.
TEST(Log_stamps, FollowTheClockEntryByEntry) {
  Temp_dir dir;
  Recording_view view;
  std::chrono::system_clock::time_point now = local_time(2024, 12, 31, 23, 59, 59, 999);
  Log log(&view, dir.path(), [&] { return now; });
  // The second and third times differ only in milliseconds, and the third and fifth only in the
  // day (1 and 2 January, both 0:00:00.007). A stamp reused by the second alone or by the time of
  // day alone would therefore show up as a wrong line.
  const std::chrono::system_clock::time_point times[] = {
      now, local_time(2025, 1, 1, 0, 0, 0, 0), local_time(2025, 1, 1, 0, 0, 0, 7),
      local_time(2024, 12, 31, 23, 59, 59, 5), local_time(2025, 1, 2, 0, 0, 0, 7)};
  for (const auto t : times) {
    now = t;
    log.write(u"x");
  }
  std::vector<std::string> got;
  for (const auto& line : view.lines) got.emplace_back(line.begin(), line.end());
  EXPECT_EQ(got,
            (std::vector<std::string>{"[31.12.2024 23:59:59.999]\tx", "[01.01.2025 0:00:00.000]\tx",
                                      "[01.01.2025 0:00:00.007]\tx", "[31.12.2024 23:59:59.005]\tx",
                                      "[02.01.2025 0:00:00.007]\tx"}));
}

TEST_F(Log_fixture, NonAsciiIsUtf8OnDiskAndNarrowTextIsTakenAsUtf8) {
  // With a null view the log writes to the file only.
  Log log(nullptr, dir.path(), clock);
  log.write(u"Адаптер подключен");
  log.write(std::string("\xD0\xA1\xD0\xB5\xD1\x82\xD1\x8C"));  // "Сеть"
  EXPECT_EQ(file_text(dir / "log.txt"), stamp + "Адаптер подключен\r\n" + stamp + "Сеть\r\n");
}

TEST_F(Log_fixture, AppendsToTheExistingFile) {
  { std::ofstream(dir / "log.txt", std::ios::binary) << "old\r\n"; }
  // The temporary stream above closes at the end of its statement, so "old" is on disk before the
  // log opens the file.
  Log log(&view, dir.path(), clock);
  log.write(u"new");
  EXPECT_EQ(file_text(dir / "log.txt"), "old\r\n" + stamp + "new\r\n");
}

// The size log.txt has before the log is created, and whether that content is expected to move to
// log.bak.
struct Rotation_case {
  std::uintmax_t size;
  bool rotated;
};
class Log_rotation : public ::testing::TestWithParam<Rotation_case> {};

TEST_P(Log_rotation, AtOneMebibyte) {
  Temp_dir dir;
  // The filler is a letter that neither a stamp nor the entry "x" contains, so finding no 'a'
  // later proves that log.txt started afresh.
  const std::string old_log(GetParam().size, 'a');
  { std::ofstream(dir / "log.txt", std::ios::binary) << old_log; }
  { std::ofstream(dir / "log.bak", std::ios::binary) << "older backup"; }
  // The stamp of the epoch depends on the local time zone, so the checks below look only at the
  // end or the length of the text.
  Log log(nullptr, dir.path(), [] { return std::chrono::system_clock::time_point{}; });
  log.write(u"x");
  const std::string now = file_text(dir / "log.txt");
  if (GetParam().rotated) {
    EXPECT_EQ(file_text(dir / "log.bak"), old_log);
    EXPECT_EQ(now.find('a'), std::string::npos);
    EXPECT_EQ(now.substr(now.size() - 4), "\tx\r\n");
  } else {
    EXPECT_EQ(file_text(dir / "log.bak"), "older backup");
    EXPECT_EQ(now.substr(0, old_log.size()), old_log);
    EXPECT_GT(now.size(), old_log.size());
  }
}

// 1048576 is 1024 * 1024: a file of just that size is rotated, one byte less is not. An empty file
// is simply appended to, and the older backup stays.
INSTANTIATE_TEST_SUITE_P(Table, Log_rotation,
                         ::testing::Values(Rotation_case{1048575, false},
                                           Rotation_case{1048576, true},
                                           Rotation_case{3000000, true}, Rotation_case{0, false}));

// While running: the entry that passes the limit ends log.txt, which becomes log.bak (the older
// backup goes), and the next entry starts a new log.txt; the view sees every entry.
TEST_F(Log_fixture, RotatedWhileRunningPastTheLimit) {
  { std::ofstream(dir / "log.bak", std::ios::binary) << "older backup"; }
  Log log(&view, dir.path(), clock);
  log.set_running_limit(200);
  // A stamp with its tab is 25 bytes, so an entry takes 25 + 40 + 2 = 67. Two entries make 134
  // bytes, under the limit of 200; the third makes 201 and is the one that triggers the rotation.
  const std::u16string entry(40, u'e');
  int written = 0;
  // The prepared backup begins with "o" and a log line with "[", so the loop ends once log.bak
  // holds this log's own entries.
  while (!file_text(dir / "log.bak").starts_with("[")) {
    log.write(entry);
    // Ends the loop with a failure if rotation never happens.
    ASSERT_LT(++written, 10) << "not rotated";
  }
  const std::string backup = file_text(dir / "log.bak");
  EXPECT_GE(backup.size(), 200u);
  EXPECT_LT(backup.size(), 200u + 80u) << "rotated as soon as it passed the limit";
  // The new log.txt must already exist, empty, before the next entry; an absent file would read as
  // "<missing>".
  EXPECT_EQ(file_text(dir / "log.txt"), "");
  log.write(u"next");
  EXPECT_EQ(file_text(dir / "log.txt"), stamp + "next\r\n");
  EXPECT_EQ(view.lines.size(), static_cast<std::size_t>(written) + 1);
  // 0 switches it off.
  log.set_running_limit(0);
  // Ten entries add 670 bytes, more than three times the former limit, and all must stay in
  // log.txt.
  for (int i = 0; i < 10; ++i) log.write(entry);
  EXPECT_GT(file_text(dir / "log.txt").size(), 400u);
}

TEST_F(Log_fixture, RotationWithoutAnOlderBackup) {
  { std::ofstream(dir / "log.txt", std::ios::binary) << std::string(1048576, 'a'); }
  Log log(nullptr, dir.path(), clock);
  // Nothing has been written yet, so the rotation must be part of the constructor.
  EXPECT_EQ(std::filesystem::file_size(dir / "log.bak"), 1048576u);
  EXPECT_EQ(file_text(dir / "log.txt"), "");
}

// Every way the file can fail: the entries still reach the view, the failure is told once (one
// line in the view, one call of the handler with the reason), and nothing is written elsewhere.
struct File_states {
  // The handler keeps a pointer to this object, which therefore has to outlive the log it is given
  // to.
  std::vector<std::pair<bool, std::u16string>> calls;
  Log::File_state_handler handler() {
    return
        [this](bool writing, const std::u16string& reason) { calls.emplace_back(writing, reason); };
  }
};

TEST_F(Log_fixture, DirectoryNamedLogTxtIsNeitherRotatedNorWritten) {
  std::filesystem::create_directory(dir / "log.txt");
  File_states states;
  Log log(&view, dir.path(), clock);
  log.set_file_state_handler(states.handler());
  // The failure is known before the first entry and before the handler was set, yet the handler
  // must still hear of it, once.
  EXPECT_FALSE(log.file_ok());
  log.write(u"still shown");
  log.write(u"shown too");
  // Two entries and one failure line, which comes right after the first entry, at index 1.
  ASSERT_EQ(view.lines.size(), 3u);
  EXPECT_TRUE(view.lines[1].find(u"log file not written: ") != std::u16string::npos);
  ASSERT_EQ(states.calls.size(), 1u);
  EXPECT_FALSE(states.calls[0].first);
  EXPECT_FALSE(states.calls[0].second.empty());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "log.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "log.bak"));
}

TEST_F(Log_fixture, FolderThatCannotHoldTheFileLeavesTheViewWorking) {
  File_states states;
  Log log(&view, dir / "no_such_folder", clock);
  log.set_file_state_handler(states.handler());
  EXPECT_FALSE(log.file_ok());
  log.write(u"shown");
  log.write(std::string("also shown"));
  EXPECT_EQ(view.lines.size(), 3u);
  EXPECT_EQ(states.calls.size(), 1u);
}

TEST_F(Log_fixture, LogTxtThatIsALinkIsNotFollowedNorRotated) {
  // In a folder others can write, a link would let them choose which file of the user's grows.
  { std::ofstream(dir / "target", std::ios::binary) << std::string(1048576, 'a'); }
  std::filesystem::create_symlink(dir / "target", dir / "log.txt");
  File_states states;
  Log log(&view, dir.path(), clock);
  log.set_file_state_handler(states.handler());
  log.write(u"not through the link");
  EXPECT_FALSE(log.file_ok());
  // The target has exactly the size that would be rotated, so an unchanged size, the link still in
  // place and no log.bak rule out both appending and renaming.
  EXPECT_EQ(std::filesystem::file_size(dir / "target"), 1048576u);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "log.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "log.bak"));
  EXPECT_EQ(states.calls.size(), 1u);
  EXPECT_EQ(view.lines.size(), 2u);
}

// A file size limit stands in for a full disk: the write that crosses it is short, the next
// ones fail. The file ends in a whole line, the failure is told once, and once there is room
// again (a second later) the log says so and goes on.
TEST_F(Log_fixture, FullDiskKeepsWholeLinesTellsOnceAndRecovers) {
  struct Limit {
    rlimit old{};
    void (*old_handler)(int) = nullptr;
    Limit(rlim_t bytes) {
      // The default action of SIGXFSZ ends the process; ignored, it lets the write fail with an
      // error instead. It has to be in place before the limit is lowered.
      old_handler = std::signal(SIGXFSZ, SIG_IGN);
      getrlimit(RLIMIT_FSIZE, &old);
      rlimit r = old;
      // Only the soft limit is lowered; an unprivileged process could not raise the hard limit
      // again.
      r.rlim_cur = bytes;
      setrlimit(RLIMIT_FSIZE, &r);
    }
    ~Limit() {
      // The limit goes first, so the signal's old action is not back while writes can still exceed
      // it.
      setrlimit(RLIMIT_FSIZE, &old);
      std::signal(SIGXFSZ, old_handler);
    }
  };
  File_states states;
  Log log(&view, dir.path(), clock);
  log.set_file_state_handler(states.handler());
  const std::string line = stamp + "0123456789\r\n";
  {
    // A line is 25 + 10 + 2 = 37 bytes, so the limit is 79: two lines fit and five bytes of the
    // third. Those five must be gone afterwards, leaving the 74 bytes compared below.
    Limit limit(line.size() * 2 + 5);
    for (int i = 0; i < 5; ++i) log.write(u"0123456789");
    now += std::chrono::milliseconds(500);
    log.write(u"0123456789");  // within the second: not tried again
  }
  EXPECT_FALSE(log.file_ok());
  EXPECT_EQ(file_text(dir / "log.txt"), line + line);
  ASSERT_EQ(states.calls.size(), 1u);
  EXPECT_FALSE(states.calls[0].first);
  EXPECT_EQ(view.lines.size(), 7u);  // six entries and the one failure line

  // The clock is now 1.5 seconds past the failure, 9:05:08.542, so the next entry tries the file
  // again.
  now += std::chrono::seconds(1);
  log.write(u"back");
  EXPECT_TRUE(log.file_ok());
  ASSERT_EQ(states.calls.size(), 2u);
  EXPECT_TRUE(states.calls[1].first);
  const std::string later = "[25.12.2024 9:05:08.542]\t";
  // The entry that succeeds comes before the recovery notice, and the entries missed meanwhile are
  // not added later.
  EXPECT_EQ(file_text(dir / "log.txt"),
            line + line + later + "back\r\n" + later + "log file written again\r\n");
  EXPECT_TRUE(view.lines.back() == u"[25.12.2024 9:05:08.542]\tlog file written again");
}

TEST_F(Log_fixture, SetEnabledRecordsEachChangeOnce) {
  Log log(&view, dir.path(), clock);
  EXPECT_TRUE(log.enabled());
  // Setting the state it already has records nothing.
  log.set_enabled(true);
  EXPECT_TRUE(view.lines.empty());
  // The notice of switching off is itself still written, to view and file; the entries after it
  // reach neither.
  log.set_enabled(false);
  log.write(u"lost");
  log.write(std::string("lost too"));
  log.set_enabled(false);
  log.set_enabled(true);
  log.write(u"kept");
  std::vector<std::u16string> expected;
  for (const char16_t* m : {u"log disabled", u"log enabled", u"kept"}) {
    expected.push_back(u"[25.12.2024 9:05:07.042]\t" + std::u16string(m));
  }
  EXPECT_EQ(view.lines, expected);
  EXPECT_EQ(file_text(dir / "log.txt"),
            stamp + "log disabled\r\n" + stamp + "log enabled\r\n" + stamp + "kept\r\n");
}

}  // namespace
