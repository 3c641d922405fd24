/*
 * Drives the network configuration dialog through its grid, its buttons and the keyboard. The
 * fixture hands it a configuration of two addresses and a grid of ten rows; the rows are a working
 * copy, and config() changes only when OK accepts them. Opening and saving files moves text
 * between rows and file without touching that configuration. The prompt service is scripted: a
 * test puts the path for the next file dialog into prompts.files, and messages that would be shown
 * land in prompts.records. Tests that type through the focused widget must make the window active
 * first.
 */
#include "gui/netconfig/netform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/fileio/atomic_file.h"
#include "core/netconfig/net_config.h"
#include "gui/common/char_filter.h"
#include "gui/common/prompt_service.h"
#include "support/scripted_prompt_service.h"

namespace {

class Net_dialog : public ::testing::Test {
 protected:
  // Creates the dialog but does not show it, so a test can still change the number of rows before
  // open().
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    config.add(0x1A2B, u"Bath 1");
    // The second address has an empty description and the largest 32-bit value, which fills all
    // eight digits.
    config.add(0xFFFFFFFF, u"");
    dlg = std::make_unique<TNetFrm>(nullptr, prompts);
    dlg->set_net_nodes(10);
  }

  void open() {
    // The configuration is handed over anew on each showing, which is what discards edits left
    // from a cancelled one.
    dlg->set_config(config);
    dlg->show();
    grid()->setFocus();
  }
  void activate() {
    dlg->activateWindow();
    // Key events go to QApplication::focusWidget(), which is null while no window of the program
    // is active. Waiting here keeps the typing tests from running ahead of the window system.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get(), 60000));
    grid()->setFocus();
  }
  QTableWidget* grid() const { return dlg->findChild<QTableWidget*>(QStringLiteral("Grid")); }
  QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  // Takes lines, not rows: address and description alternate, so one row needs two entries.
  void write(const char* name, const std::vector<std::u16string>& lines) {
    Ksv::write_file_atomic(path(name).toStdString(), Ksv::config_file_bytes(lines));
  }
  // The typed keys go to whatever has the focus: the grid, then the cell editor it opens.
  static void type(const QString& keys) {
    // The focus is looked up again for each key because the first one opens the cell editor and
    // moves the focus there. toLatin1() limits this to Latin-1 characters.
    for (const QChar c : keys) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
  }

  QTemporaryDir dir;
  Net_config config;
  Scripted_prompt_service prompts;
  // Declared last, so it is destroyed first, while the prompt service it was given still exists.
  std::unique_ptr<TNetFrm> dlg;
};

TEST_F(Net_dialog, ShowsTheConfigurationInItsRows) {
  open();
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Конфигурация сети термометров"));
  EXPECT_EQ(dlg->size(), QSize(485, 361));
  EXPECT_EQ(grid()->rowCount(), 10);
  EXPECT_EQ(grid()->horizontalHeaderItem(0)->text(), QStringLiteral("Адрес"));
  EXPECT_EQ(grid()->horizontalHeaderItem(1)->text(), QStringLiteral("Описание"));
  // The row labels count from 1, so index 9 is labelled 10.
  EXPECT_EQ(grid()->model()->headerData(9, Qt::Vertical).toString(), QStringLiteral("10"));
  EXPECT_EQ(dlg->cell(0, 0), QStringLiteral("00001A2B"));
  EXPECT_EQ(dlg->cell(0, 1), QStringLiteral("Bath 1"));
  EXPECT_EQ(dlg->cell(1, 0), QStringLiteral("FFFFFFFF"));
  EXPECT_EQ(dlg->cell(2, 0), QString());
  EXPECT_GE(grid()->columnWidth(0), 72);
  EXPECT_GE(grid()->columnWidth(0),
            grid()->fontMetrics().horizontalAdvance(QStringLiteral("00001A2B")));
  EXPECT_EQ(grid()->verticalHeader()->width(), 32);
}

TEST_F(Net_dialog, OkRebuildsTheConfigurationFromTheRows) {
  open();
  // Spaces around an address are dropped and its case does not matter: " 1a " becomes 0x1A. The
  // spaces around the description further down are kept.
  dlg->set_cell(0, 0, QStringLiteral(" 1a "));
  dlg->set_cell(3, 0, QStringLiteral("2"));
  dlg->set_cell(3, 1, QStringLiteral(" Bath 2 "));
  dlg->set_cell(4, 1, QStringLiteral("no address, ignored"));
  dlg->OkBtnClick();
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_FALSE(dlg->isVisible());
  const Net_config& c = dlg->config();
  // Rows 0, 1 and 3 carry an address, so three entries result, in row order; the blank row between
  // them leaves no gap.
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c.address(0), 0x1Au);
  EXPECT_EQ(c.address(2), 2u);
  EXPECT_EQ(c.description(2), u" Bath 2 ");
  // The next showing writes the accepted addresses in their 8-digit form.
  config = c;
  open();
  EXPECT_EQ(dlg->cell(0, 0), QStringLiteral("0000001A"));
}

