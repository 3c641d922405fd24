/*
 * Drives the graphs page the way a user would and checks recording, clearing, exporting, saving,
 * opening, printing, copying and the read-out of a clicked point. A page test typically fills the
 * store, queues answers and file names in the prompts object, triggers the action, then reads the
 * outcome from the store, the chart, the files on disk and the dialogs that were recorded. The
 * queues must be filled before the action that uses them, and a file dialog that finds no name
 * queued counts as cancelled. Record times are fractions of a day, while the test clock counts
 * milliseconds and moves when a test advances it. The tests of number and time formatting near the
 * end need no page.
 */
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <clocale>
#include <cstring>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>

#include "core/data/graph_file.h"
#include "core/fileio/atomic_file.h"
#include "gui/graphs/readout.h"
#include "page_fixture.h"

namespace {

using Answer = Prompt_service::Answer;
// Tolerance in days, the unit of record times: 1e-9 day is about 0.09 ms, far below the minutes
// and seconds compared here.
constexpr double eps = 1e-9;
// The clock takes milliseconds and record_time() answers in days, so a minute is this number on
// the clock side and the fixture's minute on the other.
constexpr std::uint64_t ms_per_minute = 60000;

// Adds to the page fixture what the file tests share: whole files read and written as raw bytes,
// and the store's content as one comparable string.
class Recording_test : public Page_test {
 protected:
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot stand
  // in a function that returns a string. A file that cannot be read fails the test and the
  // comparison after it still runs.
  std::string read(const QString& file) {
    std::string bytes;
    EXPECT_TRUE(Ksv::read_file(file.toStdString(), bytes));
    return bytes;
  }
  void write(const QString& file, const std::string& bytes) {
    Ksv::write_file_atomic(file.toStdString(), bytes);
  }
  // The same bytes a .ngd save writes, so it can be compared with a saved file as well as with an
  // earlier snapshot. It rounds as that format does, so a test about exact digits must read the
  // store's points instead.
  std::string snapshot() { return Ksv::write_graph_data(store()); }
};

// With the button enabled but the configuration empty, the click ends in a message: no recording,
// no signal, and the caption stays as it was.
TEST_F(Recording_test, start_needs_a_network_configuration) {
  start();
  // A click on a disabled button does nothing in Qt, so without this the test would never reach
  // the configuration check.
  page->set_record_enabled(true);
  QSignalSpy changed(page.get(), &Graphs_page::recording_changed);
  page->record_button().click();
  EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Не задана конфигурация сети")});
  EXPECT_FALSE(page->recording());
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(page->record_button().text(), QStringLiteral("Запись"));
}

// While recording, series can be neither added nor deleted, but clearing stays allowed. Stopping
// brings the buttons and the caption back, and each real change of state sends one signal carrying
// the new state.
TEST_F(Recording_test, start_and_stop_switch_caption_buttons_signal_and_log) {
  config.add(0x1A, u"a");
  start();
  EXPECT_FALSE(page->record_button().isEnabled()) << "no adapter yet";
  page->set_record_enabled(true);
  // The spy is made after the page is set up and before the click, so its count holds nothing but
  // the two switches below.
  QSignalSpy changed(page.get(), &Graphs_page::recording_changed);
  page->record_button().click();
  EXPECT_TRUE(page->recording());
  EXPECT_EQ(page->record_button().text(), QStringLiteral("Стоп"));
  EXPECT_FALSE(list().add_button().isEnabled());
  EXPECT_FALSE(list().del_button().isEnabled());
  EXPECT_TRUE(page->clear_button().isEnabled());
  EXPECT_TRUE(log_view.has(u"start record"));
  page->stop_recording();
  EXPECT_FALSE(page->recording());
  EXPECT_TRUE(list().add_button().isEnabled());
  EXPECT_EQ(page->record_button().text(), QStringLiteral("Запись"));
  EXPECT_TRUE(log_view.has(u"stop record"));
  // Fatal, since the two lines after it index into the recorded signals.
  ASSERT_EQ(changed.count(), 2);
  EXPECT_EQ(changed.at(0).at(0).toBool(), true);
  EXPECT_EQ(changed.at(1).at(0).toBool(), false);
  page->stop_recording();  // not recording: nothing
  EXPECT_EQ(changed.count(), 2);
}

// Record time is counted on from the last stored point, not from the wall clock. Traced: 2 minutes
// recorded, 60 minutes paused, 1 minute recorded again gives 3 minutes, not 63.
TEST_F(Recording_test, restart_after_a_pause_continues_from_the_newest_point) {
  config.add(0x1A, u"a");
  store().add(Series_id{0x1A, 1});
  start();
  // A start at five hours on the clock shows that record time is relative: it must still read 0
  // right after the click.
  clock.set_now(5 * 3600 * 1000);
  // The same handler starts and stops, so the order of the three calls in this test decides what
  // each one does. Called directly, it does not depend on the button being enabled.
  page->RecordBtnClick();
  EXPECT_NEAR(page->record_time(), 0.0, eps);
  clock.advance(2 * ms_per_minute);
  // This point at 2 minutes is the newest one, the place from which the second start goes on.
  store().add_values(0x1A, {1.0f, 2.0f}, page->record_time());
  page->RecordBtnClick();             // stop
  clock.advance(60 * ms_per_minute);  // the pause
  page->RecordBtnClick();             // start again
  clock.advance(ms_per_minute);
  EXPECT_NEAR(page->record_time(), 3 * minute, eps) << "no gap for the pause";
}

// The scroll bar moved back, or left at its right end (where setting it to 100 again signals
// nothing): either way the remembered position is 100 afterwards.
class Clear_test : public Recording_test, public ::testing::WithParamInterface<int> {};

// Runs once for each scroll position. Clearing in mid-recording empties the points but keeps the
// series and the recording itself, sets record time back to zero and puts the window back at its
// starting place.
TEST_P(Clear_test, clear_during_a_recording_restarts_time_and_window) {
  config.add(0x1A, u"a");
  store().add(Series_id{0x1A, 1});
  start();
  page->RecordBtnClick();
  // One reply a minute for 30 minutes, twice the 15-minute window, so the window has moved on and
  // there is something to scroll back to.
  for (int i = 1; i <= 30; ++i) {
    clock.advance(ms_per_minute);
    store().add_values(0x1A, {1.0f, 2.0f}, page->record_time());
    page->follow_latest();
  }
  view().scroll_bar().setValue(GetParam());
  // The first click is answered with no and must leave the 30 points; the second is answered with
  // yes and empties the series.
  prompts.answers.push_back(Answer::no);
  page->clear_button().click();
  EXPECT_EQ(store().at(0)->count(), 30);
  prompts.answers.push_back(Answer::yes);
  page->clear_button().click();
  EXPECT_EQ(prompts.texts().last(),
            QStringLiteral("Все измеренные значения будут удалены.\nПродолжить?"));
  EXPECT_EQ(store().at(0)->count(), 0);
  EXPECT_EQ(store().at(0)->id(), (Series_id{0x1A, 1}));
  EXPECT_TRUE(page->recording());
  // The window after a clear is 15 minutes wide and ends a quarter of a minute past the new zero:
  // from -14.75 to 0.25 minutes.
  EXPECT_NEAR(view().time_min(), -14.75 * minute, eps);
  EXPECT_NEAR(view().time_max(), 0.25 * minute, eps);
  EXPECT_EQ(view().scroll_bar().value(), 100);
  // The bar and the position the view remembers are separate values and are checked separately, as
  // one can be right while the other is stale.
  EXPECT_EQ(view().last_scroll_pos(), 100);
  EXPECT_NEAR(page->record_time(), 0.0, eps);
  EXPECT_FALSE(page->unsaved());
  // Half a record later, the bar moved to 50 moves the window back by half the record.
  for (int i = 1; i <= 20; ++i) {
    clock.advance(ms_per_minute);
    store().add_values(0x1A, {1.0f, 2.0f}, page->record_time());
    page->follow_latest();
  }
  // The record is now 20 minutes long, so moving the bar from 100 to 50 must take the right edge
  // back by 10 minutes. A remembered position left over from before the clear would make this
  // shift come out wrong.
  const double hi = view().time_max();
  view().scroll_bar().setValue(50);
  EXPECT_NEAR(view().time_max(), hi - 10 * minute, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Scroll_positions, Clear_test, ::testing::Values(40, 100));

// Fixes the text form to the byte: cells ten characters wide, two decimals, a tab after every cell
// including the last, and CRLF line ends. A series with fewer points than the longest one gets
// dashes in its place, as the second row shows.
TEST_F(Recording_test, export_writes_the_example_byte_for_byte) {
  two_graphs();
  // Removes the 0-T series, which would otherwise add a third column. The store is changed
  // directly here, so the list's rows are filled again afterwards.
  store().remove(Series_id{});
  list().fill_graph_rows();
  store().at(0)->add_point(0.0, 100.5);
  store().at(0)->add_point(0.1, 99.75);
  store().at(1)->add_point(0.0, 20.1);
  prompts.files.push_back(path("values.txt"));
  page->export_values();
  ASSERT_EQ(prompts.file_dialogs.size(), 1u);
  const auto& d = prompts.file_dialogs[0];
  EXPECT_EQ(d.title, QStringLiteral("Экспорт значений в файл"));
  EXPECT_EQ(
      d.filters,
      (QStringList{QStringLiteral("Файлы Excel (*.xls)"), QStringLiteral("Текстовые файлы (*.txt)"),
                   QStringLiteral("Файлы CSV (*.csv)"), QStringLiteral("Книги Excel (*.xlsx)"),
                   QStringLiteral("Все файлы (*.*)")}));
  // Filter positions count from zero, so 1 is the text filter, in step with the txt suffix offered
  // beside it.
  EXPECT_EQ(d.filter_index, 1);
  EXPECT_EQ(d.default_suffix, QStringLiteral("txt"));
  EXPECT_EQ(d.filter_suffixes, (QStringList{QString(), QString(), QStringLiteral("csv"),
                                            QStringLiteral("xlsx"), QString()}));
  EXPECT_EQ(read(path("values.txt")),
            "      1a-R\t      1a-T\t\r\n"
            "    100.50\t     20.10\t\r\n"
            "     99.75\t      ----\t\r\n");
}

// The file name's ending picks the format, in either letter case: .CSV gives the timestamped
// table, .xlsx a workbook, and .txt the fixed-width text. The CSV has one row per point, with the
// description taken from the configuration.
TEST_F(Recording_test, export_to_a_csv_name_writes_the_timestamped_table) {
  config.add(0x1A, u"Термостат 1");
  two_graphs();
  // The time is UTC in milliseconds with a zone offset in minutes. 1798699265123 is 06:41:05.123
  // UTC on 31 December 2026, and 180 minutes more give the 09:41:05.123+03:00 expected below.
  store().add_values(0x1A, {100.5f, 20.25f}, 0.0, {1798699265123, 180});
  // One second as a fraction of a day, which the table must show as 1 in elapsed_s.
  store().add_values(0x1A, {100.75f, 20.5f}, 1.0 / 86400, {1798699266123, 180});
  // A hidden line is exported all the same: its T rows are expected in the table.
  store().at(1)->set_visible(false);
  // The names are handed out in order, one to each export, so the CSV is written first and the
  // text file second.
  prompts.files = {path("values.CSV"), path("values.txt")};
  page->export_values();
  EXPECT_EQ(read(path("values.CSV")),
            "time,elapsed_s,address,value_kind,description,value\r\n"
            "2026-12-31T09:41:05.123+03:00,0,0000001A,R,Термостат 1,100.5\r\n"
            "2026-12-31T09:41:05.123+03:00,0,0000001A,T,Термостат 1,20.25\r\n"
            "2026-12-31T09:41:06.123+03:00,1,0000001A,R,Термостат 1,100.75\r\n"
            "2026-12-31T09:41:06.123+03:00,1,0000001A,T,Термостат 1,20.5\r\n");
  page->export_values();  // any other name keeps the lab's form
  // The 0-T series has no points. It gives no row in the CSV, yet it still has its column in this
  // header.
  const std::string old_form = read(path("values.txt"));
  prompts.files = {path("values.xlsx")};
  page->export_values();
  EXPECT_EQ(read(path("values.xlsx")).substr(0, 2), "PK") << "a zip container";
  EXPECT_EQ(old_form.substr(0, old_form.find('\n') + 1),
            "      1a-R\t      1a-T\t       0-T\t\r\n");
}

TEST_F(Recording_test, export_to_excel_chooses_the_excel_filter) {
  session->app_settings().export2txt = false;
  start();
  prompts.files.push_back(path("values.xls"));
  page->export_values();
  EXPECT_EQ(prompts.file_dialogs.at(0).filter_index, 0);
  EXPECT_EQ(prompts.file_dialogs.at(0).default_suffix, QStringLiteral("xls"));
  EXPECT_EQ(read(path("values.xls")), "       0-T\t\r\n");
}

TEST_F(Recording_test, failed_save_and_export_say_why_and_keep_the_old_file) {
  two_graphs();
  store().at(0)->add_point(0.0, 1.0);
  // A folder where the file should be: the rename fails, the folder stays.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.ngd")));
  // The second name lies in a folder that does not exist, so the export fails for a different
  // reason than the save does.
  prompts.files = {path("taken.ngd"), path("missing/values.txt")};
  page->save_graphs();
  page->export_values();
  ASSERT_EQ(prompts.records.size(), 2u);
  EXPECT_EQ(prompts.records[0].kind, Prompt_service::Kind::error);
  EXPECT_TRUE(prompts.records[0].text.startsWith(QStringLiteral("Не удалось сохранить графики.")));
  EXPECT_TRUE(prompts.records[0].text.contains(QStringLiteral("taken.ngd")))
      << prompts.records[0].text.toStdString();
  EXPECT_TRUE(
      prompts.records[1].text.startsWith(QStringLiteral("Не удалось экспортировать значения.")));
  EXPECT_TRUE(QFileInfo(path("taken.ngd")).isDir());
  EXPECT_TRUE(page->unsaved()) << "a failed save leaves the points unsaved";
}

// Saves, clears and opens again, then compares snapshots, so every property the .ngd form holds
// must come back. The sample values have few digits, which keeps the format's rounding out of the
// comparison.
TEST_F(Recording_test, save_and_open_round_trip) {
  two_graphs();
  store().add_values(0x1A, {100.5f, 20.25f}, 10.0 / 86400);
  store().add_values(0x1A, {101.5f, 20.5f}, 20.0 / 86400);
  // A hidden line gives the round trip a state that differs from the other lines.
  store().at(1)->set_visible(false);
  const std::string before = snapshot();
  prompts.files.push_back(path("run.ngd"));
  page->save_graphs();
  EXPECT_FALSE(page->unsaved());
  ASSERT_EQ(prompts.file_dialogs.size(), 1u);
  EXPECT_EQ(prompts.file_dialogs[0].title, QStringLiteral("Сохранение файла данных сети"));
  EXPECT_EQ(prompts.file_dialogs[0].filters,
            (QStringList{QStringLiteral("Файлы приложения, 6 значащих цифр, без времени (*.ngd)"),
                         QStringLiteral("Записи без потерь (*.ksvrec)"),
                         QStringLiteral("Все файлы (*.*)")}));
  EXPECT_EQ(prompts.file_dialogs[0].default_suffix, QStringLiteral("ngd"));
  EXPECT_EQ(read(path("run.ngd")), before);

  // Without the clear, an open that did nothing would pass the comparison below.
  prompts.answers.push_back(Answer::yes);
  page->clear_button().click();
  // Something is captured before the open, so that the 0 expected afterwards shows that opening
  // lets go of a line that is being replaced.
  view().capture_item_click(1);
  // Counted before the open: the same number afterwards means that the new lines took the place of
  // the old ones instead of joining them.
  const int plotted = view().plot().graphCount();
  prompts.files.push_back(path("run.ngd"));
  page->open_graphs();
  EXPECT_EQ(prompts.file_dialogs.back().title, QStringLiteral("Открытие файла данных сети"));
  EXPECT_EQ(prompts.file_dialogs.back().filters,
            (QStringList{QStringLiteral("Файлы приложения и записи (*.ngd *.ksvrec)"),
                         QStringLiteral("Файлы приложения (*.ngd)"),
                         QStringLiteral("Записи без потерь (*.ksvrec)"),
                         QStringLiteral("Все файлы (*.*)")}));
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(view().plot().graphCount(), plotted) << "the old lines left the chart";
  EXPECT_EQ(list().row_count(), 3);
  EXPECT_EQ(view().capture(), 0);
  // The window ends at the newest point read from the file, 20 seconds into the record.
  EXPECT_NEAR(view().time_max(), 20.0 / 86400, eps);
  EXPECT_FALSE(page->unsaved());
}

// A .ksvrec keeps what a .ngd rounds away: the values to the last bit and every clock time; it
// opens again by its content, whatever its name.
TEST_F(Recording_test, a_recording_file_keeps_every_digit_and_clock_time) {
  two_graphs();
  const double x = 11.6 + 0.334 / 86400;  // 11.6 days in: a .ngd keeps 8.6 s of it
  store().add_values(0x1A, {1000.0025f, 20.0001f}, x, {1798699265123, 180});
  // The expected values are taken from the store rather than from the literals, since a float near
  // 1000 cannot hold 1000.0025 exactly. What the store held is what must come back, and it is
  // compared without a tolerance.
  const double r = store().at(0)->y(0), t = store().at(0)->x(0);
  prompts.files.push_back(path("run.ksvrec"));
  page->save_graphs();
  EXPECT_FALSE(page->unsaved());
  // The new name has an ending that neither format uses, so the open has nothing but the content
  // to go by.
  ASSERT_TRUE(QFile::rename(path("run.ksvrec"), path("renamed.dat")));

  // Empties the first series, so that the point checked below can have come from nowhere but the
  // file.
  store().at(0)->clear();
  prompts.files.push_back(path("renamed.dat"));
  page->open_graphs();
  ASSERT_EQ(store().at(0)->count(), 1);
  EXPECT_EQ(store().at(0)->y(0), r);
  EXPECT_EQ(store().at(0)->x(0), t);
  EXPECT_EQ(store().at(0)->utc_ms(0), 1798699265123);
  EXPECT_EQ(store().utc_offset_min(), 180);
  EXPECT_FALSE(page->unsaved());
}

// The file named on the command line opens without a dialog, after the same question about
// unsaved points, and its folder is where the next dialog starts.
TEST_F(Recording_test, a_file_given_on_the_command_line_opens_without_a_dialog) {
  two_graphs();
  store().add_values(0x1A, {100.5f, 20.25f}, 10.0 / 86400);
  const std::string before = snapshot();
  prompts.files.push_back(path("run.ngd"));
  page->save_graphs();
  // Makes the store differ from the file, which brings up the question on opening and lets the
  // snapshot tell whether the file was read.
  store().add_values(0x1A, {101.5f, 20.5f}, 20.0 / 86400);  // unsaved again
  const std::size_t dialogs = prompts.file_dialogs.size();

  prompts.answers.push_back(Answer::cancel);  // keep the points: nothing opens
  page->open_file(path("run.ngd"));
  EXPECT_NE(snapshot(), before);
  EXPECT_TRUE(page->unsaved());
  // No gives up the second point, and the store returns to what was saved.
  prompts.answers.push_back(Answer::no);  // let them go
  page->open_file(path("run.ngd"));
  EXPECT_EQ(snapshot(), before);
  EXPECT_FALSE(page->unsaved());
  EXPECT_EQ(prompts.file_dialogs.size(), dialogs) << "no file dialog";
  EXPECT_EQ(page->last_dir(), QFileInfo(path("run.ngd")).absolutePath());

  // Nothing is unsaved at this moment, so no answer has to be queued. The missing file leads
  // straight to the error message.
  page->open_file(path("none.ngd"));
  ASSERT_FALSE(prompts.records.empty());
  EXPECT_EQ(prompts.records.back().kind, Prompt_service::Kind::error);
  EXPECT_EQ(snapshot(), before) << "a file that cannot be read leaves the graphs";
}

// The dialogs start where the user chose a file last, the documents folder (or home) before
// that or when that folder is gone; never in the process's working folder.
TEST_F(Recording_test, file_dialogs_start_in_the_folder_used_last) {
  // Four dialogs are opened in turn: open, save, open, export. A name is queued for the save
  // alone; the other three are cancelled, and a cancelled dialog must not change the remembered
  // folder.
  start();
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString first = QFileInfo(documents).isDir() ? documents : QDir::homePath();
  ASSERT_NE(first, QDir::currentPath()) << "the test cannot tell the two apart";
  // This folder is never created, so the dialog has to fall back, while the remembered name itself
  // stays as it was.
  page->set_last_dir(dir.filePath(QStringLiteral("gone")));
  page->open_graphs();  // cancelled: the folder stays as it was
  EXPECT_EQ(prompts.file_dialogs.at(0).directory, first);
  EXPECT_EQ(page->last_dir(), dir.filePath(QStringLiteral("gone")));

  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("run")));
  prompts.files.push_back(dir.filePath(QStringLiteral("run/a.ngd")));
  page->save_graphs();
  EXPECT_EQ(page->last_dir(), dir.filePath(QStringLiteral("run")));
  page->open_graphs();
  page->export_values();
  ASSERT_EQ(prompts.file_dialogs.size(), 4u);
  // The save dialog still starts in the fallback folder, because the new folder is chosen inside
  // it. The two dialogs after it start in that new folder.
  EXPECT_EQ(prompts.file_dialogs[1].directory, first);
  EXPECT_EQ(prompts.file_dialogs[2].directory, dir.filePath(QStringLiteral("run")));
  EXPECT_EQ(prompts.file_dialogs[3].directory, dir.filePath(QStringLiteral("run")));
}

