// The program itself (the ksvmon executable, a copy in a folder of its own) recording on the
// simulated network with AutoRecord, ended by SIGKILL or SIGTERM; then started again in this
// process, on the manual clock, to see what came back.

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "app/program.h"
#include "app/quit_signals.h"
#include "core/data/chart_line.h"
#include "core/data/data_series.h"
#include "core/data/graph_file.h"
#include "core/journal/journal_reader.h"
#include "core/journal/store_journal.h"
#include "core/netconfig/net_config.h"
#include "core/protocol/ksv.h"
#include "core/session/session_journal.h"
#include "gui/graphs/graphs_page.h"
#include "gui/mainwindow/mainform.h"
#include "support/manual_timer_service.h"
#include "support/scripted_prompt_service.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

std::int64_t epoch_ms(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// A value reply of the log file: when it was logged, whose it is, its two values.
struct Logged_reply {
  std::int64_t utc_ms;
  std::uint32_t address;
  std::vector<float> values;
};

// "[dd.mm.yyyy h:nn:ss.zzz]\t<---\t<reply line>", local time.
std::vector<Logged_reply> value_replies(const std::filesystem::path& log) {
  std::vector<Logged_reply> out;
  std::ifstream in(log, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t tab = line.find("]\t<---\t");
    if (tab == std::string::npos) continue;
    std::tm tm{};
    int ms = 0;
    if (std::sscanf(line.c_str(), "[%d.%d.%d %d:%d:%d.%d", &tm.tm_mday, &tm.tm_mon, &tm.tm_year,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &ms) != 7)
      continue;
    tm.tm_mon -= 1;
    tm.tm_year -= 1900;
    tm.tm_isdst = -1;
    const Ksv::Parsed_data reply = Ksv::parse_response(line.substr(tab + 7));
    if (reply.invalid || reply.status != 0 || reply.cmd != 1) continue;
    const std::vector<float> values = Ksv::to_values(reply.data);
    if (values.size() < 2) continue;
    out.push_back({std::int64_t{std::mktime(&tm)} * 1000 + ms, reply.addr, values});
  }
  return out;
}

using Points = std::map<std::int64_t, std::vector<std::pair<std::uint64_t, std::uint64_t>>>;

// The committed points of the one recording, by graph id, in order.
Points committed(const std::filesystem::path& file, std::int64_t* recording = nullptr) {
  Points out;
  try {
    const Journal_reader reader(file);
    const auto recs = reader.recordings();
    if (recs.empty()) return out;
    if (recording != nullptr) *recording = recs.back().id;
    reader.points(recs.back().id, [&](const Journal_point_row& p) {
      out[p.graph].emplace_back(bits(p.t), bits(p.value));
    });
  } catch (const Journal_error&) {
  }
  return out;
}

std::size_t count(const Points& p) {
  std::size_t n = 0;
  for (const auto& [g, v] : p) n += v.size();
  return n;
}

const std::vector<Series_id> graph_ids = {{0x1A, 1}, {0x1A, 2}, {0x2B, 1}, {0x2B, 2}};

}  // namespace

class Killed_program : public ::testing::Test {
 protected:
  Killed_program() : dir(std::filesystem::path(tmp.path().toStdString()) / "prog") {
    clock.set_now(1000000);
  }
  ~Killed_program() override {
    program.reset();
    if (child.state() != QProcess::NotRunning) {
      child.kill();
      child.waitForFinished(10000);
    }
  }

  // A program folder: the executable, the simulated network of two thermometers polled as
  // fast as the link allows, four graphs, AutoRecord. The journal's commits reach the disk
  // only with `sync` (what a kill leaves): the other tests do not wait on a busy disk.
  void make_folder(bool sync) {
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(KSVMON_EXE, dir / "ksvmon");
    sync_ = sync;
    write_ini(true);
    Net_config config;
    config.add(0x1A, u"");
    config.add(0x2B, u"");
    EXPECT_TRUE(config.save(dir / "lnc.txt").saved);
    In_memory_chart chart;
    Data_store store(chart, {});
    for (Series_id id : graph_ids) store.add(id);
    EXPECT_TRUE(Ksv::save_graph_file(dir / "lgc.txt", store).saved);
  }

  void write_ini(bool auto_record) {
    std::ofstream ini(dir / "ksvmon.ini", std::ios::binary);
    for (const char* l :
         {"[App]", "Adapter=1", "Log=1", "Polling_time=0",
          auto_record ? "AutoRecord=1" : "AutoRecord=0", "[Timing]", "timeout=100", "waiting=100",
          "update=0", "[PrevSettings]", "LastAdapter=KSV Simulator #SIM0001", "[Journal]",
          sync_ ? "Sync=1" : "Sync=0", "[Adapters]", "A1=KSV Simulator", "[Simulator]", "Enabled=1",
          "Addresses=1A,2B"})
      ini << l << "\r\n";
  }

