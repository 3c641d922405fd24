// The log view's search: Ctrl+F, F3 and the find dialog.

#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <algorithm>

#include "gui/log/find_dialog.h"
#include "main_fixture.h"

class Log_search : public ::testing::Test {
 protected:
  Log_search() : page(nullptr) {
    for (const char* line : {"alpha beta", "Beta gamma", "betamax", "beta end"})
      page.log_view().append_line(std::u16string(QString::fromLatin1(line).toStdU16String()));
    page.show();
    page.activateWindow();
    page.log_view().setFocus();
    QApplication::processEvents();
  }
  QString selection() { return page.log_view().textCursor().selectedText(); }
  int selection_start() { return page.log_view().textCursor().selectionStart(); }

  Log_page page;
};

TEST_F(Log_search, AppendedLinesLeaveCaretAndSelectionAlone) {
  Log_text_view& view = page.log_view();
  EXPECT_FALSE(view.textCursor().hasSelection());
  EXPECT_EQ(view.textCursor().position(), 0);

  QTextCursor c = view.textCursor();
  c.setPosition(6);
  c.setPosition(10, QTextCursor::KeepAnchor);
  view.setTextCursor(c);
  view.append_line(u"one more");
  EXPECT_EQ(selection().toStdString(), "beta");

  // A caret at the very end stays at that offset: the new line comes after it.
  c.movePosition(QTextCursor::End);
  view.setTextCursor(c);
  const int end = c.position();
  view.append_line(u"and another");
  EXPECT_FALSE(view.textCursor().hasSelection());
  EXPECT_EQ(view.textCursor().position(), end);
}

TEST_F(Log_search, FindShowsTheDialogOnlyWithTheViewFocused) {
  page.command_edit().setFocus();
  QApplication::processEvents();
  if (page.log_view().hasFocus()) GTEST_SKIP() << "no focus handling on this platform";
  page.FindActionExecute();
  EXPECT_FALSE(page.find_dialog().isVisible());
  page.log_view().setFocus();
  page.FindActionExecute();
  EXPECT_TRUE(page.find_dialog().isVisible());
}

TEST_F(Log_search, FindNextWithEmptyTextOpensTheDialogWithTheSelection) {
  QTextCursor c = page.log_view().textCursor();
  c.setPosition(6);
  c.setPosition(10, QTextCursor::KeepAnchor);
  page.log_view().setTextCursor(c);
  page.log_view().setFocus();
  page.FindNexActionExecute();
  EXPECT_TRUE(page.find_dialog().isVisible());
  EXPECT_EQ(page.find_dialog().text().toStdString(), "beta");
}

TEST_F(Log_search, FindTakesTheFirstLineOfASelectionOverSeveralLines) {
  QTextCursor c = page.log_view().textCursor();
  c.setPosition(6);
  c.setPosition(15, QTextCursor::KeepAnchor);
  page.log_view().setTextCursor(c);
  page.log_view().setFocus();
  page.FindActionExecute();
  EXPECT_EQ(page.find_dialog().text().toStdString(), "beta");
}

TEST_F(Log_search, SearchesDownwardsWithTheOptionsAndKeepsTheSelectionAtTheEnd) {
  page.find_dialog().set_text(QStringLiteral("beta"));
  page.find_dialog().match_case_box().setChecked(true);
  page.find_dialog().whole_word_box().setChecked(true);
  QTextCursor c = page.log_view().textCursor();
  c.setPosition(0);
  page.log_view().setTextCursor(c);

  page.FindDlgFind();  // closes the dialog, then searches
  EXPECT_FALSE(page.find_dialog().isVisible());
  EXPECT_EQ(selection_start(), 6);
  // Case and whole word: "Beta" and "betamax" are skipped.
  EXPECT_TRUE(page.search());
  EXPECT_EQ(selection_start(), QStringLiteral("alpha beta\nBeta gamma\nbetamax\n").size());
  EXPECT_FALSE(page.search());  // the last one: nothing more, selection kept
  EXPECT_EQ(selection().toStdString(), "beta");
  EXPECT_EQ(selection_start(), QStringLiteral("alpha beta\nBeta gamma\nbetamax\n").size());

  page.find_dialog().match_case_box().setChecked(false);
  page.find_dialog().whole_word_box().setChecked(false);
  c.setPosition(0);
  page.log_view().setTextCursor(c);
  std::vector<int> starts;
  while (page.search()) starts.push_back(selection_start());
  EXPECT_EQ(starts, (std::vector<int>{6, 11, 22, 30}));
}

