// ksvmon-export: a journal recording and a graph data file give the program's CSV; every
// failure has its message and exit status, and no input is ever overwritten.

#include "app/export_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "core/data/csv_export.h"
#include "core/data/graph_file.h"
#include "core/fileio/atomic_file.h"
#include "core/journal/journal_file.h"
#include "core/journal/journal_reader.h"
#include "core/journal/journal_writer.h"
#include "core/journal/recording_file.h"
#include "core/journal/sqlite_db.h"
#include "core/journal/store_journal.h"
#include "core/netconfig/net_config.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The x values of the graphs are in days, so this is one second: point i of the newest recording
// lies at i * second.
constexpr double second = 1.0 / 86400.0;

// Uses EXPECT because ASSERT cannot return from a function that has a result. After a failed read
// the caller goes on with what is in the string, and the failure is already recorded with the
// path.
std::string read_all(const fs::path& p) {
  std::string bytes;
  EXPECT_TRUE(Ksv::read_file(p, bytes)) << p;
  return bytes;
}

// Binary mode keeps "\r\n" and odd bytes as given. The temporary stream closes at the end of the
// statement, so the file is complete when the function returns.
void write_bytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// What these tests look at is what the tool writes, not that it reached the disk.
class Unsynced_files : public ::testing::Environment {
  // GoogleTest calls this before the first test runs, so it covers the fixtures' own files as well
  // as the tool's.
  void SetUp() override { Ksv::set_default_durability(Ksv::unsynced_durability()); }
};
// The initializer runs before main, which is early enough to register. GoogleTest takes ownership
// of the object, so it must not be deleted here; the variable exists just to have the call made.
[[maybe_unused]] ::testing::Environment* const unsynced_files =
    ::testing::AddGlobalTestEnvironment(new Unsynced_files);

struct Tool_run {
  int status;
  std::string out, err;
};

// Runs the tool inside the test process with string streams for its two outputs. The arguments
// start after the program name.
Tool_run run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = Export_tool::run(args, out, err);
  return {status, out.str(), err.str()};
}

// A journal as the program writes it: three recordings, the newest with two thermometers, a
// hidden graph, an unlinked one and a pause; lnc.txt beside it with a description to quote.
struct Tool_fixture : ::testing::Test {
  // The order of the members matters. The paths below are built from dir, and store is built on
  // chart. Destruction goes backwards, so the journal is gone before the store and the folder are.
  Temp_dir dir;
  fs::path journal_file = dir / "journal.sqlite";
  fs::path out_file = dir / "out.csv";
  In_memory_chart chart;
  Data_store store{chart, {}};  // the newest recording as the program holds it
  Net_config config;
  std::unique_ptr<Store_journal> journal;
  // The fixture's clock in milliseconds, which the journal reads through a callback. It moves just
  // when a test moves it, so the times written are the same in each run.
  std::int64_t now = 1798750790000;
  // The recordings' ids in the order they were started: ids[0] is the oldest, the last one the
  // newest.
  std::vector<std::int64_t> ids;