  void start_child() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(QString::fromStdString(dir.string()));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromStdString((dir / "ksvmon").string()), {});
    ASSERT_TRUE(child.waitForStarted(30000));
  }
  // Waits until the journal holds at least `n` committed points.
  void wait_for_points(std::size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (count(committed(dir / "journal.sqlite")) < n) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no points in the journal";
      ASSERT_EQ(child.state(), QProcess::Running);
      std::this_thread::sleep_for(20ms);
    }
  }
  void end_child(int signal_number) {
    ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), signal_number), 0);
    ASSERT_TRUE(child.waitForFinished(60000));
  }

  // The program again, in this process, as the entry builds it.
  void start_again() {
    program = std::make_unique<Program>(dir, prompts, clock, Program::Options{false, {}});
    program->start();
    QApplication::processEvents();
    clock.advance(1);
    QApplication::processEvents();
  }
  void run_for(std::uint64_t ms) {
    for (std::uint64_t t = 0; t < ms; t += 50) {
      clock.advance(50);
      QApplication::processEvents();
    }
  }
  Data_ptr graph(Series_id id) { return program->window().graphs().store().find(id); }

  QTemporaryDir tmp;
  std::filesystem::path dir;
  bool sync_ = true;
  QProcess child;
  Scripted_prompt_service prompts;
  Manual_timer_service clock;
  std::unique_ptr<Program> program;
};

// Killed at moments spread over the commit period (one of them, by chance, in a commit): all
// but the last second comes back bit for bit, and the recording goes on by itself. With the
// real sync: what a kill leaves is the point; on a busy disk the waits for points are long.
TEST_F(Killed_program, AllButTheLastSecondComesBackAndTheRecordingGoesOn) {
  std::mt19937 rng(std::random_device{}());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    program.reset();
    std::filesystem::remove_all(dir);
    make_folder(true);
    start_child();
    wait_for_points(8);
    std::this_thread::sleep_for(std::chrono::milliseconds(300 * round));
    // What was committed now, and what the log says was stored more than a second before the
    // kill, must all come back.
    std::int64_t recording = 0;
    const Points snapshot = committed(dir / "journal.sqlite", &recording);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 + rng() % 400));
    const std::int64_t kill_ms = epoch_ms(Clock::now());
    end_child(SIGKILL);
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    std::map<std::uint32_t, std::vector<std::vector<float>>> stored;
    for (const Logged_reply& r : value_replies(dir / "log.txt"))
      if (r.utc_ms < kill_ms - 1000) stored[r.address].push_back(r.values);
    ASSERT_FALSE(stored.empty());

    start_again();
    EXPECT_TRUE(prompts.records.empty());  // AutoRecord: restored without asking
    Graphs_page& page = program->window().graphs();
    EXPECT_TRUE(page.recording());
    EXPECT_TRUE(page.unsaved());
    for (Series_id id : graph_ids) {
      SCOPED_TRACE(id.address * 10 + static_cast<std::uint32_t>(id.value_number));
      const Data_ptr g = graph(id);
      ASSERT_TRUE(g);
      const auto& values = stored[id.address];
      ASSERT_GE(g->count(), static_cast<int>(values.size()));
      for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(
            bits(g->y(static_cast<int>(i))),
            bits(static_cast<double>(values[i][static_cast<std::size_t>(id.value_number - 1)])))
            << i;
    }
    // The snapshot's points are there bit for bit, X too, in the order they were stored.
    const Points now = committed(dir / "journal.sqlite");
    for (const auto& [gid, points] : snapshot) {
      const auto it = now.find(gid);
      ASSERT_NE(it, now.end());
      ASSERT_GE(it->second.size(), points.size());
      EXPECT_TRUE(std::equal(points.begin(), points.end(), it->second.begin()));
    }
    std::size_t restored = 0;
    for (Series_id id : graph_ids) restored += static_cast<std::size_t>(graph(id)->count());
    EXPECT_EQ(restored, count(now));

    // The recording continues in the same recording, after the restored points.
    const Data_ptr first = graph(graph_ids[0]);
    const int before = first->count();
    const double last = first->x(before - 1);
    run_for(2000);
    ASSERT_GT(first->count(), before);
    EXPECT_GT(first->x(before), last);
    ASSERT_TRUE(
        program->window().journal().store_journal().writer()->sync(std::chrono::seconds(30)));
    const auto recs = Journal_reader(dir / "journal.sqlite").recordings();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].id, recording);
  }
}

