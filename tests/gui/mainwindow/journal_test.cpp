// The journal of the recording in the main window: it follows the store, brings an unsaved
// recording back at start-up, and a damaged, busy or failing journal never stops the program.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "core/data/chart_line.h"
#include "core/journal/journal_file.h"
#include "core/journal/journal_reader.h"
#include "core/journal/journal_writer.h"
#include "core/journal/recording_file.h"
#include "core/journal/sqlite_db.h"
#include "core/journal/store_journal.h"
#include "core/session/session_journal.h"
#include "gui/common/texts.h"
#include "gui/graphs/graph_list.h"
#include "main_fixture.h"

namespace {

std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

struct Graph_copy {
  Series_id id;
  std::uint32_t colour;
  bool visible;
  std::vector<std::uint64_t> x, y;
  std::vector<std::optional<std::int64_t>> utc;
  bool operator==(const Graph_copy&) const = default;
};

std::vector<Graph_copy> copy_graphs(const Data_store& store) {
  std::vector<Graph_copy> out;
  for (const Data_ptr& g : store) {
    Graph_copy c{g->id(), g->color(), g->visible(), {}, {}, {}};
    for (int i = 0; i < g->count(); ++i) {
      c.x.push_back(bits(g->x(i)));
      c.y.push_back(bits(g->y(i)));
      c.utc.push_back(g->utc_ms(i));
    }
    out.push_back(std::move(c));
  }
  return out;
}

std::string texts_of(const std::vector<Journal_event>& events) {
  std::string out;
  for (const Journal_event& e : events) out += (out.empty() ? "" : ",") + e.text;
  return out;
}

}  // namespace

class Journal_window : public Main_fixture {
 protected:
  // The window goes before wall_ms, which its session's wall clock reads to the end.
  ~Journal_window() override {
    frm.reset();
    sim.reset();
  }
  void SetUp() override {
    write_net_config({0x1A, 0x2B});
    write_graphs({{0x1A, 1}, {0x1A, 2}, {0x2B, 2}});
  }
  void start_recording(const std::string& extra_ini = "") {
    write_ini_connecting(extra_ini);
    start();
    ASSERT_EQ(frm->link().device(), sim->device());
    frm.session().set_wall_clock([this] { return Wall_time{wall_ms, 180}; });
    if (!frm->graphs().recording()) frm->graphs().RecordBtnClick();
    ASSERT_TRUE(frm->graphs().recording());
  }
  void run(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      clock.advance(250);
      wall_ms += 250;
    }
    clock.advance(50);
  }
  Journal_reader reader() const { return Journal_reader(dir / "journal.sqlite"); }
  std::vector<Journal_recording> recordings() const { return reader().recordings(); }
  // Everything queued so far is on the disk.
  void sync() {
    ASSERT_TRUE(frm->journal().store_journal().writer()->sync(std::chrono::seconds(30)));
  }
  void restart() {
    frm.reset();
    sim.reset();
    prompts.clear_records();
    start();
  }
  const Data_store& store() { return frm->graphs().store(); }
  Graph_list& list() { return frm->graphs().graph_list(); }

  std::int64_t wall_ms = 1798699265000;
};