  void SetUp() override {
    // The comma and the quotes force the CSV writer to quote this field and double its inner
    // quotes; the Cyrillic letters check that UTF-8 comes through.
    config.add(0x1A, u"Ванна 1, \"старая\"");
    config.add(0x2B, u"");
    EXPECT_TRUE(config.save(dir / "lnc.txt").saved);
    // The result carries the file and its lock; the lock is moved into the writer below. A failing
    // ASSERT in SetUp also keeps the test body from running.
    Journal_open_result r = open_journal(dir.path(), std::chrono::system_clock::now());
    ASSERT_TRUE(r.usable) << r.reason;
    // What the tool reads is what was committed; that it reached the disk is not looked at.
    Journal_writer::Options o;
    o.durable = false;
    // The callback captures this and not a copy of the time, so later changes of now reach the
    // journal.
    journal = std::make_unique<Store_journal>(
        std::make_unique<Journal_writer>(r.file, std::move(r.lock), o), [this] { return now; },
        "1.0.0");
    // Number 1 is the resistance graph and number 2 the temperature graph of an address. 0x2B gets
    // a resistance graph only, and the empty id makes the unlinked graph.
    store.add({0x1A, 1});
    store.add({0x1A, 2});
    store.add({0x2B, 1});
    store.add({});
    // Position 2 is the graph of 0x2B. Hiding it must not keep its points out of the export.
    store.at(2)->set_visible(false);
    // Comes after the graphs are set up, because the journal is handed the store as it stands at
    // the start.
    journal->record_started(store);
    ids.push_back(journal->recording());
    // The first two recordings hold one reading each with values of their own (1 and 2, then 3 and
    // 4), so a test can tell from the output which recording was exported.
    add(0x1A, 1, 2, 0.0);
    next_recording();
    add(0x1A, 3, 4, 0.0);
    next_recording();
    // Each i divisible by 3 goes to 0x2B, which makes 14 readings, and the other 26 go to 0x1A.
    // Its first one is i = 1 with R = 100 + 1/7, about 100.1428.
    for (int i = 0; i < 40; ++i) {
      // Only the wall clock jumps; x goes on in steps of one second. Times of day and elapsed
      // times therefore drift apart by an hour halfway through the recording.
      if (i == 20) now += 3600000;  // stop, an hour, start
      add(i % 3 ? 0x1A : 0x2B, 100.0f + i / 7.0f, 25.0f + i / 1000.0f, i * second);
    }
    journal->finish(false);
  }
  // The store is emptied first, so the journal is shown the cleared graphs when it begins the next
  // recording. Its new id can be read only after that.
  void next_recording() {
    store.clear_values();
    journal->cleared(store);
    ids.push_back(journal->recording());
  }
  // Gives the same reading, x and time to the store and the journal, which is why the store can
  // serve as the expected result for the newest recording. The clock moves on only after both have
  // it; moving it in between would make the two differ.
  void add(std::uint32_t address, float r, float t, double x) {
    store.add_values(address, {r, t}, x, Wall_time{now, utc_offset_minutes(now)});
    journal->values_added(store, address, {r, t}, x, now);
    now += 1000;
  }
  std::string path(const fs::path& p) const { return p.string(); }
};

// Without --recording the newest one is taken, and the descriptions come from lnc.txt beside the
// journal, as no --config is given. The store holds just that recording, so its CSV must match
// byte for byte.
TEST_F(Tool_fixture, NewestRecordingGivesTheProgramsCsvOthersByTheirId) {
  const Tool_run r = run({path(journal_file), path(out_file)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string csv = read_all(out_file);
  EXPECT_EQ(csv, Ksv::csv_text(store, config));
  // The value is that of i = 1, the first reading of 0x1A; the doubled quotes are the escaped form
  // of the description set in SetUp.
  EXPECT_NE(csv.find(",0000001A,R,\"Ванна 1, \"\"старая\"\"\",100.1428"), std::string::npos);
  // The description of 0x2B is empty, hence the two commas in a row.
  EXPECT_NE(csv.find(",0000002B,R,,"), std::string::npos) << "the hidden graph is written";

  const Tool_run first =
      run({"--recording", std::to_string(ids[0]), path(journal_file), path(out_file)});
  ASSERT_EQ(first.status, 0) << first.err;
  // The output file was there from the run before; an existing file that is no input gets
  // replaced.
  const std::string one = read_all(out_file);
  EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 3) << one;  // header, R and T
  EXPECT_NE(one.find(",0000001A,T,\"Ванна 1, \"\"старая\"\"\",2\r\n"), std::string::npos) << one;
  EXPECT_EQ(
      run({"--recording=" + std::to_string(ids[1]), path(journal_file), path(out_file)}).status, 0);
  EXPECT_NE(read_all(out_file).find(",4\r\n"), std::string::npos);
}

// Reads the table back and compares it with three independent sources: the ids noted by the
// fixture, the journal reader and the store.
TEST_F(Tool_fixture, ListShowsEveryRecording) {
  const Tool_run r = run({"--list", path(journal_file)});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string header;
  std::getline(lines, header);
  EXPECT_EQ(header.substr(0, 2), "id");
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(lines, line);) {
    // Splitting at white space works because none of the four columns contains a blank, the start
    // time included.
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string f; fields >> f;) row.push_back(f);
    rows.push_back(row);
  }
  // The loop below indexes ids and recs by row, so a wrong number of rows has to stop the test
  // here.
  ASSERT_EQ(rows.size(), 3u) << r.out;
  const Journal_reader reader(journal_file);
  const auto recs = reader.recordings();
  for (std::size_t k = 0; k < rows.size(); ++k) {
    ASSERT_EQ(rows[k].size(), 4u) << r.out;
    EXPECT_EQ(rows[k][0], std::to_string(ids[k]));
    EXPECT_EQ(rows[k][1], Ksv::iso_time(recs[k].started_utc_ms, recs[k].utc_offset_min));
    EXPECT_EQ(rows[k][3], "closed");
  }
  // The third column counts points over all graphs, the hidden one included, and not readings: one
  // reading of 0x1A adds a point to two graphs. Only the newest recording can be checked this way,
  // as the store was cleared before it.
  int points = 0;
  for (const Data_ptr& g : store) points += g->count();
  EXPECT_EQ(rows[2][2], std::to_string(points));
}

