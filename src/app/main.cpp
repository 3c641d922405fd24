// The program entry: the program (src/app/program.h) on the real clock and dialogs, then the
// event loop.

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "app/command_line.h"
#include "app/program.h"
#include "app/quit_signals.h"
#include "app/startup.h"
#include "core/fileio/program_folder.h"
#include "core/log/helper.h"
#include "gui/common/prompt_service.h"
#include "gui/common/qt_texts.h"
#include "gui/common/qt_timer_service.h"
#include "gui/graphs/graphs_page.h"
#include "gui/mainwindow/mainform.h"
#include "net/remote_view.h"

namespace {

const QString error_title = QStringLiteral("Ошибка");

void show_error(const QString& text) {
  make_message_box(nullptr, QMessageBox::Critical, error_title, text, QMessageBox::Ok,
                   QMessageBox::Ok)
      ->exec();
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

int run(const std::filesystem::path& dir, const std::optional<std::filesystem::path>& file) {
  Qt_prompt_service prompts;
  Qt_timer_service timers;
  // Before the program: a signal during the start-up's questions ends them unanswered (an
  // unsaved recording stays restorable), and the program then ends as below.
  Quit_signals quit_signals;
  Program* built = nullptr;
  // A signal or the session's end closes as the close command does, without questions; every
  // event loop ends then, a modal dialog's too.
  const auto end = [&built] {
    if (built != nullptr) built->window().end_session();
    QCoreApplication::exit(0);
  };
  QObject::connect(&quit_signals, &Quit_signals::received, qApp, end);
  Program::Options options;
  options.metrics_file = metrics_file_argument(QCoreApplication::arguments());
  Program program(dir, prompts, timers, options);
  built = &program;
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, &program.window(), end);
  program.start();
  if (file)
    program.window().graphs().open_file(
        QFile::decodeName(QByteArray::fromStdString(file->string())));
  if (quit_signals.last_received() != 0) QTimer::singleShot(0, &program.window(), end);
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything needs a display: --help and --version work in any terminal.
  const QStringList args = arguments_of(argc, argv);
  const Command_line cl = parse_command_line(
      args, QStringLiteral("ksvmon"), QStringLiteral(KSV_VERSION),
      QStringLiteral("Monitor of a network of resistance thermometers (ksvmon(1))."), true);
  if (cl.action == Command_line::Action::show) {
    std::fputs(cl.text.toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (cl.action == Command_line::Action::fail) {
    std::fputs(cl.text.toLocal8Bit().constData(), stderr);
    return usage_status;
  }
  if (const QString why = display_problem(args); !why.isEmpty()) {
    std::fprintf(stderr, "ksvmon: %s\n", why.toLocal8Bit().constData());
    return 1;
  }
  begin_process();
  std::optional<Ksv_application> application;
  {
    const Fatal_display_guard guard("ksvmon");
    application.emplace(argc, argv);
  }
  set_up_application();
  const Russian_qt_texts qt_texts;
  int rc = 1;
  try {
    const std::filesystem::path dir =
        cl.dir
            ? *cl.dir
            : Ksv::choose_data_dir(program_dir(), Ksv::installed_bin_dir(), Ksv::user_data_dir());
    keep_qt_settings_in(dir);
    // A new user's folder starts from the lab's settings; without them, or when they cannot be
    // copied there, from the defaults (a folder that takes no files is told at the close).
    (void)Ksv::start_from_system_settings(dir, Ksv::system_settings_file());
    rc = run(dir, cl.file);
  } catch (const std::exception& e) {
    show_error(QString::fromUtf8(e.what()));
  } catch (...) {
    show_error(QString());
  }
  end_process();
  return rc;
}