TEST_F(Journal_window, EveryStoredPointAndTheGraphsTableFollowTheStore) {
  start_recording();
  run(8);
  sync();
  auto recs = recordings();
  ASSERT_EQ(recs.size(), 1u);
  const std::int64_t first = recs[0].id;
  std::int64_t stored = 0;
  for (const Data_ptr& g : store()) stored += g->count();
  ASSERT_GT(stored, 0);
  EXPECT_EQ(recs[0].points, stored);
  EXPECT_TRUE(recs[0].open);
  EXPECT_EQ(recs[0].utc_offset_min, utc_offset_minutes(wall_ms));

  // Recoloured, hidden, added, linked and deleted in the list: the table follows, in order.
  frm->graphs().RecordBtnClick();  // stop: the list is editable
  prompts.colors.push_back(QColor(10, 20, 30));
  list().GridMouseDown(Graph_list::col_colour, 1, Qt::LeftButton);
  list().GridMouseDown(Graph_list::col_visible, 2, Qt::LeftButton);
  list().AddBtnClick();
  prompts.answers.push_back(Prompt_service::Answer::yes);
  list().GridMouseDown(Graph_list::col_number, 3, Qt::LeftButton);
  list().DelBtnClick();  // 2B-T and its points go
  sync();
  const auto rows = reader().graphs(first);
  ASSERT_EQ(rows.size(), store().size());
  for (unsigned k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(rows[k].position, static_cast<int>(k));
    EXPECT_EQ(rows[k].address, store().at(k)->id().address);
    EXPECT_EQ(rows[k].value_number, store().at(k)->id().value_number);
    EXPECT_EQ(rows[k].colour, store().at(k)->color());
    EXPECT_EQ(rows[k].visible, store().at(k)->visible());
  }
  EXPECT_EQ(rows[0].colour, 0x1E140Au);
  EXPECT_FALSE(rows[1].visible);
  stored = 0;
  for (const Data_ptr& g : store()) stored += g->count();
  EXPECT_EQ(recordings()[0].points, stored);

  // "Очистка" closes the recording (kept) and begins a new one.
  prompts.answers.push_back(Prompt_service::Answer::yes);
  frm->graphs().ClearBtnClick();
  frm->graphs().RecordBtnClick();
  run(4);
  sync();
  recs = recordings();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_FALSE(recs[0].open);
  EXPECT_TRUE(recs[1].open);
  EXPECT_GT(recs[1].points, 0);

  // A save marks it saved; the next point makes it unsaved again.
  frm->graphs().RecordBtnClick();
  prompts.files.push_back(QString::fromStdString((dir / "run.ngd").string()));
  frm->graphs().save_graphs();
  sync();
  EXPECT_TRUE(recordings()[1].saved);

  // Opening a graph file: a new recording that refers to the file; its points stay there.
  prompts.files.push_back(QString::fromStdString((dir / "run.ngd").string()));
  frm->graphs().open_graphs();
  sync();
  recs = recordings();
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_FALSE(recs[1].open);
  EXPECT_TRUE(recs[2].saved);
  EXPECT_EQ(recs[2].points, 0);
  ASSERT_TRUE(recs[2].source.has_value());
  EXPECT_EQ(recs[2].source->path, std::filesystem::absolute(dir / "run.ngd").string());
  EXPECT_EQ(recs[2].source->points, recs[1].points);
  EXPECT_EQ(reader().graphs(recs[2].id).size(), store().size());

  // Closed without a measurement of its own, it goes: the file holds all of it.
  close();
  Sqlite_db db(dir / "journal.sqlite", SQLITE_OPEN_READONLY);
  EXPECT_EQ(db.scalar_text("SELECT group_concat(text, ',') FROM events"),
            "start,stop,clear,start,stop,save");
  EXPECT_EQ(db.scalar_int("SELECT count(*) FROM recording"), 2);
  EXPECT_EQ(db.scalar_int("SELECT count(*) FROM recording WHERE state = 'open'"), 0);
  // No point is left of a deleted graph.
  EXPECT_EQ(db.scalar_int("SELECT count(*) FROM points WHERE graph NOT IN (SELECT id FROM graph)"),
            0);
}