// Without lnc.txt beside the journal the descriptions are empty; --config names another file.
TEST_F(Tool_fixture, DescriptionsFromTheConfigurationAsked) {
  // Renaming takes the file away from where the tool looks by itself, while its content stays
  // available for --config.
  fs::rename(dir / "lnc.txt", dir / "lab.ncf");
  ASSERT_EQ(run({path(journal_file), path(out_file)}).status, 0);
  EXPECT_EQ(read_all(out_file), Ksv::csv_text(store, Net_config{}));
  ASSERT_EQ(run({"--config", path(dir / "lab.ncf"), path(journal_file), path(out_file)}).status, 0);
  EXPECT_EQ(read_all(out_file), Ksv::csv_text(store, config));
}

// A graph data file has no wall-clock times: the time column stays empty, the values are the
// file's.
TEST_F(Tool_fixture, GraphDataFileGivesItsPointsWithoutTimes) {
  EXPECT_TRUE(Ksv::save_graph_file(dir / "run.ngd", store).saved);
  // The file is loaded into a second store with a chart of its own. The expected CSV must come
  // from that one, because the fixture's store still has the wall-clock times the file lacks.
  In_memory_chart chart2;
  Data_store opened(chart2, {});
  ASSERT_TRUE(Ksv::load_graph_file(dir / "run.ngd", opened).good);
  const Tool_run r =
      run({"--config=" + path(dir / "lnc.txt"), path(dir / "run.ngd"), path(out_file)});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string csv = read_all(out_file);
  EXPECT_EQ(csv, Ksv::csv_text(opened, config));
  // The first data row begins right after the header with an empty time field, then 0 elapsed
  // seconds.
  EXPECT_EQ(csv.substr(Ksv::csv_header.size(), 3), ",0,");
  EXPECT_EQ(csv.find("+"), std::string::npos);
}

