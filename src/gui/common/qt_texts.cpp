#include "gui/common/qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <cstring>

QString Russian_qt_texts::Missing_texts::translate(const char* context, const char* source,
                                                   const char* /*disambiguation*/,
                                                   int /*n*/) const {
  // The file type column: Qt 6.4 asks under a context its translation does not have.
  if (context == nullptr || source == nullptr ||
      std::strcmp(context, "QAbstractFileIconProvider") != 0)
    return {};
  struct Text {
    const char* source;
    const char16_t* russian;
  };
  static constexpr Text texts[] = {{"Folder", u"Папка"},    {"File Folder", u"Папка"},
                                   {"Drive", u"Диск"},      {"File", u"Файл"},
                                   {"%1 File", u"Файл %1"}, {"Shortcut", u"Ярлык"},
                                   {"Alias", u"Псевдоним"}, {"Unknown", u"Неизвестный"}};
  for (const Text& t : texts)
    if (std::strcmp(source, t.source) == 0) return QString::fromUtf16(t.russian);
  return {};
}

Russian_qt_texts::Russian_qt_texts() {
  // The translator installed last is asked first: Qt's own translation before the gaps.
  QCoreApplication::installTranslator(&missing_);
  qtbase_loaded_ =
      qtbase_.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  if (qtbase_loaded_) QCoreApplication::installTranslator(&qtbase_);
}

Russian_qt_texts::~Russian_qt_texts() {
  if (qtbase_loaded_) QCoreApplication::removeTranslator(&qtbase_);
  QCoreApplication::removeTranslator(&missing_);
}