// Opening, saving and exporting show their progress with the file's name, and "Отмена" leaves
// everything as it was: the shown graphs, the old file whole, no temporary file beside it.
TEST_F(Recording_test, long_file_work_shows_progress_and_a_cancel_changes_nothing) {
  // Three saves are cancelled, then one save runs to its end, then an open is cancelled and
  // finally an open succeeds. The same file and snapshot serve throughout, so the order of these
  // parts matters.
  two_graphs();
  // 20000 replies a second apart make the work long enough for its progress to be reported and
  // cancelled.
  for (int i = 0; i < 20000; ++i) store().add_values(0x1A, {100.0f + i, 20.0f}, i / 86400.0);
  const std::string shown = snapshot();
  const QString ngd = path("run.ngd"), txt = path("values.txt"), csv = path("values.csv");
  // Old content in each target makes an overwrite visible, and the list of files taken below
  // already includes them.
  for (const QString& f : {ngd, txt, csv}) write(f, "old\r\n");
  // Hidden files are listed too, so a temporary file left behind shows up even if its name starts
  // with a dot.
  const auto folder = [this] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); };
  const QStringList files = folder();

  const struct {
    std::function<void()> run;
    QString file, title;
  } saves[] = {
      {[this] { page->save_graphs(); }, ngd, QStringLiteral("Сохранение файла данных сети")},
      {[this] { page->export_values(); }, txt, QStringLiteral("Экспорт значений в файл")},
      {[this] { page->export_values(); }, csv, QStringLiteral("Экспорт значений в файл")}};
  for (const auto& c : saves) {
    prompts.clear_records();
    prompts.files.push_back(c.file);
    // The request to cancel is used up by one run, so it is set again on each pass, and the
    // uncancelled runs further down need no reset.
    prompts.cancel_progress_at = 1;
    c.run();
    ASSERT_EQ(prompts.progress_boxes.size(), 1u) << c.file.toStdString();
    EXPECT_EQ(prompts.progress_boxes[0].title, c.title);
    EXPECT_EQ(prompts.progress_boxes[0].text, QDir::toNativeSeparators(c.file));
    EXPECT_FALSE(prompts.progress_boxes[0].open) << "closed when the work ends";
    EXPECT_EQ(read(c.file), "old\r\n") << c.file.toStdString();
    EXPECT_EQ(folder(), files) << c.file.toStdString();
    EXPECT_TRUE(prompts.records.empty()) << "a cancel is no error";
  }
  EXPECT_TRUE(page->unsaved()) << "a cancelled save saved nothing";

  // Uncancelled, the save is told to its end; then an open of it is cancelled.
  prompts.clear_records();
  prompts.files.push_back(ngd);
  page->save_graphs();
  ASSERT_EQ(prompts.progress_boxes.size(), 1u);
  // A completed save must have moved its progress to the total, not just closed the box.
  EXPECT_TRUE(prompts.progress_boxes[0].orderly);
  EXPECT_EQ(prompts.progress_boxes[0].done, prompts.progress_boxes[0].total);
  EXPECT_EQ(read(ngd), shown);
  EXPECT_FALSE(page->unsaved());

  prompts.answers.push_back(Answer::yes);
  page->clear_button().click();
  // Taken after the clear, so that a cancelled open that had already put some points into the
  // store would differ from it.
  const std::string cleared = snapshot();
  const int plotted = view().plot().graphCount();
  prompts.clear_records();
  prompts.files.push_back(ngd);
  prompts.cancel_progress_at = 1;
  page->open_graphs();
  ASSERT_EQ(prompts.progress_boxes.size(), 1u);
  EXPECT_EQ(prompts.progress_boxes[0].title, QStringLiteral("Открытие файла данных сети"));
  EXPECT_EQ(prompts.progress_boxes[0].text, QDir::toNativeSeparators(ngd));
  EXPECT_FALSE(prompts.progress_boxes[0].open);
  EXPECT_EQ(snapshot(), cleared);
  EXPECT_EQ(view().plot().graphCount(), plotted);
  EXPECT_TRUE(prompts.records.empty()) << "a cancel is no error";

  prompts.files.push_back(ngd);
  page->open_graphs();
  EXPECT_EQ(snapshot(), shown);
  // The records were not cleared since the cancelled open, so the last box is the one of this
  // open. At least two updates mean the box moved during the work.
  EXPECT_GE(prompts.progress_boxes.back().updates, 2);
}

