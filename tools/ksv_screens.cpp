// ksv_screens <program folder> <output folder>: starts the program on a (demo) program folder,
// records for a few seconds and saves PNG screenshots of the three pages of the main window, the
// "Адаптеры" menu, every dialog, the printed page, the error box of a file that is not a graph
// file, the progress of a long open and the question at close. With --window: the window's
// behaviour instead (window_scenes.cpp), in a second run the restore of what the first left.
// Meant for scripts/screenshots.sh, under Xvfb (with a window manager where one is installed);
// the program is assembled exactly as the entry does it (src/app/program.h).

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include "app/program.h"
#include "app/startup.h"
#include "gui/chart/qcp_chart.h"
#include "gui/common/prompt_service.h"
#include "gui/common/qt_texts.h"
#include "gui/common/qt_timer_service.h"
#include "gui/graphs/chart_view.h"
#include "gui/graphs/graph_list.h"
#include "gui/graphs/graphs_page.h"
#include "gui/mainwindow/mainform.h"
#include "screens_driver.h"
#include "sim/sim_controller.h"

namespace {

// A graph file large enough that opening it takes some seconds: four graphs of three million
// points.
bool write_large_graph_file(const QString& path) {
  std::ofstream out(path.toStdString(), std::ios::binary);
  char line[64];
  for (int g = 0; g < 4; ++g) {
    out << "(00001a " << (g % 2 + 1) << ") ff 1\r\n";
    for (int i = 0; i < 3000000; ++i) {
      const int n =
          std::snprintf(line, sizeof line, "%g %g\r\n", i / 86400.0, 20.0 + g + i % 97 * 0.01);
      out.write(line, n);
    }
  }
  return static_cast<bool>(out);
}

}  // namespace

void script_all(Screens& s, int record_ms) {
  TMainFrm& frm = s.frm();
  Graphs_page& page = frm.graphs();

  // Reset reports now and then, so that the statistics have something to show.
  start_recording(s, [](Sim_faults& f) {
    f.reset = 0.1;
    f.reset_bits = 0;
  });
  s.add(record_ms, [&s, &frm, &page] {
    if (page.store().size() == 0 || page.store().at(0)->count() == 0)
      s.fail(QStringLiteral("no points were recorded"));
    // A click on the newest point of the first graph: its read-out in the status bar.
    if (page.store().size() > 0) {
      const Data_ptr g = page.store().at(0);
      if (auto* line = dynamic_cast<Qcp_line*>(&g->line()); line && g->count() > 0)
        line->click(g->count() - 1);
    }
    QApplication::processEvents();
    s.save(s.shot(frm), QStringLiteral("01-graphs.png"));
    // The whole record, the value axis over all graphs.
    page.chart_view().time_auto_box().click();
    page.chart_view().value_auto_box().click();
  });
  s.add(500, [&s, &frm, &page] {
    s.save(s.shot(frm), QStringLiteral("01b-graphs-whole-record.png"));
    // The first graph captured, then "Авто" again: the value axis spans that graph.
    page.chart_view().value_auto_box().click();
    page.chart_view().capture_item_click(1);
    page.chart_view().value_auto_box().click();
  });
  s.add(500, [&s, &frm, &page] {
    s.save(s.shot(frm), QStringLiteral("01c-graphs-captured.png"));
    page.chart_view().capture_item_click(0);
    page.chart_view().value_auto_box().click();
    page.chart_view().time_auto_box().click();
    frm.pages().setCurrentIndex(1);
  });
  s.add(300, [&s, &frm] {
    s.save(s.shot(frm), QStringLiteral("02-log.png"));
    frm.pages().setCurrentIndex(2);
  });
  s.add(600, [&s, &frm] {
    s.save(s.shot(frm), QStringLiteral("02b-state.png"));
    frm.pages().setCurrentIndex(0);
  });
  s.add(300, [&s, &page] {
    // "Пределы…" from the graph list's context menu, on the first graph.
    Graph_list& list = page.graph_list();
    list.GridMouseDown(Graph_list::col_value, 1, Qt::RightButton);
    list.context_menu().hide();
    s.modal([&list] { list.limits_action().trigger(); }, 400,
            [&s](QWidget& w) {
              s.save(s.shot(w), QStringLiteral("02c-limits.png"));
              if (auto* d = qobject_cast<QDialog*>(&w)) d->reject();
            });
  });
  s.add(300, [&page] {
    page.record_button().click();  // "Стоп": "Сеть" works only while not recording
  });
  s.add(300, [&s, &frm] {
    auto* button =
        qobject_cast<QToolButton*>(frm.toolbar().widgetForAction(&frm.action("AdaptersBtn")));
    if (button == nullptr) {
      s.fail(QStringLiteral("no \"Адаптеры\" button"));
      return;
    }
    QTimer::singleShot(400, [&s, &frm] {
      QMenu& menu = frm.adapters_popup();
      if (!menu.isVisible()) {
        s.fail(QStringLiteral("the \"Адаптеры\" menu did not open"));
        return;
      }
      const QRect window(frm.mapToGlobal(QPoint(0, 0)), frm.size());
      const QRect area =
          window.united(menu.geometry()).intersected(QGuiApplication::primaryScreen()->geometry());
      s.save_screen(QRect(area.topLeft(), QSize(area.width(), std::min(area.height(), 260))),
                    QStringLiteral("03-adapters-menu.png"));
      menu.close();
    });
    button->showMenu();
  });
  s.add(300, [&s, &frm] {
    // "Печать" to a PDF file, and its page as an image (poppler-utils' pdftoppm).
    const QString pdf = s.out_path(QStringLiteral("09-printed.pdf"));
    s.prompts().print_pdf = pdf;
    frm.action("PrintAction").trigger();
    const int rc = QProcess::execute(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
         QStringLiteral("-singlefile"), pdf, s.out_path(QStringLiteral("09-printed-page"))});
    if (rc != 0)
      s.fail(QStringLiteral("pdftoppm could not render ") + pdf);
    else
      std::printf("%s\n%s\n", qPrintable(pdf),
                  qPrintable(s.out_path(QStringLiteral("09-printed-page.png"))));
  });
  s.add(300, [&s, &frm, &page] {
    // A file that is not a graph file: the error box names it, the graphs stay.
    const QString junk = s.out_path(QStringLiteral("notes.ngd"));
    std::ofstream(junk.toStdString()) << "measurement notes\n";
    page.mark_saved();
    s.prompts().next_open = junk;
    s.modal([&frm] { frm.action("OpenAction").trigger(); }, 500,
            [&s](QWidget& w) {
              s.save(s.shot(w), QStringLiteral("10-not-a-graph-file.png"));
              if (auto* d = qobject_cast<QDialog*>(&w)) d->reject();
            });
    QFile::remove(junk);
  });
  s.add(300, [&s, &frm] {
    // A long open shows its progress; "Отмена" keeps the graphs shown.
    const QString large = s.out_path(QStringLiteral("large.ngd"));
    if (!write_large_graph_file(large)) {
      s.fail(QStringLiteral("could not write ") + large);
      return;
    }
    s.prompts().next_open = large;
    bool seen = false;
    // The timer fires from the events the progress dialog lets through.
    QTimer::singleShot(800, [&s, &frm, &seen] {
      auto* dlg = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
      if (dlg == nullptr) return;
      seen = true;
      s.save_screen(QRect(frm.mapToGlobal(QPoint(0, 0)), frm.size()),
                    QStringLiteral("11-open-progress.png"));
      dlg->cancel();
    });
    frm.action("OpenAction").trigger();
    if (!seen) s.fail(QStringLiteral("no progress dialog came up"));
    QFile::remove(large);
    s.save(s.shot(frm), QStringLiteral("11b-open-cancelled.png"));
  });
  // A short recording again, so that there are points to ask about at close.
  s.add(300, [&page] { page.record_button().click(); });
  s.add(2000, [&page] { page.record_button().click(); });
  s.add(300, [&s] { s.dialog_shot("NetBtn", QStringLiteral("04-network.png")); });
  s.add(300, [&s] {
    // The parameters of the first thermometer, read from it.
    s.modal([&s] { s.frm().action("ParamBtn").trigger(); }, 400,
            [&s](QWidget& w) {
              auto* read = w.findChild<QPushButton*>(QStringLiteral("ReadBtn"));
              if (read == nullptr) {
                s.fail(QStringLiteral("no \"Считать\" button"));
                if (auto* d = qobject_cast<QDialog*>(&w)) d->reject();
                return;
              }
              read->click();
              QTimer::singleShot(3000, [&s, &w] {
                s.save(s.shot(w), QStringLiteral("05-parameters.png"));
                if (auto* d = qobject_cast<QDialog*>(&w)) d->reject();
              });
            });
  });
  s.add(300, [&s] { s.dialog_shot("SettingsBtn", QStringLiteral("06-settings.png")); });
  s.add(300, [&s] { s.dialog_shot("StatBtn", QStringLiteral("07-statistics.png")); });
  s.add(300, [&s, &frm] {
    // Closing with points not saved asks first; "Нет" closes without saving them.
    s.modal([&frm] { frm.close(); }, 500,
            [&s](QWidget& w) {
              s.save(s.shot(w), QStringLiteral("08-close-question.png"));
              auto* box = qobject_cast<QMessageBox*>(&w);
              if (box != nullptr && box->button(QMessageBox::No) != nullptr)
                box->button(QMessageBox::No)->click();
              else if (auto* d = qobject_cast<QDialog*>(&w))
                d->reject();
            });
  });
}