TEST(Command_line, OnlyEnterSendsAndOtherKeysTypeIntoTheField) {
  Log_page page(nullptr);
  QSignalSpy sent(&page, &Log_page::command_entered);
  QTest::keyClicks(&page.command_edit(), QStringLiteral("1A 02"));
  EXPECT_EQ(page.command_edit().text().toStdString(), "1A 02");
  EXPECT_FALSE(page.edComandKeyDown(Qt::Key_A, Qt::NoModifier));
  EXPECT_FALSE(page.edComandKeyDown(Qt::Key_Tab, Qt::ControlModifier));
  EXPECT_EQ(sent.count(), 0);
  EXPECT_TRUE(page.edComandKeyDown(Qt::Key_Return, Qt::ShiftModifier));
  EXPECT_TRUE(page.edComandKeyDown(Qt::Key_Enter, Qt::NoModifier));
  ASSERT_EQ(sent.count(), 2);
  EXPECT_EQ(sent.at(1).at(0).toString().toStdString(), "1A 02");
  EXPECT_EQ(page.command_edit().text().toStdString(), "1A 02");
}

using Log_page_window = Main_fixture;

TEST_F(Log_page_window, ShortcutsFindInTheFocusedLogViewAndCtrlCCopiesItsText) {
  write_file("ksvmon.ini", "[App]\nLog=1\n");
  start();
  frm->pages().setCurrentIndex(1);
  frm->activateWindow();
  Log_text_view& view = frm->log_page().log_view();
  view.setFocus();
  QApplication::processEvents();
  if (!view.hasFocus()) GTEST_SKIP() << "no focus handling on this platform";
  QTest::keyClick(&view, Qt::Key_F3);
  EXPECT_TRUE(frm->log_page().find_dialog().isVisible());
  frm->log_page().find_dialog().set_text(QStringLiteral("configuration"));
  frm->log_page().find_dialog().hide();
  frm->activateWindow();
  view.setFocus();
  QApplication::processEvents();
  QTest::keyClick(&view, Qt::Key_F3);
  EXPECT_EQ(view.textCursor().selectedText().toStdString(), "configuration");
  // In the log view Ctrl+C copies the selected text, as in every text view.
  QApplication::clipboard()->clear();
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "configuration");
}

TEST_F(Log_page_window, CtrlCElsewhereCopiesTheChart) {
  start();
  frm->activateWindow();
  frm->graphs().setFocus();
  QApplication::processEvents();
  QApplication::clipboard()->clear();
  QTest::keyClick(frm.get(), Qt::Key_C, Qt::ControlModifier);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->formats().isEmpty());
  EXPECT_TRUE(data->text().isEmpty());
}

// The view keeps the newest lines only: past either limit the oldest tenth goes at once; the
// caret and a selection in what stays keep pointing at the same text; search sees what is held.
TEST_F(Log_search, ViewDropsItsOldestLinesPastEitherLimit) {
  Log_text_view& view = page.log_view();
  EXPECT_EQ(view.max_lines(), 200000);
  EXPECT_EQ(view.max_chars(), 25000000);
  view.set_limits(100, 1000000);
  for (int i = 0; i < 95; ++i) view.append_line(u"line " + QString::number(i).toStdU16String());
  QTextCursor c = view.textCursor();
  const int at = view.document()->findBlockByNumber(90).position();
  c.setPosition(at);
  c.setPosition(at + 7, QTextCursor::KeepAnchor);
  view.setTextCursor(c);
  const QString selected = selection();
  for (int i = 95; i < 110; ++i) view.append_line(u"line " + QString::number(i).toStdU16String());
  EXPECT_LE(view.document()->blockCount(), 100);
  EXPECT_EQ(view.document()->lastBlock().text(), QStringLiteral("line 109"));
  EXPECT_EQ(selection(), selected);
  EXPECT_TRUE(view.document()->find(QStringLiteral("alpha")).isNull());

  // The character limit: a few long lines push out many short ones.
  view.set_limits(100000, 2000);
  EXPECT_LE(view.document()->characterCount(), 2000);
  view.append_line(std::u16string(1500, u'x'));
  view.append_line(std::u16string(1500, u'y'));
  EXPECT_LE(view.document()->characterCount(), 2000);
  EXPECT_EQ(view.document()->lastBlock().text(), QString(1500, QLatin1Char('y')));
}