TEST_F(Killed_program, SigtermClosesCleanlyAndKeepsTheRecordingRestorable) {
  make_folder(false);
  const auto read = [this](const char* name) {
    std::stringstream s;
    s << std::ifstream(dir / name, std::ios::binary).rdbuf();
    return s.str();
  };
  const std::string graphs = read("lgc.txt");
  start_child();
  wait_for_points(8);
  end_child(SIGTERM);
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0);
  // The close command's files: the settings with the close keys, lnc.txt, lgc.txt.
  const std::string ini = read("ksvmon.ini");
  for (const char* key : {"\r\nmaximized=0\r\n", "\r\nwidth=", "\r\nRo1=", "\r\nMaxY=",
                          "\r\nLastAdapter=KSV Simulator #SIM0001\r\n"})
    EXPECT_NE(ini.find(key), std::string::npos) << key << " in " << ini;
  Net_config config;
  EXPECT_TRUE(config.load(dir / "lnc.txt").read());
  EXPECT_EQ(config.size(), 2u);
  EXPECT_EQ(read("lgc.txt"), graphs);
  // Every stored point is committed, and the recording is offered at the next start.
  const std::size_t replies = value_replies(dir / "log.txt").size();
  const auto recs = Journal_reader(dir / "journal.sqlite").recordings();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].points, static_cast<std::int64_t>(2 * replies));
  ASSERT_TRUE(restorable_recording(recs));
  EXPECT_EQ(restorable_recording(recs)->id, recs[0].id);
}

// Killed first, with the real sync: what the kill leaves is what the question offers.
TEST_F(Killed_program, SigtermDuringTheRestoreQuestionEndsItAndKeepsTheRecording) {
  make_folder(true);
  start_child();
  wait_for_points(8);
  end_child(SIGKILL);
  std::int64_t recording = 0;
  const std::size_t points = count(committed(dir / "journal.sqlite", &recording));
  // Without AutoRecord the next start asks; nobody answers, the session ends.
  write_ini(false);
  const auto separators = [this] {
    std::ifstream in(dir / "log.txt", std::ios::binary);
    int n = 0;
    for (std::string line; std::getline(in, line);)
      n += line.find("]\t--------") != std::string::npos;
    return n;
  };
  start_child();
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (separators() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  std::this_thread::sleep_for(500ms);  // the question is up by now
  ASSERT_EQ(child.state(), QProcess::Running);
  end_child(SIGTERM);
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0);
  const auto recs = Journal_reader(dir / "journal.sqlite").recordings();
  ASSERT_EQ(recs.size(), 1u);
  ASSERT_TRUE(restorable_recording(recs));
  EXPECT_EQ(recs[0].id, recording);
  EXPECT_EQ(static_cast<std::size_t>(recs[0].points), points);
}

// The three signals reach the event loop as they come, through the pipe; none ends the process.
// The recorder service records in the folder; the window started there shows that recording
// live from the journal, says whose it is, and leaves the adapter alone.
TEST_F(Killed_program, TheWindowOnTheRecordersFolderShowsItsRecordingLive) {
  make_folder(false);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "NOTIFY_SOCKET"})
    env.remove(QString::fromLatin1(name));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QStringLiteral(KSV_RECORDER_EXE),
              {QStringLiteral("--dir"), QString::fromStdString(dir.string())});
  ASSERT_TRUE(child.waitForStarted(30000));
  wait_for_points(8);

  start_again();
  TMainFrm& frm = program->window();
  EXPECT_TRUE(frm.following());
  EXPECT_EQ(frm.link().device(), nullptr);
  EXPECT_TRUE(frm.status_panel(4).text().startsWith(
      QStringLiteral("Запись в этой папке ведёт другая программа")));
  const Data_ptr g = graph(graph_ids[0]);
  ASSERT_TRUE(g);
  const int first = g->count();
  EXPECT_GT(first, 0);
  // The recorder goes on; a second of the window's clock later it shows what came meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (graph(graph_ids[0])->count() <= first) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the window did not follow";
    std::this_thread::sleep_for(100ms);
    run_for(1000);
  }
  EXPECT_EQ(program->window().link().device(), nullptr);
  EXPECT_TRUE(prompts.records.empty());
  end_child(SIGTERM);
  EXPECT_EQ(child.exitCode(), 0);
}

TEST(Quit_signals, EachSignalReachesTheEventLoop) {
  Quit_signals quit;
  std::vector<int> got;
  QObject::connect(&quit, &Quit_signals::received, [&got](int n) { got.push_back(n); });
  for (int n : {SIGTERM, SIGINT, SIGHUP}) {
    ASSERT_EQ(::raise(n), 0);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (got.size() < 1 && std::chrono::steady_clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(got, std::vector<int>{n});
    EXPECT_EQ(quit.last_received(), n);
    got.clear();
  }
}
