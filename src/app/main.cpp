// The program entry: the main window, then its four dialogs, then the event loop.

#include <hidapi.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <clocale>
#include <exception>
#include <memory>

#include "adapter/hid_controllers.h"
#include "app_dialogs.h"
#include "common/prompt_service.h"
#include "common/qt_timer_service.h"
#include "fileio/atomic_file.h"
#include "hidapi_controller.h"
#include "log/helper.h"
#include "mainwindow/mainform.h"
#include "settings/ini_file.h"
#include "sim_config.h"
#include "sim_controller.h"

namespace {

const QString error_title = QStringLiteral("Ошибка");

void show_error(const QString& text) {
  QMessageBox::critical(nullptr, error_title, text);
}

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

Sim_config simulator_settings(const std::filesystem::path& dir) {
  try {
    return read_sim_config(Ini_file(dir / "ksvmon.ini"));
  } catch (const Ksv::File_error&) {
    return Sim_config{};
  }
}

int run(const std::filesystem::path& dir) {
  Qt_prompt_service prompts;
  Qt_timer_service timers;

  // The real adapters, joined by the simulated network when ksvmon.ini switches it on.
  Hid_controller_group controller;
  Hidapi_controller& hid = controller.add(std::make_unique<Hidapi_controller>());
  const Sim_config sim = simulator_settings(dir);
  if (sim.enabled) controller.add(std::make_unique<Sim_controller>(sim, timers));

  TMainFrm frm(TMainFrm::Deps{dir, prompts, timers, controller});
  hid.on_message = [&frm](const std::u16string& text) { frm.log().write(text); };

  TNetFrm net(&frm, prompts);
  net.set_net_nodes(frm.app_settings().net_nodes);
  Param_settings ps;
  ps.broadcast = frm.net_params().broadcast;
  ps.pass = frm.net_params().pass;
  ps.timing = frm.timing();
  ps.service = frm.app_settings().service;
  ps.ro1 = frm.app_settings().ro1;
  ps.ro2 = frm.app_settings().ro2;
  TParamFrm params(&frm, prompts, frm.link(), frm.stats(), timers, ps);
  TSettingsFrm settings(&frm, frm.app_settings());
  TStatFrm stats(&frm, frm.stats());
  App_dialogs dialogs(net, params, settings, stats);
  frm.set_dialogs(&dialogs);

  frm.show();
  frm.start_adapters();
  const int rc = QApplication::exec();
  frm.set_dialogs(nullptr);
  hid.on_message = nullptr;
  return rc;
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
  if (qt_texts.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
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
