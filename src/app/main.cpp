// The program entry: the program (src/app/program.h) on the real clock and dialogs, then the
// event loop.

#include <hidapi.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <clocale>
#include <exception>
#include <memory>

#include "common/prompt_service.h"
#include "common/qt_timer_service.h"
#include "log/helper.h"
#include "mainwindow/mainform.h"
#include "program.h"

namespace {

const QString error_title = QStringLiteral("Ошибка");

void show_error(const QString& text) { QMessageBox::critical(nullptr, error_title, text); }

// An error that escapes an event handler is shown, and the program then ends.
class Ksv_application : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      fail(QString::fromUtf8(e.what()));
    } catch (...) {
      fail(QString());
    }
    return false;
  }

 private:
  void fail(const QString& text) {
    if (failed_) return;
    failed_ = true;
    show_error(text);
    exit(1);
  }
  bool failed_ = false;
};

int run(const std::filesystem::path& dir) {
  Qt_prompt_service prompts;
  Qt_timer_service timers;
  Program program(dir, prompts, timers, Program::Options{});
  program.window().show();
  program.window().start_adapters();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  // hidapi converts the device strings with the C library's multibyte functions, so the locale
  // comes first; hid_init must run before any thread starts, and the platform plugin of
  // QApplication may start one. (QApplication sets the same locale again.)
  std::setlocale(LC_ALL, "");
  // A failure here shows as failed device opens in the log; the simulated network still works.
  hid_init();
  Ksv_application app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ksvmon"));
  // No display name: the platform would append it to the window's caption.
  QGuiApplication::setDesktopFileName(QStringLiteral("ksvmon"));
  // The program speaks Russian whatever the system's language: so do Qt's own buttons and
  // dialogs ("Да", "Нет", the file dialogs, the context menus).
  QTranslator qt_texts;
  if (qt_texts.load(QStringLiteral("qtbase_ru"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&qt_texts);
  int rc = 1;
  try {
    const std::filesystem::path dir = Ksv::choose_data_dir(program_dir(), Ksv::user_data_dir());
    rc = run(dir);
  } catch (const std::exception& e) {
    show_error(QString::fromUtf8(e.what()));
  } catch (...) {
    show_error(QString());
  }
  hid_exit();
  return rc;
}