// One refused entry: the row it is put in, the address text, and the message expected for it.
struct Bad_grid {
  int row;
  const char* address;
  const char* message;
};
// The fixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class Net_validation : public Net_dialog, public ::testing::WithParamInterface<Bad_grid> {};
TEST_P(Net_validation, SelectsTheFailingRowAndStaysOpen) {
  const Bad_grid& b = GetParam();
  open();
  dlg->set_cell(0, 0, QStringLiteral("1A"));
  dlg->set_cell(b.row, 0, QString::fromUtf8(b.address));
  dlg->OkBtnClick();
  EXPECT_TRUE(dlg->isVisible());
  // For the duplicate it is the later row that gets selected, row 2, not row 0 where the address
  // stood first.
  EXPECT_EQ(grid()->currentRow(), b.row);
  EXPECT_EQ(grid()->currentColumn(), 0);
  ASSERT_EQ(prompts.records.size(), 1u);
  EXPECT_EQ(prompts.records[0].kind, Prompt_service::Kind::information);
  EXPECT_EQ(prompts.records[0].text, QString::fromUtf8(b.message));
  // The entries stay as typed for the user to correct; the accepted configuration is untouched.
  EXPECT_EQ(dlg->cell(b.row, 0), QString::fromUtf8(b.address));
  EXPECT_EQ(dlg->config(), config);
}
// "1a" clashes with the "1A" in row 0, so addresses are compared by value. An address of spaces
// only is an error, whereas a row whose address is empty is skipped.
INSTANTIATE_TEST_SUITE_P(Table, Net_validation,
                         ::testing::Values(Bad_grid{2, "1a", "Дублирование адресов не допускается"},
                                           Bad_grid{2, "12.5", "Неверный сетевой адрес"},
                                           Bad_grid{3, "$1A", "Неверный сетевой адрес"},
                                           Bad_grid{4, "#1A", "Неверный сетевой адрес"},
                                           Bad_grid{5, "   ", "Неверный сетевой адрес"}));

TEST_F(Net_dialog, CancelAndEscKeepTheConfiguration) {
  open();
  dlg->set_cell(0, 0, QStringLiteral("77"));
  QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("CancelBtn")), Qt::LeftButton);
  EXPECT_EQ(dlg->result(), QDialog::Rejected);
  EXPECT_EQ(dlg->config(), config);
  open();
  // The second open() passes the unchanged configuration again, so the 77 typed before must have
  // vanished.
  EXPECT_EQ(dlg->cell(0, 0), QStringLiteral("00001A2B"));  // the cancelled edit is gone
  QTest::keyClick(dlg.get(), Qt::Key_Escape);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(dlg->result(), QDialog::Rejected);
}