// The format comes from --format, else from a new format's suffix; the old tab-separated form
// only when asked for; "-" writes the same bytes to standard output.
TEST_F(Tool_fixture, FormatByOptionOrSuffixAndStandardOutput) {
  const std::string csv = Ksv::csv_text(store, config);
  struct Case {
    std::vector<std::string> args;  // before the input; the output last
    std::string out;
    const char* begins;
  };
  // A .txt suffix alone still gives CSV, and the suffix of a workbook is recognised in capitals
  // too. The last row shows the option winning over the suffix. "PK\x03\x04" is the start of a zip
  // archive, which an xlsx file is.
  const Case cases[] = {{{}, "out.txt", "time,elapsed_s"},
                        {{"--format", "txt"}, "out.txt", "      1a-R\t"},
                        {{"--format=xls"}, "out.dat", "      1a-R\t"},
                        {{}, "out.XLSX", "PK\x03\x04"},
                        {{"--format", "csv"}, "out.xlsx", "time,elapsed_s"}};
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(path(journal_file));
    args.push_back(path(dir / c.out));
    const Tool_run r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = read_all(dir / c.out);
    // rfind with position 0 can match only at the start, so this is a prefix test that does not
    // search the whole file.
    EXPECT_EQ(bytes.rfind(c.begins, 0), 0u) << c.out << ": " << bytes.substr(0, 20);
    // Two cases write out.txt; removing it makes sure the later one is judged by bytes of its own.
    fs::remove(dir / c.out);
  }

  const Tool_run piped = run({path(journal_file), "-"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, csv);
  EXPECT_FALSE(fs::exists(dir / "-"));
  const Tool_run book = run({"--format", "xlsx", path(journal_file), "-"});
  ASSERT_EQ(book.status, 0) << book.err;
  EXPECT_EQ(book.out.substr(0, 4), "PK\x03\x04");
  // Four correct bytes alone would not show that the rest of the archive reached the stream.
  EXPECT_GT(book.out.size(), 1000u);
}

// A journal's recording saved as a recording file and exported from it gives the same CSV, with
// the descriptions the file carries (no lnc.txt beside it) and the recording's events.
TEST_F(Tool_fixture, RecordingFileKeepsTheRecordingForLaterExports) {
  const fs::path rec = dir / "kept" / "run.ksvrec";
  fs::create_directories(rec.parent_path());
  // No --format here: the .ksvrec suffix chooses the recording file.
  ASSERT_EQ(run({path(journal_file), path(rec)}).status, 0);
  EXPECT_TRUE(Ksv::is_recording_file(rec));
  const Tool_run r = run({path(rec), path(out_file)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_all(out_file), Ksv::csv_text(store, config));
  const Journal_reader reader(journal_file);
  // In its own file the recording has id 1, whatever its id in the journal, where it is the last
  // one listed.
  EXPECT_EQ(Ksv::journal_events(rec, 1).size(),
            Ksv::journal_events(journal_file, reader.recordings().back().id).size());
  // Without this, two empty event lists would pass as equal.
  EXPECT_FALSE(Ksv::journal_events(rec, 1).empty());
}

TEST(Export_tool, VersionGoesToStandardOutput) {
  const Tool_run r = run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, std::string("ksvmon-export ") + KSV_VERSION + "\n");
}

struct Failure_case {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the fixture's folder
  int status;
  const char* message;  // a part of the message
};

// Joins the journal fixture with a table row, so each case starts from a freshly written journal
// and cannot be affected by the one before.
class Tool_failures : public Tool_fixture, public ::testing::WithParamInterface<Failure_case> {};