// A day of recording on the manual clock with the log on (one thermometer polled each minute,
// the view's limits set small): the view stays within its limits all day, the newest line is
// shown, and log.txt keeps every request of the day.
TEST_F(Log_page_window, DayOfRecordingKeepsTheViewBoundedAndTheFileWhole) {
  write_ini_connecting("[Timing]\nupdate=0\n");
  write_file("ksvmon.ini", read_file("ksvmon.ini") + "[App]\nPolling_time=60\n");
  write_net_config({0x1A});
  start(quiet_sim({0x1A}));
  ASSERT_EQ(frm->link().device(), sim->device());
  Log_text_view& view = frm->log_page().log_view();
  view.set_limits(500, 40000);
  frm->graphs().RecordBtnClick();
  ASSERT_EQ(frm->polling().DataTimer().interval(), 60000u);
  int most_lines = 0, most_chars = 0;
  for (int hour = 0; hour < 24; ++hour) {
    for (int minute = 0; minute < 60; ++minute) clock.advance(60000);
    view.flush_pending();  // the graphs page is shown: the entries wait for the view
    most_lines = std::max(most_lines, view.document()->blockCount());
    most_chars = std::max(most_chars, view.document()->characterCount());
  }
  EXPECT_LE(most_lines, 500);
  EXPECT_LE(most_chars, 40000);
  // The view ends with the file's newest line.
  const std::string file = read_file("log.txt");
  ASSERT_GE(file.size(), 2u);
  const std::size_t last = file.rfind("\r\n", file.size() - 3);
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(view.document()->lastBlock().text().toStdString(),
            file.substr(last + 2, file.size() - last - 4));
  EXPECT_FALSE(view.document()->find(QStringLiteral("<---\t1A 01 00")).isNull());
  std::size_t requests = 0;
  for (std::size_t at = file.find("--->\t1A 01\r\n"); at != std::string::npos;
       at = file.find("--->\t1A 01\r\n", at + 1))
    ++requests;
  EXPECT_GE(requests, 24u * 60u - 1u);
  EXPECT_LE(requests, 24u * 60u + 1u);
}

TEST_F(Log_page_window, TheLogOpensAtItsNewestLineAndFollowsLikeTailF) {
  write_file("ksvmon.ini", "[App]\nLog=1\n");
  start();
  for (int i = 0; i < 300; ++i) frm->log().write(u"line " + QString::number(i).toStdU16String());
  frm->pages().setCurrentIndex(1);
  QApplication::processEvents();
  Log_text_view& view = frm->log_page().log_view();
  QScrollBar* bar = view.verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum()) << "opened at its end";
  EXPECT_TRUE(view.cursorForPosition(QPoint(4, view.viewport()->height() - 4))
                  .block()
                  .text()
                  .endsWith(QStringLiteral("line 299")));

  frm->log().write(u"arrives while at the end");
  EXPECT_EQ(bar->value(), bar->maximum()) << "the view follows";

  bar->setValue(bar->maximum() / 2);  // the user scrolls up
  const int kept = bar->value();
  for (int i = 0; i < 50; ++i) frm->log().write(u"more");
  EXPECT_EQ(bar->value(), kept) << "a user who scrolled up is not pulled down";

  frm->pages().setCurrentIndex(0);
  frm->log().write(u"while another page is shown");
  frm->pages().setCurrentIndex(1);
  QApplication::processEvents();
  EXPECT_EQ(bar->value(), kept);

  bar->setValue(bar->maximum());  // back at the end: following again
  frm->log().write(u"last");
  EXPECT_EQ(bar->value(), bar->maximum());

  // Scrolled up, a direct command sent: the view jumps to its lines and follows them.
  bar->setValue(bar->maximum() / 2);
  frm->log_page().command_edit().setText(QStringLiteral("1A 01"));
  EXPECT_TRUE(frm->log_page().edComandKeyDown(Qt::Key_Return, Qt::NoModifier));
  for (int i = 0; i < 20; ++i) frm->log().write(u"reply line");
  EXPECT_EQ(bar->value(), bar->maximum());
}

// Entries for a hidden view (the graphs page shown) wait and go in when it is shown, in order
// and within the view's limits.
TEST(Log_view_hidden, EntriesWaitForTheShowingWithinTheLimits) {
  Log_page page(nullptr);
  Log_text_view& view = page.log_view();
  view.set_limits(10, 1000000);
  for (int i = 0; i < 25; ++i) view.append_line(u"entry " + QString::number(i).toStdU16String());
  EXPECT_EQ(view.document()->blockCount(), 1) << "nothing laid out while hidden";
  page.show();
  QApplication::processEvents();
  const QStringList lines = view.toPlainText().split(QLatin1Char('\n'));
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_LE(lines.size(), 10);
  EXPECT_EQ(lines.back().toStdString(), "entry 24");
  for (qsizetype i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].mid(6).toInt(), lines[i - 1].mid(6).toInt() + 1) << "in order";
  }
  view.append_line(u"shown now");
  EXPECT_EQ(view.toPlainText().split(QLatin1Char('\n')).back().toStdString(), "shown now");
}