TEST_F(Net_dialog, AddressColumnFiltersTypingAlsoInTheEditor) {
  open();
  activate();
  grid()->setCurrentCell(2, 0);
  type(QStringLiteral("1gZ$x#.a-F "));
  // A character swallowed is told, not lost without a word.
  QLabel* hint = Char_filter::hint_shown(dlg.get());
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->text(), QStringLiteral("Адрес — шестнадцатеричное число: цифры 0–9 и буквы A–F"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // leave the editor
  // Of the typed keys g, Z, x, the minus and the space are dropped. The characters $, # and the
  // point get through the filter and are left for OK to refuse.
  EXPECT_EQ(dlg->cell(2, 0), QStringLiteral("1$#.aF"));
  // The description column takes anything.
  grid()->setCurrentCell(2, 1);
  type(QStringLiteral("x-Z 1"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(dlg->cell(2, 1), QStringLiteral("x-Z 1"));
}

// Letters typed before the digits: the hint they brought stays while the digits are typed (Qt's
// own tooltip went at the next key, so "XYZ12" became "12" without a word to be read), and goes
// with the dialog.
TEST_F(Net_dialog, RefusedLettersStayToldWhileTypingOn) {
  open();
  activate();
  grid()->setCurrentCell(4, 0);
  type(QStringLiteral("XYZ12"));
  QLabel* hint = Char_filter::hint_shown(dlg.get());
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->text(), QStringLiteral("Адрес — шестнадцатеричное число: цифры 0–9 и буквы A–F"));
  // Just under the cell typed into, not under the whole grid.
  const QRect cell = grid()->visualRect(grid()->model()->index(4, 0));
  // The cell rectangle is in viewport coordinates while the hint is placed on the screen, so the
  // corner has to be mapped before the two are compared.
  const QPoint under = grid()->viewport()->mapToGlobal(cell.bottomLeft());
  // Together with the next check this puts the top of the hint at or below the bottom of the cell,
  // by less than one row height.
  EXPECT_GT(hint->y(), under.y() - 1);
  EXPECT_LT(hint->y(), under.y() + cell.height());
  EXPECT_EQ(hint->x(), under.x());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(dlg->cell(4, 0), QStringLiteral("12"));
  dlg->reject();
  EXPECT_EQ(Char_filter::hint_shown(dlg.get()), nullptr);
}

TEST_F(Net_dialog, DelClearsTheSelectionOnlyWithoutAnEditor) {
  open();
  activate();
  grid()->setCurrentCell(0, 0);
  // Selects both columns of rows 0 and 1, so Del must clear four cells and not just the current
  // one.
  grid()->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 1), true);
  QTest::keyClick(grid(), Qt::Key_Delete);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(dlg->cell(r, c), QString()) << r << c;
  // The keypad's Del does the same.
  grid()->setCurrentCell(2, 1);
  dlg->set_cell(2, 1, QStringLiteral("x"));
  QTest::keyClick(grid(), Qt::Key_Delete, Qt::KeypadModifier);
  EXPECT_EQ(dlg->cell(2, 1), QString());

  dlg->set_cell(3, 0, QStringLiteral("ABC"));
  grid()->setCurrentCell(3, 0);
  grid()->editItem(grid()->item(3, 0));
  QWidget* editor = QApplication::focusWidget();
  // Proves that the editor has opened and taken the focus; otherwise the keys below would go to
  // the grid and test the wrong thing.
  ASSERT_NE(editor, grid());
  QTest::keyClick(editor, Qt::Key_Home);
  // Inside the editor Del removes one character: from the start of "ABC" it leaves "BC" and the
  // cell is not cleared.
  QTest::keyClick(editor, Qt::Key_Delete);
  QTest::keyClick(editor, Qt::Key_Tab);
  EXPECT_EQ(dlg->cell(3, 0), QStringLiteral("BC"));
}