namespace {

// One run of the program on the folder with one script; the exit code of the event loop.
int run(const QString& folder, const QDir& out, const std::function<void(Screens&)>& script) {
  Screens_prompts prompts;
  Qt_timer_service timers;
  Program program(std::filesystem::path(folder.toStdU16String()), prompts, timers,
                  Program::Options{});
  program.start();
  Screens screens(program, prompts, out);
  script(screens);
  screens.start();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  begin_process();
  QApplication app(argc, argv);
  set_up_application();
  const Russian_qt_texts qt_texts;
  // The script ends the run, not the closing of the window.
  QApplication::setQuitOnLastWindowClosed(false);

  QStringList args = QCoreApplication::arguments();
  const bool window = args.removeAll(QStringLiteral("--window")) > 0;
  if (args.size() < 3 || args.size() > 4) {
    std::fprintf(stderr,
                 "usage: ksv_screens [--window] <program folder> <output folder> [record ms]\n");
    return 2;
  }
  const QDir out(args[2]);
  if (!QDir().mkpath(out.absolutePath())) {
    std::fprintf(stderr, "ksv_screens: cannot create %s\n", qPrintable(args[2]));
    return 2;
  }
  const int given = args.size() == 4 ? args[3].toInt() : 0;
  const int record_ms = given > 0 ? given : 8000;

  int rc = 0;
  if (window) {
    // The second run starts on what the first left: the recording it did not save.
    rc = run(args[1], out, [record_ms](Screens& s) { script_window(s, record_ms); });
    if (rc == 0) rc = run(args[1], out, [](Screens& s) { script_window_restart(s); });
    if (rc == 0) rc = run(args[1], out, [](Screens& s) { script_window_alarm(s); });
  } else {
    rc = run(args[1], out, [record_ms](Screens& s) { script_all(s, record_ms); });
  }
  end_process();
  return rc;
}