// The dialog's name reaches the file system as Qt itself would spell it.
TEST_F(Recording_test, save_and_open_under_a_cyrillic_name) {
  two_graphs();
  store().add_values(0x1A, {100.5f, 20.25f}, 10.0 / 86400);
  const std::string before = snapshot();
  const QString file = dir.filePath(QStringLiteral("замер №1.ngd"));
  // One name for the save and one for the open.
  prompts.files = {file, file};
  page->save_graphs();
  // Looks for the file through Qt itself. A name misspelt in the same way on saving and on opening
  // would still survive the round trip below, but not this check.
  ASSERT_TRUE(QFile::exists(file));
  EXPECT_TRUE(prompts.records.empty());
  prompts.answers.push_back(Answer::yes);
  page->clear_button().click();
  page->open_graphs();
  EXPECT_EQ(snapshot(), before);
}

// A file that is not a graph file, or none at all, is said so by name; the graphs stay.
TEST_F(Recording_test, damaged_or_missing_file_says_so_and_leaves_the_graphs_as_they_were) {
  two_graphs();
  store().add_values(0x1A, {1.0f, 2.0f}, 0.001);
  // Marks the points as saved, so that no open in the loop stops at a question. It also lets the
  // later check show that a failed open does not make them count as unsaved.
  page->mark_saved();
  const std::string before = snapshot();
  const int plotted = view().plot().graphCount();
  // Starts with a proper header and one point and breaks off in a second header. A reader that
  // filled the store while parsing would leave this half behind.
  write(path("bad.ngd"), "(00001a 1) ff0000 1\r\n0.1 2\r\n(junk\r\n");
  write(path("empty.ngd"), "");
  write(path("picture.png"), "\x89PNG\r\n\x1a\n");
  const QString not_graphs = QStringLiteral("Файл не является файлом графиков или повреждён:\n");
  const struct {
    const char* name;
    QString text;
  } cases[] = {{"bad.ngd", not_graphs},
               {"empty.ngd", not_graphs},
               {"picture.png", not_graphs},
               {"absent.ngd", QStringLiteral("Не удалось открыть файл графиков:\n")}};
  // A file that exists but cannot be parsed and a file that is absent get different texts, each
  // followed by the full path in the system's own spelling. Neither the store nor the chart may
  // change.
  for (const auto& c : cases) {
    prompts.clear_records();
    prompts.files.push_back(path(c.name));
    page->open_graphs();
    EXPECT_EQ(snapshot(), before) << c.name;
    EXPECT_EQ(view().plot().graphCount(), plotted) << c.name;
    EXPECT_FALSE(page->unsaved()) << c.name;
    ASSERT_EQ(prompts.records.size(), 1u) << c.name;
    EXPECT_EQ(prompts.records[0].kind, Prompt_service::Kind::error);
    EXPECT_EQ(prompts.records[0].text, c.text + QDir::toNativeSeparators(path(c.name)));
  }
}