TEST_F(Net_dialog, PrivateCopyBufferWithBothShortcutPairs) {
  // A marker in the system clipboard. It must still be there after both copies, which shows that
  // the dialog keeps its own buffer.
  QApplication::clipboard()->setText(QStringLiteral("system"));
  open();
  activate();
  grid()->setCurrentCell(0, 1);
  QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(dlg->copy_buffer(), QStringLiteral("Bath 1"));
  grid()->setCurrentCell(5, 1);
  QTest::keyClick(grid(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(dlg->cell(5, 1), QStringLiteral("Bath 1"));

  grid()->setCurrentCell(1, 0);
  // Ctrl+Insert copies and Shift+Insert pastes, the second pair next to Ctrl+C and Ctrl+V.
  QTest::keyClick(grid(), Qt::Key_Insert, Qt::ControlModifier);
  grid()->setCurrentCell(6, 0);
  QTest::keyClick(grid(), Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(dlg->cell(6, 0), QStringLiteral("FFFFFFFF"));
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("system"));

  // Copying an empty cell empties the buffer; pasting then does nothing.
  grid()->setCurrentCell(8, 1);
  QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(dlg->copy_buffer(), QString());
  grid()->setCurrentCell(0, 1);
  // The target holds text, so a paste that wrote the empty buffer would be seen as a cleared cell.
  QTest::keyClick(grid(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(dlg->cell(0, 1), QStringLiteral("Bath 1"));
}

TEST_F(Net_dialog, ClicksOnRowNumbersAndHeadersSelectRowAndColumn) {
  open();
  QHeaderView* rows = grid()->verticalHeader();
  // The click goes to the header's viewport in its own coordinates, 5 pixels past the start of row
  // 3, clear of the edge where a drag would resize the section.
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                    QPoint(rows->width() / 2, rows->sectionViewportPosition(3) + 5));
  auto ranges = grid()->selectedRanges();
  ASSERT_EQ(ranges.size(), 1);
  EXPECT_EQ(ranges[0].topRow(), 3);
  EXPECT_EQ(ranges[0].bottomRow(), 3);
  EXPECT_EQ(ranges[0].columnCount(), 2);

  QHeaderView* cols = grid()->horizontalHeader();
  QTest::mouseClick(cols->viewport(), Qt::LeftButton, {},
                    QPoint(cols->sectionViewportPosition(1) + 5, cols->height() / 2));
  ranges = grid()->selectedRanges();
  ASSERT_EQ(ranges.size(), 1);
  EXPECT_EQ(ranges[0].leftColumn(), 1);
  // Ten is the row count set by the fixture, so the whole column is selected.
  EXPECT_EQ(ranges[0].rowCount(), 10);
}

TEST_F(Net_dialog, OpenFillsRowsAsTextAndShowsTheFileForm) {
  write("three.ncf", {u"1a", u"one", u"xyz", u"two", u"", u"three"});
  write("odd.ncf", {u"1", u"one", u"2"});
  write("empty.ncf", {});
  std::vector<std::u16string> many;
  // Twelve rows for a grid of ten: addresses A0 to A9, then A0 and A1 again, which have no row to
  // go to.
  for (int i = 0; i < 12; ++i) {
    many.push_back(std::u16string(u"A").append(1, static_cast<char16_t>(u'0' + i % 10)));
    many.push_back(u"d");
  }
  write("many.ncf", many);
  open();
  prompts.files = {path("three.ncf")};
  dlg->OpenActionExecute();
  ASSERT_EQ(prompts.file_dialogs.size(), 1u);
  const auto& d = prompts.file_dialogs[0];
  EXPECT_EQ(d.title, QStringLiteral("Открытие файла конфигурации сети"));
  EXPECT_EQ(d.filters, (QStringList{QStringLiteral("Файлы конфигурации сети (*.ncf)"),
                                    QStringLiteral("Все файлы (*.*)")}));
  EXPECT_EQ(d.default_suffix, QStringLiteral("ncf"));
  EXPECT_EQ(dlg->cell(0, 0), QStringLiteral("1a"));  // not converted
  EXPECT_EQ(dlg->cell(1, 0), QStringLiteral("xyz"));
  // The third pair has an empty address, yet its description is loaded in its own row; nothing is
  // validated at this point.
  EXPECT_EQ(dlg->cell(2, 1), QStringLiteral("three"));
  EXPECT_EQ(dlg->cell(3, 0), QString());
  EXPECT_EQ(grid()->horizontalHeaderItem(0)->text(), QStringLiteral("Адрес"));

  prompts.files = {path("odd.ncf")};
  dlg->OpenActionExecute();
  EXPECT_EQ(dlg->cell(0, 0), QStringLiteral("1"));
  // Row 1 held "xyz" from the file before, so this also shows that loading clears the old rows.
  EXPECT_EQ(dlg->cell(1, 0), QString());  // the odd last line is ignored

  prompts.files = {path("many.ncf")};
  dlg->OpenActionExecute();
  // The last row takes the tenth pair, and the surplus is dropped without a message, as the empty
  // records at the end confirm.
  EXPECT_EQ(dlg->cell(9, 0), QStringLiteral("A9"));

  prompts.files = {path("empty.ncf")};
  dlg->OpenActionExecute();
  for (int r = 0; r < 10; ++r) EXPECT_EQ(dlg->cell(r, 0), QString());

  // Opening changes no configuration: Cancel keeps the main window's.
  dlg->reject();
  // Compared after four files were loaded: none of them reached the configuration.
  EXPECT_EQ(dlg->config(), config);
  EXPECT_TRUE(prompts.records.empty());
}

TEST_F(Net_dialog, FailedOpenShowsTheReasonAndKeepsTheGrid) {
  open();
  prompts.files = {path("missing.ncf")};
  dlg->OpenActionExecute();
  ASSERT_EQ(prompts.records.size(), 1u);
  EXPECT_EQ(prompts.records[0].kind, Prompt_service::Kind::error);
  // Only the start of the message and the file name are compared, not the rest of its wording.
  EXPECT_TRUE(prompts.records[0].text.startsWith(
      QStringLiteral("Не удалось открыть файл конфигурации сети.")));
  EXPECT_TRUE(prompts.records[0].text.contains(QStringLiteral("missing.ncf")));
  EXPECT_EQ(dlg->cell(0, 0), QStringLiteral("00001A2B"));
  EXPECT_TRUE(dlg->isVisible());
}

// "Открыть" reads what editors save (UTF-8, UTF-16 BE); a text that is not understood is told
// and the grid keeps what it had.
TEST_F(Net_dialog, OpenReadsUtf8AndUtf16BeAndRefusesATextNotUnderstood) {
  open();
  // Writes raw bytes, so that the encoding is under the test's control; write() would go through
  // config_file_bytes. A failed ASSERT leaves only this lambda, not the test.
  const auto put = [this](const char* name, const std::string& bytes) {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  };
  put("utf8.ncf", "1C\nТермостат\n");
  // The length is given because the text contains zero bytes: 2 for the byte order mark and 7
  // characters of 2 bytes make 16. The literal is split after \0 because a digit following it
  // would be read as part of the octal escape.
  put("be.ncf", std::string("\xFE\xFF\0"
                            "1\0"
                            "D\0\r\0\n\0x\0\r\0\n",
                            16));
  // ED A0 80 would encode a surrogate, which UTF-8 does not allow. The readable 1E in front must
  // not be loaded either.
  put("bad.ncf", "1E\r\n\xED\xA0\x80\r\n");
  prompts.files = {path("utf8.ncf")};
  dlg->OpenActionExecute();
  EXPECT_EQ(dlg->cell(0, 0), QStringLiteral("1C"));
  EXPECT_EQ(dlg->cell(0, 1), QStringLiteral("Термостат"));
  prompts.files = {path("be.ncf")};
  dlg->OpenActionExecute();
  EXPECT_EQ(dlg->cell(0, 0), QStringLiteral("1D"));
  EXPECT_EQ(dlg->cell(0, 1), QStringLiteral("x"));
  EXPECT_TRUE(prompts.records.empty());
  prompts.files = {path("bad.ncf")};
  dlg->OpenActionExecute();
  ASSERT_EQ(prompts.records.size(), 1u);
  EXPECT_EQ(prompts.records[0].kind, Prompt_service::Kind::error);
  EXPECT_TRUE(prompts.records[0].text.startsWith(
      QStringLiteral("Не удалось прочитать файл конфигурации сети")));
  EXPECT_TRUE(prompts.records[0].text.contains(QStringLiteral("bad.ncf")));
  EXPECT_EQ(dlg->cell(0, 0), QStringLiteral("1D"));
}

TEST_F(Net_dialog, SaveWritesEveryRowAsTyped) {
  open();
  dlg->set_cell(2, 0, QStringLiteral(" 1a"));
  prompts.files = {path("saved.ncf")};
  dlg->SaveActionExecute();
  ASSERT_EQ(prompts.file_dialogs.size(), 1u);
  EXPECT_EQ(prompts.file_dialogs[0].title, QStringLiteral("Сохранение конфигурации сети"));
  EXPECT_TRUE(prompts.file_dialogs[0].confirm_overwrite);
  EXPECT_EQ(prompts.file_dialogs[0].default_suffix, QStringLiteral("ncf"));
  std::vector<std::u16string> lines = {u"00001A2B", u"Bath 1", u"FFFFFFFF", u"", u" 1a", u""};
  // Ten rows of two lines each make 20; blank rows are written as empty lines, so row positions
  // survive the round trip.
  lines.resize(20);
  std::string bytes;
  ASSERT_TRUE(Ksv::read_file(path("saved.ncf").toStdString(), bytes));
  EXPECT_EQ(bytes, Ksv::config_file_bytes(lines));
  // Opening it again gives the rows as they were typed.
  dlg->set_cell(2, 0, QString());
  // The cell was emptied just before, so the text found below can only have come from the file.
  prompts.files = {path("saved.ncf")};
  dlg->OpenActionExecute();
  EXPECT_EQ(dlg->cell(2, 0), QStringLiteral(" 1a"));
  EXPECT_EQ(dlg->cell(0, 1), QStringLiteral("Bath 1"));
  EXPECT_TRUE(prompts.records.empty());
}

TEST_F(Net_dialog, FailedSaveShowsTheReasonAndStaysUsable) {
  open();
  // The folders do not exist, so the file cannot be created there.
  prompts.files = {path("no/such/folder/x.ncf")};
  dlg->SaveActionExecute();
  ASSERT_EQ(prompts.records.size(), 1u);
  EXPECT_EQ(prompts.records[0].kind, Prompt_service::Kind::error);
  EXPECT_TRUE(prompts.records[0].text.startsWith(
      QStringLiteral("Не удалось сохранить файл конфигурации сети.")));
  EXPECT_TRUE(dlg->isVisible());
  // A failed save must not block the dialog: OK still validates the rows and closes it.
  dlg->OkBtnClick();
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

TEST_F(Net_dialog, NoDataRowsGiveAnEmptyConfiguration) {
  // Set before open(), so the two configured addresses find no row to be shown in.
  dlg->set_net_nodes(0);
  open();
  EXPECT_EQ(grid()->rowCount(), 0);
  dlg->OkBtnClick();
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  // OK builds the result from the rows alone; addresses that were not shown are not carried over.
  EXPECT_EQ(dlg->config().size(), 0u);
}

}  // namespace
