// Qt's own texts are Russian whatever the system's language, while the texts object lives.

#include "gui/common/qt_texts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

#include "gui/common/prompt_service.h"
#include "gui/common/texts.h"

namespace {

QString button_text(QMessageBox::StandardButton which) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("x"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  return box.button(which)->text().remove(QLatin1Char('&'));
}

QString folder_type() { return QCoreApplication::translate("QAbstractFileIconProvider", "Folder"); }

TEST(Qt_texts, RussianWhileInstalledAndTheFileTypeGapsFilled) {
  if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                         QStringLiteral("/qtbase_ru.qm")))
    GTEST_SKIP() << "Qt's Russian translation is not installed";
  EXPECT_EQ(button_text(QMessageBox::Cancel), QStringLiteral("Cancel"));
  EXPECT_EQ(folder_type(), QStringLiteral("Folder"));
  {
    const Russian_qt_texts texts;
    EXPECT_EQ(button_text(QMessageBox::Yes), QStringLiteral("Да"));
    EXPECT_EQ(button_text(QMessageBox::No), QStringLiteral("Нет"));
    EXPECT_EQ(button_text(QMessageBox::Cancel), QStringLiteral("Отмена"));
    EXPECT_EQ(folder_type(), QStringLiteral("Папка"));
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "%1 File"),
              QStringLiteral("Файл %1"));
    // What neither knows stays as it is.
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "no such text"),
              QStringLiteral("no such text"));
  }
  EXPECT_EQ(button_text(QMessageBox::Cancel), QStringLiteral("Cancel"));
  EXPECT_EQ(folder_type(), QStringLiteral("Folder"));
}

// The real file dialog: Qt's own (the desktop's would speak the desktop's language), in the
// folder asked for, with Qt's texts in Russian.
TEST(Qt_texts, FileDialogIsQtsOwnInTheFolderAskedAndRussian) {
  if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                         QStringLiteral("/qtbase_ru.qm")))
    GTEST_SKIP() << "Qt's Russian translation is not installed";
  const Russian_qt_texts texts;
  const QString folder = QDir::tempPath();
  Prompt_service::File_dialog d;
  d.title = QStringLiteral("Открытие файла данных сети");
  d.filters = {QStringLiteral("Все файлы (*.*)")};
  d.directory = folder;
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    seen = true;
    EXPECT_TRUE(dlg->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(QDir(dlg->directory()).canonicalPath(), QDir(folder).canonicalPath());
    QStringList labels;
    for (const QLabel* l : dlg->findChildren<QLabel*>())
      labels << l->text().remove(QLatin1Char('&'));
    EXPECT_TRUE(labels.contains(QStringLiteral("Имя файла:")))
        << labels.join(QLatin1Char('|')).toStdString();
    dlg->reject();
  });
  Qt_prompt_service prompts;
  EXPECT_FALSE(prompts.open_file(nullptr, d).has_value());
  EXPECT_TRUE(seen);
}

}  // namespace

// Counts take the Russian form of their noun, the teens included.
TEST(Count_texts, points_take_the_russian_plural) {
  const struct {
    std::uint64_t n;
    const char* text;
  } cases[] = {{0, "0 точек"},       {1, "1 точка"},
               {2, "2 точки"},       {4, "4 точки"},
               {5, "5 точек"},       {11, "11 точек"},
               {12, "12 точек"},     {14, "14 точек"},
               {21, "21 точка"},     {22, "22 точки"},
               {111, "111 точек"},   {134, "134 точки"},
               {1001, "1001 точка"}, {1000000, "1000000 точек"}};
  for (const auto& c : cases) EXPECT_EQ(Rs::points_count(c.n), QString::fromUtf8(c.text)) << c.n;
}

// The file dialogs' sizes, types and dates are Russian whatever the system's locale: a file of
// 2140 bytes reads "2,09 КБ" (Qt's own Russian form says "2,09 KiB", and "500 байты"), its type
// "Файл NGD" (the MIME database's names come in the process's language), its date in the Russian
// short form.
TEST(File_dialog_details, SizesTypesAndDatesAreRussian) {
  QTemporaryDir dir;
  {
    QFile f(dir.filePath(QStringLiteral("a.ngd")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2140, 'x'));
  }
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
  QFileSystemModel files;
  QSignalSpy loaded(&files, &QFileSystemModel::directoryLoaded);
  const QModelIndex root = files.setRootPath(dir.path());
  Russian_file_details details;
  details.setSourceModel(&files);
  ASSERT_TRUE(loaded.wait(5000));
  ASSERT_EQ(files.rowCount(root), 2);
  const QModelIndex file = details.mapFromSource(files.index(dir.filePath("a.ngd")));
  const QModelIndex folder = details.mapFromSource(files.index(dir.filePath("folder")));
  const auto cell = [&details](const QModelIndex& row, int column) {
    return details.index(row.row(), column, row.parent()).data().toString();
  };
  EXPECT_EQ(cell(file, 1), QStringLiteral("2,09 КБ"));
  EXPECT_EQ(cell(file, 2), QStringLiteral("Файл NGD"));
  EXPECT_EQ(cell(folder, 1), QString());
  EXPECT_EQ(cell(folder, 2), QStringLiteral("Папка"));
  const QFileInfo info(dir.filePath(QStringLiteral("a.ngd")));
  EXPECT_EQ(cell(file, 3), QLocale(QLocale::Russian, QLocale::Russia)
                               .toString(info.lastModified(), QLocale::ShortFormat));
}

TEST(File_dialog_details, SizeTextsCountInRussian) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 байт"},           {1, "1 байт"},           {2, "2 байта"},
      {5, "5 байт"},           {11, "11 байт"},         {22, "22 байта"},
      {1023, "1023 байта"},    {1024, "1,00 КБ"},       {3 * 1024 * 1024 / 2, "1,50 МБ"},
      {5ull << 30, "5,00 ГБ"}, {3ull << 40, "3,00 ТБ"}, {2048ull << 40, "2\u00a0048,00 ТБ"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(Rs::data_size(bytes), QString::fromUtf8(text));
}

// The print dialog offers its file in the folder it is given, not in the home folder.
TEST(Print_dialog, OffersItsFileInTheLastFolder) {
  QTemporaryDir dir;
  QPrinter printer;
  QString offered;
  bool found = false;
  // Two turns of the dialog's loop: the first sets the folder, the second looks and cancels.
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dlg == nullptr) return;
      if (auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("filename"))) {
        found = true;
        offered = name->text();
      }
      dlg->reject();
    });
  });
  Qt_prompt_service prompts;
  EXPECT_FALSE(prompts.print_setup(nullptr, printer, dir.path()));
  ASSERT_TRUE(found);
  EXPECT_EQ(QFileInfo(offered).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
}