// Goes through the three answers: cancel stops, no goes on without saving, and yes goes on once
// the save has really happened. A yes followed by a cancelled save dialog counts as a stop, or the
// points would be lost.
TEST_F(Recording_test, unsaved_points_are_offered_for_saving_before_open_and_close) {
  two_graphs();
  EXPECT_TRUE(page->confirm_discard()) << "nothing to lose, no question";
  EXPECT_TRUE(prompts.records.empty());
  store().add_values(0x1A, {1.0f, 2.0f}, 0.001);
  ASSERT_TRUE(page->unsaved());

  prompts.answers.push_back(Answer::cancel);
  page->open_graphs();
  EXPECT_EQ(prompts.records.back().kind, Prompt_service::Kind::warning);
  EXPECT_TRUE(prompts.file_dialogs.empty()) << "Cancel stops the open";

  prompts.answers.push_back(Answer::cancel);
  EXPECT_FALSE(page->confirm_discard());
  prompts.answers.push_back(Answer::yes);  // then the save dialog is cancelled
  EXPECT_FALSE(page->confirm_discard());
  // No lets the caller go on but does not mark the points as saved, which is why the open below
  // asks once more.
  prompts.answers.push_back(Answer::no);
  EXPECT_TRUE(page->confirm_discard());

  prompts.answers.push_back(Answer::yes);
  // The first name goes to the save and the second to the open that follows it. The dialogs
  // recorded so far are dropped, as the cancelled save above left one behind.
  prompts.files = {path("kept.ngd"), path("kept.ngd")};
  prompts.file_dialogs.clear();
  page->open_graphs();
  ASSERT_EQ(prompts.file_dialogs.size(), 2u);
  EXPECT_EQ(prompts.file_dialogs[0].title, QStringLiteral("Сохранение файла данных сети"));
  EXPECT_EQ(prompts.file_dialogs[1].title, QStringLiteral("Открытие файла данных сети"));
  EXPECT_EQ(store().at(0)->count(), 1);
  EXPECT_FALSE(page->unsaved());
  EXPECT_TRUE(page->confirm_discard());
}