TEST_F(Journal_window, AnUnsavedRecordingComesBackBitForBitWhenTheUserSaysYes) {
  start_recording();
  run(6);
  frm->graphs().RecordBtnClick();
  prompts.colors.push_back(QColor(200, 10, 99));
  list().GridMouseDown(Graph_list::col_colour, 2, Qt::LeftButton);
  list().GridMouseDown(Graph_list::col_visible, 3, Qt::LeftButton);
  const std::vector<Graph_copy> before = copy_graphs(store());
  std::int64_t points = 0;
  for (const Graph_copy& g : before) points += static_cast<std::int64_t>(g.x.size());
  ASSERT_GT(points, 0);
  frm->end_session();  // as a signal does: no question, the points stay restorable
  EXPECT_TRUE(prompts.records.empty());

  prompts.answers.push_back(Prompt_service::Answer::yes);
  restart();
  ASSERT_EQ(prompts.records.size(), 1u);
  const auto rec = recordings().back();
  EXPECT_EQ(
      prompts.records[0].text,
      QStringLiteral("Обнаружена несохранённая запись от %1 (%2).\nВосстановить её?")
          .arg(QString::fromStdString(journal_time_text(rec.started_utc_ms, rec.utc_offset_min)),
               Rs::points_count(points)));
  EXPECT_EQ(copy_graphs(store()), before);
  EXPECT_EQ(list().row_count(), static_cast<int>(before.size()));
  EXPECT_TRUE(frm->graphs().unsaved());
  // Its events came back with it, for a recording file saved from here on.
  EXPECT_EQ(texts_of(frm->journal().store_journal().events()), "start,stop,restore");

  // The close question guards them; "No" closes the recording and keeps it.
  prompts.answers.push_back(Prompt_service::Answer::no);
  close();
  ASSERT_EQ(prompts.records.size(), 2u);
  EXPECT_EQ(prompts.records[1].text.toStdString(),
            "Измеренные значения не сохранены.\nСохранить их в файл?");
  const auto recs = recordings();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_FALSE(recs[0].open);
  EXPECT_EQ(recs[0].points, points);
  restart();
  EXPECT_TRUE(prompts.records.empty());
}

// An opened recording file stays in its file, as a graph data file does: what a restore brings
// back is the file's points (with their clock times) and the ones measured after it.
TEST_F(Journal_window, AnOpenedRecordingFileComesBackWithThePointsMeasuredAfterIt) {
  start_recording();
  run(6);
  frm->graphs().RecordBtnClick();
  const QString file = QString::fromStdString((dir / "run.ksvrec").string());
  prompts.files.push_back(file);
  frm->graphs().save_graphs();
  prompts.files.push_back(file);
  frm->graphs().open_graphs();
  sync();
  const auto recs = recordings();
  ASSERT_EQ(recs.size(), 2u);
  const std::int64_t in_file = recs[0].points;
  ASSERT_GT(in_file, 0);
  EXPECT_TRUE(recs[1].source.has_value()) << "the opened file is named";
  frm->graphs().RecordBtnClick();
  run(6);
  sync();
  const std::vector<Graph_copy> before = copy_graphs(store());
  std::int64_t points = 0;
  for (const Graph_copy& g : before) points += static_cast<std::int64_t>(g.x.size());
  ASSERT_GT(points, in_file);
  frm.reset();  // gone without a close
  sim.reset();
  prompts.answers.push_back(Prompt_service::Answer::yes);
  start();
  ASSERT_EQ(prompts.records.size(), 1u);
  EXPECT_EQ(copy_graphs(store()), before);
}