// Lays out the files of all the cases, runs the one row, then checks what holds for each failure:
// the status, a prefixed message, nothing on standard output, and no file made, removed or
// changed.
TEST_P(Tool_failures, StatusAndMessage) {
  write_bytes(dir / "text.ngd", "(00001a 1) ff0000 1\r\n0.1 2\r\n");
  // The same graph as in text.ngd, followed by the start of a second graph header that breaks off.
  write_bytes(dir / "broken.ngd", "(00001a 1) ff0000 1\r\n0.1 2\r\n(zz");
  write_bytes(dir / "random.sqlite", std::string(4096, '\x5A'));
  {
    // A real SQLite database, but without a journal's tables. The block closes it before the tool
    // opens the file.
    Sqlite_db other(dir / "other.sqlite", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    other.exec("CREATE TABLE t (x)");
  }
  {
    // A journal whose pages past the header are overwritten.
    fs::copy_file(journal_file, dir / "damaged.sqlite");
    // Opening for both reading and writing keeps the content, where writing alone would truncate
    // the file. The first 4096 bytes survive, so the damage shows only when later pages are read.
    std::fstream io(dir / "damaged.sqlite", std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(4096);
    const std::string junk(4096 * 6, '\x5A');
    io.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  {
    // A journal that was opened and finished without a recording. The folder also serves the case
    // that reaches the lock through "empty/..".
    fs::create_directories(dir / "empty");
    Journal_open_result r = open_journal(dir / "empty", std::chrono::system_clock::now());
    ASSERT_TRUE(r.usable) << r.reason;
    Journal_writer::Options o;
    o.durable = false;
    Journal_writer(r.file, std::move(r.lock), o).finish();
  }
  write_bytes(dir / "lnc-bad.txt", "0000001A\r\n\xC3\x28\xFF\r\n");  // neither UTF-8 nor UTF-16
  const std::string before = read_all(journal_file);

  std::vector<std::string> args = GetParam().args;
  for (std::string& a : args) {
    // Replaces one "@" in an argument, which is enough as no row has more. Options without it pass
    // unchanged.
    if (const auto at = a.find('@'); at != std::string::npos) a.replace(at, 1, dir.path().string());
  }
  // The name looks like an ordinary CSV output, but writing through it would hit the lock file.
  fs::create_symlink(dir / "journal.lock", dir / "lock-link.csv");
  // Noted before the run, to be compared after it. symlink_status looks at a link itself and not
  // at its target, so the link counts as present in any case. Options are looked up as paths too,
  // which does no harm since only a change matters.
  const std::vector<bool> existed = [&] {
    std::vector<bool> e;
    for (const std::string& a : args) e.push_back(fs::exists(fs::symlink_status(a)));
    return e;
  }();
  const Tool_run r = run(args);
  for (std::size_t i = 0; i < args.size(); ++i)
    EXPECT_EQ(fs::exists(fs::symlink_status(args[i])), existed[i])
        << args[i] << ": made or removed";
  EXPECT_EQ(r.status, GetParam().status) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("ksvmon-export: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_EQ(read_all(journal_file), before) << "the journal stays as it was";
  EXPECT_FALSE(fs::exists(out_file)) << "nothing half-written";
}

// The rows are grouped by exit status: 2 for wrong arguments, 3 for an input that cannot be read,
// 4 for content that is not usable, 5 for a recording that is not there, 6 for an output that
// cannot be written. The name becomes part of the test's name, so it must be unique and have
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Table, Tool_failures,
    ::testing::Values(
        Failure_case{"NoArguments", {}, 2, "an input and an output file are needed"},
        Failure_case{"OneFile", {"@/journal.sqlite"}, 2, "an input and an output"},
        Failure_case{"ThreeFiles", {"@/a", "@/b", "@/c"}, 2, "too many"},
        Failure_case{"UnknownOption",
                     {"--frobnicate", "@/journal.sqlite", "@/out.csv"},
                     2,
                     "unknown option --frobnicate"},
        Failure_case{"RecordingNotANumber",
                     {"--recording", "x3", "@/journal.sqlite", "@/out.csv"},
                     2,
                     "recording id"},
        Failure_case{
            "RecordingZero", {"--recording=0", "@/journal.sqlite", "@/out.csv"}, 2, "recording id"},
        Failure_case{"RecordingWithoutValue",
                     {"@/journal.sqlite", "@/out.csv", "--recording"},
                     2,
                     "needs a value"},
        Failure_case{"UnknownFormat",
                     {"--format", "ods", "@/journal.sqlite", "@/out.csv"},
                     2,
                     "unknown format \"ods\""},
        Failure_case{"ListWithFormat",
                     {"--list", "--format", "csv", "@/journal.sqlite"},
                     2,
                     "do not go together"},
        Failure_case{"ListWithRecording",
                     {"--list", "--recording", "1", "@/journal.sqlite"},
                     2,
                     "do not go together"},
        Failure_case{
            "OutputIsTheInput", {"@/journal.sqlite", "@/journal.sqlite"}, 2, "is an input file"},
        Failure_case{
            "OutputIsTheConfiguration", {"@/journal.sqlite", "@/lnc.txt"}, 2, "is an input file"},
        // The files SQLite and the running program hold beside the journal.
        Failure_case{"OutputIsTheLog",
                     {"@/journal.sqlite", "@/journal.sqlite-wal"},
                     2,
                     "is a file of a journal"},
        Failure_case{"OutputIsTheSharedMemory",
                     {"@/journal.sqlite", "@/journal.sqlite-shm"},
                     2,
                     "is a file of a journal"},
        Failure_case{
            "OutputIsTheLock", {"@/journal.sqlite", "@/journal.lock"}, 2, "is a file of a journal"},
        Failure_case{"OutputIsThePointsKeptAtClose",
                     {"@/journal.sqlite", "@/journal.sqlite-pending"},
                     2,
                     "is a file of a journal"},
        Failure_case{"OutputIsTheLockByAnotherPath",
                     {"@/journal.sqlite", "@/empty/../journal.lock"},
                     2,
                     "is a file of a journal"},
        Failure_case{"OutputLinksToTheLock",
                     {"@/journal.sqlite", "@/lock-link.csv"},
                     2,
                     "is a file of a journal"},
        Failure_case{"GraphFileOverTheLogOfAJournal",
                     {"@/text.ngd", "@/journal.sqlite-wal"},
                     2,
                     "is a file of a journal"},
        Failure_case{"GraphFileOverTheLogOfADatabase",
                     {"@/text.ngd", "@/other.sqlite-wal"},
                     2,
                     "is a file of a database"},
        Failure_case{"MissingJournal", {"@/none.sqlite", "@/out.csv"}, 3, "No such file"},
        Failure_case{"MissingForList", {"--list", "@/none.sqlite"}, 3, "No such file"},
        Failure_case{"InputIsAFolder", {"@", "@/out.csv"}, 3, "Is a directory"},
        Failure_case{"MissingConfiguration",
                     {"--config", "@/none.ncf", "@/text.ngd", "@/out.csv"},
                     3,
                     "none.ncf: No such file"},
        Failure_case{"NotSqlite", {"--list", "@/random.sqlite"}, 4, "not a ksvmon journal"},
        Failure_case{"AnotherDatabase", {"@/other.sqlite", "@/out.csv"}, 4, "not a ksvmon journal"},
        Failure_case{"DamagedJournal", {"@/damaged.sqlite", "@/out.csv"}, 4, "damaged"},
        Failure_case{"RecordingOfAGraphFile",
                     {"--recording", "1", "@/text.ngd", "@/out.csv"},
                     4,
                     "has no recordings"},
        Failure_case{"DamagedGraphFile", {"@/broken.ngd", "@/out.csv"}, 4, "damaged"},
        Failure_case{"ConfigurationNotUnderstood",
                     {"--config", "@/lnc-bad.txt", "@/text.ngd", "@/out.csv"},
                     4,
                     "lnc-bad.txt"},
        Failure_case{"UnknownRecording",
                     {"--recording", "999", "@/journal.sqlite", "@/out.csv"},
                     5,
                     "no recording 999"},
        Failure_case{"EmptyJournal", {"@/empty/journal.sqlite", "@/out.csv"}, 5, "no recording"},
        Failure_case{
            "OutputFolderMissing", {"@/journal.sqlite", "@/no/such/dir/out.csv"}, 6, "out.csv"}),
    [](const auto& info) { return std::string(info.param.name); });

// Help that was asked for is a success on standard output, unlike the argument errors above, which
// use standard error and status 2.
TEST(Export_tool, HelpGoesToStandardOutput) {
  for (const char* flag : {"--help", "-h"}) {
    const Tool_run r = run({flag});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Usage: ksvmon-export", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--list"), std::string::npos);
    EXPECT_NE(r.out.find("Exit status"), std::string::npos);
  }
}

}  // namespace