// The printed page is read back with pdftotext (poppler-utils): every label of the chart on
// the screen must be on it, as text, on a landscape page.
TEST_F(Recording_test, print_puts_every_label_of_the_screen_on_a_landscape_page) {
  two_graphs();
  for (int i = 0; i <= 20; ++i)
    store().add_values(0x1A, {float(100 + i), float(i) * 0.5f}, i * 10.0 / 86400);
  view().value_auto_box().click();
  // The tick labels are computed during a replot, so those read below belong to the new value
  // range only after this.
  view().plot().replot();
  QStringList labels;
  for (const QString& l : view().plot().yAxis2->tickVectorLabels()) labels << l;
  for (const QString& l : view().plot().xAxis->tickVectorLabels()) labels << l;
  // Guards the loop further down: with no labels to look for, it would pass without checking
  // anything.
  ASSERT_GE(labels.size(), 6);

  page->set_last_dir(dir.path());
  // No print file is queued yet, so this call is cancelled and must write nothing, though the
  // folder it offers is recorded.
  page->print_chart();  // cancelled: nothing
  EXPECT_FALSE(QFile::exists(path("chart.pdf")));
  // The dialog offers a file in the folder of the last file chosen.
  ASSERT_EQ(prompts.print_folders.size(), 1u);
  EXPECT_EQ(prompts.print_folders[0], dir.path());
  prompts.print_files.push_back(path("chart.pdf"));
  page->print_chart();
  const std::string pdf = read(path("chart.pdf"));
  ASSERT_EQ(pdf.substr(0, 4), "%PDF");

  QProcess text;
  // The final dash sends the text to standard output. It is then split at white space, so a label
  // counts as found when it is a whole word of the page, not a part of a longer number.
  text.start(QStringLiteral("pdftotext"),
             {QStringLiteral("-raw"), path("chart.pdf"), QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(60000)) << "pdftotext (poppler-utils) must be installed";
  const QStringList words =
      QString::fromUtf8(text.readAllStandardOutput())
          .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  for (const QString& l : labels)
    EXPECT_TRUE(words.contains(l))
        << l.toStdString() << " missing; page: " << words.join(QLatin1Char(' ')).toStdString();

  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {path("chart.pdf")});
  ASSERT_TRUE(info.waitForFinished(60000));
  const QString out = QString::fromUtf8(info.readAllStandardOutput());
  // The size is given as width by height, so a first number greater than the second means
  // landscape.
  const QRegularExpressionMatch size =
      QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(out);
  ASSERT_TRUE(size.hasMatch()) << out.toStdString();
  EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble()) << "landscape";
}