// "Сохранить запись…" writes the recording with its events as the journal keeps them (an
// adapter's outage among them) and every value bit for bit; "Открыть" brings it back, events
// too, so that a recording file saved again keeps its history.
TEST_F(Journal_window, SaveRecordingWritesTheEventsAndExactValuesAndOpensAgain) {
  start_recording();
  EXPECT_FALSE(frm->action("SaveRecordingAction").isEnabled()) << "not while recording";
  run(4);
  sim->unplug();
  clock.advance(5);
  QApplication::processEvents();
  sim->replug();
  clock.advance(5);
  ASSERT_TRUE(frm->graphs().recording());
  run(4);
  frm->graphs().RecordBtnClick();
  const std::vector<Graph_copy> before = copy_graphs(store());
  sync();
  const std::vector<Journal_event> journaled = reader().events(recordings().back().id);
  ASSERT_EQ(texts_of(journaled), "start,pause,resume,stop");

  const QString file = QString::fromStdString((dir / "run.ksvrec").string());
  prompts.files.push_back(file);
  QAction& save = frm->action("SaveRecordingAction");
  EXPECT_EQ(save.shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
  EXPECT_TRUE(frm->action("SaveAction").menu()->actions().contains(&save));
  save.trigger();
  ASSERT_EQ(prompts.file_dialogs.size(), 1u);
  EXPECT_EQ(prompts.file_dialogs[0].title.toStdString(), "Сохранение записи");
  EXPECT_EQ(prompts.file_dialogs[0].filters,
            (QStringList{QStringLiteral("Записи без потерь (*.ksvrec)"),
                         QStringLiteral("Все файлы (*.*)")}));
  EXPECT_EQ(prompts.file_dialogs[0].default_suffix, QStringLiteral("ksvrec"));
  EXPECT_TRUE(prompts.records.empty());
  EXPECT_FALSE(frm->graphs().unsaved());

  {
    Sqlite_db db(dir / "run.ksvrec", SQLITE_OPEN_READONLY);
    EXPECT_EQ(db.scalar_text("SELECT group_concat(text, ',') FROM events"),
              "start,pause,resume,stop");
    EXPECT_EQ(db.scalar_int("SELECT count(*) FROM events e JOIN recording r ON r.id = "
                            "e.recording"),
              4);
    EXPECT_EQ(db.scalar_text("SELECT kind FROM file_kind"), "recording");
  }
  EXPECT_EQ(Ksv::journal_events(dir / "run.ksvrec", 1), journaled) << "the journal's times";
  In_memory_chart chart;
  Data_store back(chart, {});
  ASSERT_TRUE(Ksv::load_recording_file(dir / "run.ksvrec", back).read());
  EXPECT_EQ(copy_graphs(back), before);

  // Opened again: the same graphs, and the file's events lead the new recording's.
  prompts.answers.push_back(Prompt_service::Answer::yes);
  frm->graphs().ClearBtnClick();
  prompts.files.push_back(file);
  frm->action("OpenAction").trigger();
  EXPECT_EQ(copy_graphs(store()), before);
  EXPECT_EQ(texts_of(frm->journal().store_journal().events()), "start,pause,resume,stop,open");
  const QString again = QString::fromStdString((dir / "again.ksvrec").string());
  prompts.files.push_back(again);
  save.trigger();
  EXPECT_EQ(texts_of(Ksv::journal_events(dir / "again.ksvrec", 1)), "start,pause,resume,stop,open");
  Data_store twice(chart, {});
  ASSERT_TRUE(Ksv::load_recording_file(dir / "again.ksvrec", twice).read());
  EXPECT_EQ(copy_graphs(twice), before);
}

// A recording left open but saved to a file holds nothing that is not in that file.
TEST_F(Journal_window, AnOpenRecordingThatWasSavedIsNotOffered) {
  start_recording();
  run(4);
  frm->graphs().RecordBtnClick();
  prompts.files.push_back(QString::fromStdString((dir / "run.ngd").string()));
  frm->graphs().save_graphs();
  sync();
  // The files as a power cut leaves them now: the recording open, saved.
  const std::filesystem::path crash = dir / "crash";
  std::filesystem::create_directory(crash);
  for (const char* name : {"journal.sqlite", "journal.sqlite-wal"})
    std::filesystem::copy_file(dir / name, crash / name);
  frm.reset();
  sim.reset();
  for (const char* name : {"journal.sqlite", "journal.sqlite-wal"})
    std::filesystem::copy_file(crash / name, dir / name,
                               std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(recordings().back().open);
  ASSERT_TRUE(recordings().back().saved);
  prompts.clear_records();
  start();
  EXPECT_TRUE(prompts.records.empty());
}

// The journal's files removed under the running program: the file made anew holds the whole
// open recording, not only what came after.
TEST_F(Journal_window, AJournalRemovedWhileRecordingIsMadeAgainWithTheWholeRecording) {
  start_recording();
  run(6);
  sync();
  for (const char* name : {"journal.sqlite", "journal.sqlite-wal", "journal.sqlite-shm"})
    std::filesystem::remove(dir / name);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::int64_t stored = 0;
  bool whole = false;
  while (!whole && std::chrono::steady_clock::now() < deadline) {
    run(4);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!std::filesystem::exists(dir / "journal.sqlite")) continue;
    sync();
    stored = 0;
    for (const Data_ptr& g : store()) stored += g->count();
    const auto recs = recordings();
    whole = !recs.empty() && recs.back().points == stored;
  }
  EXPECT_TRUE(whole) << "stored " << stored;
  const std::vector<Graph_copy> before = copy_graphs(store());
  frm.reset();  // gone without a close
  sim.reset();
  prompts.answers.push_back(Prompt_service::Answer::yes);
  start();
  EXPECT_EQ(copy_graphs(store()), before);
}

// "Отмена" in the restore's progress: the chart stays as lgc.txt made it, and the recording
// stays in the journal, offered again at the next start.
TEST_F(Journal_window, ACancelledRestoreKeepsTheRecordingForTheNextStart) {
  start_recording();
  run(6);
  sync();
  frm.reset();  // gone without a close
  sim.reset();
  prompts.answers.push_back(Prompt_service::Answer::yes);
  prompts.cancel_progress_at = 1;
  start();
  ASSERT_EQ(prompts.records.size(), 1u);
  ASSERT_FALSE(prompts.progress_boxes.empty());
  for (const Data_ptr& g : store()) EXPECT_EQ(g->count(), 0);
  EXPECT_FALSE(frm->graphs().unsaved());
  frm.reset();
  sim.reset();
  prompts.clear_records();
  prompts.cancel_progress_at = 0;
  prompts.answers.push_back(Prompt_service::Answer::yes);
  start();
  ASSERT_EQ(prompts.records.size(), 1u) << "offered again";
  std::int64_t restored = 0;
  for (const Data_ptr& g : store()) restored += g->count();
  EXPECT_GT(restored, 0);
}

TEST_F(Journal_window, NoClosesTheRecordingAndKeepsIt) {
  start_recording();
  run(4);
  frm.reset();  // gone without a close
  sim.reset();
  prompts.answers.push_back(Prompt_service::Answer::no);
  write_ini_connecting();
  start();
  ASSERT_EQ(prompts.records.size(), 1u);
  EXPECT_EQ(frm->graphs().store().at(0)->count(), 0);
  EXPECT_FALSE(frm->graphs().unsaved());
  sync();
  const auto recs = recordings();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_FALSE(recs[0].open);
  EXPECT_GT(recs[0].points, 0);
}

TEST_F(Journal_window, AutoRecordRestoresWithoutAskingAndTheRecordingGoesOn) {
  start_recording("[App]\nAutoRecord=1\n");
  run(6);
  const std::vector<Graph_copy> before = copy_graphs(store());
  const std::int64_t id = frm->journal().store_journal().recording();
  sync();
  frm.reset();  // gone without a close
  sim.reset();
  start();
  EXPECT_TRUE(prompts.records.empty());
  EXPECT_TRUE(frm->graphs().recording());
  const std::vector<Graph_copy> restored = copy_graphs(store());
  ASSERT_EQ(restored.size(), before.size());
  for (std::size_t k = 0; k < before.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_GE(restored[k].x.size(), before[k].x.size());
    EXPECT_TRUE(std::equal(before[k].x.begin(), before[k].x.end(), restored[k].x.begin()));
    EXPECT_TRUE(std::equal(before[k].y.begin(), before[k].y.end(), restored[k].y.begin()));
  }
  // New points come after the restored ones, into the same recording.
  const double last = store().at(0)->x(store().at(0)->count() - 1);
  const int count = store().at(0)->count();
  run(8);
  ASSERT_GT(store().at(0)->count(), count);
  EXPECT_GT(store().at(0)->x(count), last);
  sync();
  EXPECT_EQ(frm->journal().store_journal().recording(), id);
  EXPECT_EQ(recordings().size(), 1u);
}

struct Broken_journal {
  const char* name;
  std::function<void(const std::filesystem::path&)> make;
};

class Broken : public Main_fixture, public ::testing::WithParamInterface<Broken_journal> {};

TEST_P(Broken, TheProgramStartsMovesItAsideAndSaysSo) {
  GetParam().make(dir / "journal.sqlite");
  write_net_config({0x1A});
  write_graphs({{0x1A, 1}});
  write_ini_connecting();
  start();
  ASSERT_EQ(prompts.records.size(), 1u);
  EXPECT_EQ(prompts.records[0].kind, Prompt_service::Kind::error);
  const std::string text = prompts.records[0].text.toStdString();
  EXPECT_EQ(text.rfind("Журнал записи не читается и перенесён в файл\n", 0), 0u) << text;
  std::vector<std::string> aside;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.rfind("journal-", 0) == 0 && n.size() == 30 && n.substr(23) == ".sqlite")
      aside.push_back(n);
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_NE(text.find(aside[0]), std::string::npos);
  int told = 0;
  for (const std::string& l : log()) told += l.rfind("journal moved aside to " + aside[0], 0) == 0;
  EXPECT_EQ(told, 1);
  // A new journal takes the recording.
  frm->graphs().RecordBtnClick();
  for (int i = 0; i < 6; ++i) clock.advance(250);
  ASSERT_TRUE(frm->journal().store_journal().writer()->sync(std::chrono::seconds(30)));
  EXPECT_GT(Journal_reader(dir / "journal.sqlite").recordings().at(0).points, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Journal, Broken,
    ::testing::Values(Broken_journal{"Truncated",
                                     [](const std::filesystem::path& f) {
                                       {
                                         Journal_open_result r = open_journal(
                                             f.parent_path(), std::chrono::system_clock::now());
                                         Journal_writer w(r.file, std::move(r.lock));
                                         const std::int64_t rec = w.new_recording_id(),
                                                            g = w.new_graph_id();
                                         w.begin_recording(Journal_start{rec, 1, 0, "1"});
                                         w.set_graphs(rec, {{g, 0, 0x1A, 1, 0, true}});
                                         for (int i = 0; i < 5000; ++i)
                                           w.append(Journal_point{g, i / 1e5, i * 0.5, 0, false});
                                       }
                                       std::filesystem::resize_file(
                                           f, std::filesystem::file_size(f) / 3);
                                     }},
                      Broken_journal{"RandomBytes",
                                     [](const std::filesystem::path& f) {
                                       std::mt19937 rng(7);
                                       std::string s(16384, '\0');
                                       for (char& c : s) c = static_cast<char>(rng());
                                       std::ofstream(f, std::ios::binary) << s;
                                     }},
                      Broken_journal{"NewerSchema",
                                     [](const std::filesystem::path& f) {
                                       {
                                         Journal_open_result r = open_journal(
                                             f.parent_path(), std::chrono::system_clock::now());
                                       }
                                       Sqlite_db db(f, SQLITE_OPEN_READWRITE);
                                       db.exec("PRAGMA user_version = 99");
                                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// The folder's journal belongs to another running program (the recorder service): the window
// shows that program's recording as it grows, read-only, says so, never opens the adapter and
// leaves the folder's files as they are.
TEST_F(Journal_window, AFolderInUseByAnotherProgramIsFollowedReadOnlyWithoutTheAdapter) {
  Journal_open_result taken = open_journal(dir, std::chrono::system_clock::now());
  ASSERT_TRUE(taken.usable);
  In_memory_chart their_chart;
  Data_store theirs(their_chart, {});
  theirs.add(Series_id{0x1A, 1});
  theirs.add(Series_id{0x1A, 2});
  Journal_writer::Options no_sync;
  no_sync.durable = false;
  Store_journal other(
      std::make_unique<Journal_writer>(taken.file, std::move(taken.lock), no_sync),
      [this] { return wall_ms; }, "1.0.0");
  other.record_started(theirs);
  double x = 0;
  const auto record = [&](int n) {
    for (int i = 0; i < n; ++i, x += 1 / 86400.0, wall_ms += 1000) {
      theirs.add_values(0x1A, {100.0f + i, 20.0f + i}, x, Wall_time{wall_ms, 180});
      other.values_added(theirs, 0x1A, {100.0f + i, 20.0f + i}, x, wall_ms);
    }
    ASSERT_TRUE(other.writer()->sync(std::chrono::seconds(30)));
  };
  record(10);
  write_ini_connecting();
  const std::string ini = read_file("ksvmon.ini"), net = read_file("lnc.txt"),
                    graphs = read_file("lgc.txt");
  start();
  EXPECT_TRUE(frm->following());
  ASSERT_EQ(store().size(), 2u);
  EXPECT_EQ(store().at(0)->count(), 10);
  EXPECT_EQ(frm->status_panel(4).text().toStdString(),
            "Запись в этой папке ведёт другая программа (служба ksvmon-recorder или другая "
            "копия): показана её запись, только просмотр");
  EXPECT_TRUE(frm->status_panel(4).isVisibleTo(frm.get()));

  record(5);
  run(4);  // a second: the journal is looked at again
  EXPECT_EQ(store().at(0)->count(), 15);
  EXPECT_EQ(store().at(1)->line().y(14), 24.0);
  EXPECT_EQ(frm->link().device(), nullptr);  // the simulated adapter was there all along
  EXPECT_FALSE(frm->graphs().recording());
  EXPECT_TRUE(prompts.records.empty());
  frm.reset();
  EXPECT_EQ(read_file("ksvmon.ini"), ini);
  EXPECT_EQ(read_file("lnc.txt"), net);
  EXPECT_EQ(read_file("lgc.txt"), graphs);
  EXPECT_EQ(Journal_reader(dir / "journal.sqlite").recordings().size(), 1u);
}

TEST_F(Journal_window, AJournalThatCannotBeWrittenIsToldOnceAndAgainWhenItWorks) {
  start_recording();
  run(2);
  sync();
  // The folder goes away under the running program (a removed USB stick, say).
  const std::filesystem::path moved = dir.string() + ".away";
  std::filesystem::rename(dir, moved);
  const auto wait_for = [this](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      run(4);  // points keep coming; the health is looked at every second
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  };
  QLabel& panel = frm->status_panel(4);
  ASSERT_TRUE(wait_for([&] { return panel.isVisibleTo(frm.get()); }));
  EXPECT_EQ(panel.text().toStdString(), "Журнал записи недоступен");
  const int before = store().at(0)->count();
  run(8);
  EXPECT_GT(store().at(0)->count(), before);  // the recording goes on in memory
  std::filesystem::rename(moved, dir);
  ASSERT_TRUE(wait_for([&] { return !panel.isVisibleTo(frm.get()); }));
  int failed = 0, healed = 0;
  for (const std::string& l : log()) {
    failed += l.rfind("journal cannot be written: ", 0) == 0;
    healed += l == "journal is written again";
  }
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(healed, 1);
  EXPECT_TRUE(prompts.records.empty());
  sync();
  std::int64_t stored = 0;
  for (const Data_ptr& g : store()) stored += g->count();
  EXPECT_EQ(recordings().at(0).points, stored);  // nothing lost meanwhile
}

TEST_F(Journal_window, StaleTemporaryFilesOfTheFolderGoAtStartUnlessAnotherCopyRunsThere) {
  write_file(".run.ngd.ksvtmp-Ab12Cd", std::string(4096, 'x'));  // a save killed half-way
  write_file("notes.ksvtmp-Ab12Cd", "the user's own");
  {
    // While another copy holds the folder, its files are left alone.
    Journal_lock other = Journal_lock::take(dir / "journal.lock");
    write_ini_connecting();
    start();
    EXPECT_TRUE(exists(".run.ngd.ksvtmp-Ab12Cd"));
    frm.reset();
    sim.reset();
  }
  start();
  EXPECT_FALSE(exists(".run.ngd.ksvtmp-Ab12Cd"));
  EXPECT_TRUE(exists("notes.ksvtmp-Ab12Cd"));
  EXPECT_TRUE(logged("stale temporary file removed: .run.ngd.ksvtmp-Ab12Cd"));
}
