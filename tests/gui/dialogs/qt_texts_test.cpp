// Qt's own texts are Russian whatever the system's language, while the texts object lives.

#include "gui/common/qt_texts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <optional>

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

}  // namespace