namespace {

// Returns a PDF's text with -layout, which keeps the cells of a table row side by side, as the
// match on a whole row of statistics needs.
QString pdf_text(const QString& file) {
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
  EXPECT_TRUE(text.waitForFinished(60000)) << "pdftotext (poppler-utils) must be installed";
  return QString::fromUtf8(text.readAllStandardOutput());
}

}  // namespace

// The printed report: header, legend with the descriptions as text, statistics of the shown
// range, page numbers; 16 graphs on one page, the 17th on a second.
TEST_F(Recording_test, print_gives_a_report_with_legend_statistics_and_page_numbers) {
  // Eight addresses with two series each make exactly 16 graphs, the most that fit one page. The
  // digit in the description is built by adding to the character 0, which works for a up to 9.
  for (std::uint32_t a = 1; a <= 8; ++a)
    config.add(0x1A0 + a, u"Ванна №" + std::u16string(1, char16_t(u'0' + a)));
  start();
  // The 0-T series would be a seventeenth graph and push the report onto a second page.
  store().remove(Series_id{});
  for (std::uint32_t a = 1; a <= 8; ++a) {
    store().add({0x1A0 + a, 1});
    store().add({0x1A0 + a, 2});
  }
  list().fill_graph_rows();
  // Four replies 10 seconds apart, so the record runs from 09:41:05 to 09:41:35 and the first
  // graph goes from 100.25 to 103.25.
  for (int i = 0; i < 4; ++i)
    for (std::uint32_t a = 1; a <= 8; ++a)
      store().add_values(0x1A0 + a, {100.25f + float(i), 20.5f}, i * 10.0 / 86400,
                         {1798699265123 + i * 10000, 180});
  view().value_auto_box().click();
  view().plot().replot();
  prompts.print_files.push_back(path("report.pdf"));
  page->print_chart();
  const QString one = pdf_text(path("report.pdf"));
  EXPECT_TRUE(one.contains(QStringLiteral("ksvmon"))) << one.toStdString();
  EXPECT_TRUE(one.contains(QStringLiteral("отчёт о записи")));
  EXPECT_TRUE(one.contains(QStringLiteral("Напечатано: ")));
  EXPECT_TRUE(one.contains(QStringLiteral("Запись: 31.12.2026 09:41:05 — 31.12.2026 09:41:35")))
      << one.toStdString();
  EXPECT_TRUE(one.contains(QStringLiteral("несохранённая запись")));
  for (int a = 1; a <= 8; ++a) EXPECT_TRUE(one.contains(QStringLiteral("Ванна №%1").arg(a))) << a;
  EXPECT_TRUE(one.contains(QStringLiteral("000001A1")));
  // The first graph's row: last value, then n, min, max, mean, SD over the shown range only.
  const Series_stats shown = series_stats(*store().at(0), view().time_min(), view().time_max());
  ASSERT_GT(shown.n, 0);
  // If the window held all four points, statistics over the whole record would look the same as
  // those over the shown range, and the test could not tell them apart.
  ASSERT_LT(shown.n, 4) << "the test wants a range narrower than the record";
  // The count goes in first and the other four together, so none of the inserted text is taken for
  // a placeholder. The numbers are escaped because a dot in a pattern would match any character.
  const QString row =
      QStringLiteral("000001A1\\s+R\\s+Ванна №1\\s+103\\.25\\s+%1\\s+%2\\s+%3\\s+%4\\s+%5")
          .arg(shown.n)
          .arg(QRegularExpression::escape(report_number(shown.min)),
               QRegularExpression::escape(report_number(shown.max)),
               QRegularExpression::escape(report_number(shown.mean)),
               QRegularExpression::escape(report_number(shown.sd)));
  EXPECT_TRUE(one.contains(QRegularExpression(row))) << row.toStdString() << "\n"
                                                     << one.toStdString();
  EXPECT_TRUE(one.contains(QStringLiteral("Страница 1 из 1")));
  EXPECT_FALSE(one.contains(QChar(u'\f') + QStringLiteral("Страница"))) << "one page";

  // The seventeenth graph. Its address is not in the configuration, so the report has to list it
  // by address without a description.
  store().add({0x1A9, 1});
  store().at(store().size() - 1)->add_point(0, 5.0);
  list().fill_graph_rows();
  prompts.print_files.push_back(path("report2.pdf"));
  page->print_chart();
  const QString two = pdf_text(path("report2.pdf"));
  EXPECT_TRUE(two.contains(QStringLiteral("Страница 1 из 2")));
  EXPECT_TRUE(two.contains(QStringLiteral("Страница 2 из 2")));
  EXPECT_TRUE(two.contains(QStringLiteral("000001A9")));
}

TEST_F(Recording_test, copy_puts_a_picture_of_the_chart_on_the_clipboard) {
  start();
  // Emptied first, so that a picture found afterwards comes from this copy.
  QApplication::clipboard()->clear();
  page->copy_chart();
  const QImage image = QApplication::clipboard()->image();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), view().plot().size());
}

// Clicks are placed by converting the point's time and value to pixels, first for a point without
// a clock time and then for the same point with one. The second text is the first with the time of
// measurement added.
TEST_F(Recording_test, clicking_a_point_shows_it_in_the_status_bar) {
  store().add(Series_id{0x1A, 1});
  Chart_settings s;
  s.raxis = 3;  // -20 .. 20
  start(s);
  store().add_values(0x1A, {12.5f, 0.0f}, (3600.0 + 125.0) / 86400);
  // The point lies at 3725 s, or about 0.043 day, well inside this range of 0.1 day.
  view().set_time_range(0, 0.1);
  // Lays the plot out with the new range, so that the pixel position computed below is where the
  // point is really drawn.
  view().plot().replot();
  QSignalSpy readout(page.get(), &Graphs_page::readout_changed);
  QCustomPlot& plot = view().plot();
  const QPoint at(int(plot.xAxis->coordToPixel((3600.0 + 125.0) / 86400)),
                  int(plot.yAxis2->coordToPixel(12.5)));
  QTest::mouseClick(&plot, Qt::LeftButton, {}, at);
  ASSERT_EQ(readout.count(), 1);
  EXPECT_EQ(readout.at(0).at(0).toString(),
            Readout::point_text((3600.0 + 125.0) / 86400, 12.5, QLocale()));
  // 60 pixels above the point, too far off to count as a click on it; the signal count must stay
  // at 1.
  QTest::mouseClick(&plot, Qt::LeftButton, {}, QPoint(at.x(), at.y() - 60));
  EXPECT_EQ(readout.count(), 1) << "a click beside the line shows nothing";

  // A measured point also shows when it was measured, in the recording's zone.
  store().clear_values();
  // Same time and value as before, so the pixel position worked out earlier still hits the point.
  store().add_values(0x1A, {12.5f, 0.0f}, (3600.0 + 125.0) / 86400, {1798699265123, 180});
  view().plot().replot();
  QTest::mouseClick(&plot, Qt::LeftButton, {}, at);
  ASSERT_EQ(readout.count(), 2);
  EXPECT_EQ(readout.at(1).at(0).toString(),
            Readout::point_text((3600.0 + 125.0) / 86400, 12.5, QLocale()) +
                QStringLiteral(", время 31.12.2026 09:41:05.123"));
}

struct Readout_case {
  double value;
  const char* text;
};
class Readout_numbers : public ::testing::TestWithParam<Readout_case> {};

// Rounds to seven significant digits, drops trailing zeros and changes to an exponent for very
// large and very small numbers.
TEST_P(Readout_numbers, seven_significant_digits) {
  EXPECT_EQ(Readout::general_text(GetParam().value, QLocale::c()),
            QString::fromLatin1(GetParam().text));
}

// The pairs sit on both sides of each switch: 1234567.4 still fits seven digits and stays plain,
// while 12345678 does not. 9999999.6 rounds up to ten million first and so becomes 1E7. On the
// small side 0.00001 stays plain and 0.0000015 becomes 1.5E-6.
INSTANTIATE_TEST_SUITE_P(
    Values, Readout_numbers,
    ::testing::Values(Readout_case{12.5, "12.5"}, Readout_case{0, "0"},
                      Readout_case{-3.14159265, "-3.141593"}, Readout_case{1234567.4, "1234567"},
                      Readout_case{12345678, "1.234568E7"}, Readout_case{0.00001, "0.00001"},
                      Readout_case{0.0000015, "1.5E-6"}, Readout_case{9999999.6, "1E7"}));

// Qt sets the C locale from the environment; a comma there must not leak into the read-out.
TEST(Readout, a_comma_c_locale_changes_nothing) {
  // setlocale returns null when the system does not have the locale; the test is then skipped, as
  // it would prove nothing.
  if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr) GTEST_SKIP() << "no ru_RU.UTF-8";
  const QString fixed = Readout::general_text(1088.78, QLocale::c());
  const QString sci = Readout::general_text(0.0000015, QLocale::c());
  // The locale belongs to the whole process, so it is set back before the checks, and later tests
  // do not run with a decimal comma.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(fixed, QStringLiteral("1088.78"));
  EXPECT_EQ(sci, QStringLiteral("1.5E-6"));
}

// Hours are not wrapped at 24: 1.5 days read 36:00:00. 3725 s read 1:02:05, the hour without a
// leading zero. The German locale turns the value's decimal point into a comma.
TEST(Readout, time_counts_hours_past_a_day_and_uses_the_locale) {
  EXPECT_EQ(Readout::elapsed_text((3600.0 + 125.0) / 86400, QLocale::c()),
            QStringLiteral("1:02:05"));
  EXPECT_EQ(Readout::elapsed_text(1.5, QLocale::c()), QStringLiteral("36:00:00"));
  EXPECT_EQ(Readout::point_text(0.5, 2.25, QLocale(QLocale::German)),
            QStringLiteral("X = 12:00:00, Y = 2,25"));
}

}  // namespace

namespace {

// Points that arrive within one turn of the event loop share a single replot, which is queued and
// not drawn at once. Drawing for each of the 200 replies would make a busy network slow the window
// down.
TEST_F(Recording_test, a_burst_of_replies_repaints_the_chart_once) {
  store().add(Series_id{0x1A, 1});
  store().add(Series_id{0x1A, 2});
  start();
  // Lets the replot left over from the start happen before the spy begins to count.
  QCoreApplication::processEvents();
  QSignalSpy replots(&view().plot(), &QCustomPlot::afterReplot);
  for (int i = 0; i < 200; ++i) {
    store().add_values(0x1A, {1.0f + i, 2.0f}, i / 86400.0);
    page->show_values(0x1A, {1.0f + i, 2.0f});
    page->follow_latest();
  }
  // Nothing may be drawn while the loop above keeps control; the queued replot runs when events
  // are processed next.
  EXPECT_EQ(replots.count(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(replots.count(), 1);
}

}  // namespace

// The value column's text is "%8.2f" of the value, whatever the value: halves that round either
// way in binary, signs, widths past eight, and what is not a number.
TEST(Value_cell_text, IsPrintfsFixedTwoDecimalsInEight) {
  // Two examples: 2.675f is stored slightly below 2.675 and so gives 2.67 padded to eight
  // characters, and -0.004f keeps its sign as -0.00. 1e30f is far wider than eight characters and
  // must not be cut.
  const float cases[] = {0.0f,
                         -0.0f,
                         0.005f,
                         0.015f,
                         -0.004f,
                         2.675f,
                         109.7351f,
                         -273.15f,
                         12345.675f,
                         99999.995f,
                         1e30f,
                         -3.4e38f,
                         1.0e-40f,
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  // printf itself supplies the expected text, so a faster or different way of formatting the cell
  // has to agree with it in every one of these cases.
  for (const float v : cases)
    EXPECT_EQ(Graphs_page::value_cell_text(v), QString::asprintf("%8.2f", static_cast<double>(v)))
        << v;
}
