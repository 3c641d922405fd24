// ksv_screens <program folder> <output folder>: starts the program on a (demo) program folder,
// records for a few seconds and saves PNG screenshots of the three pages of the main window, the
// "Адаптеры" menu, every dialog, the printed page, the error box of a file that is not a graph
// file, the progress of a long open and the question at close. Meant for scripts/screenshots.sh,
// under Xvfb; the program is assembled exactly as the entry does it (src/app/program.h).

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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
#include "sim/sim_controller.h"

namespace {

// Without a window manager no window has a title bar: draw one above the grab, so that the
// captions can be checked too.
QPixmap with_caption(QWidget& w) {
  const QPixmap body = w.grab();
  constexpr int bar = 26;
  QPixmap out(body.width(), body.height() + bar);
  out.fill(QColor(60, 63, 70));
  QPainter p(&out);
  QFont f = w.font();
  f.setPixelSize(13);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(8, 0, body.width() - 16, bar), Qt::AlignLeft | Qt::AlignVCenter,
             w.windowTitle());
  p.drawPixmap(0, bar, body);
  return out;
}

// The real dialogs, except that printing goes to a PDF file and the open dialog can be answered
// by the script.
class Screens_prompts : public Qt_prompt_service {
 public:
  QString print_pdf;
  std::optional<QString> next_open;

  bool print_setup(QWidget* parent, QPrinter& printer, const QString& folder) override {
    if (print_pdf.isEmpty()) return Qt_prompt_service::print_setup(parent, printer, folder);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(print_pdf);
    print_pdf.clear();
    return true;
  }
  std::optional<QString> open_file(QWidget* parent, const File_dialog& d) override {
    if (!next_open) return Qt_prompt_service::open_file(parent, d);
    const auto file = next_open;
    next_open.reset();
    return file;
  }
};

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

// Steps run one after the other, each after its delay; a step that opens a modal dialog returns
// when the dialog was closed, and the next one is scheduled then.
class Screens {
 public:
  Screens(Program& program, Screens_prompts& prompts, QDir out)
      : program_(program), prompts_(prompts), out_(std::move(out)) {}

  void add(int delay_ms, std::function<void()> step) {
    steps_.emplace_back(delay_ms, std::move(step));
  }
  void start() { run_next(); }
  int failures() const { return failures_; }

  TMainFrm& frm() { return program_.window(); }
  Program& program() { return program_; }
  Screens_prompts& prompts() { return prompts_; }
  QString out_path(const QString& name) const { return out_.filePath(name); }

  void fail(const QString& what) {
    std::fprintf(stderr, "ksv_screens: %s\n", qPrintable(what));
    ++failures_;
  }
  void save(const QPixmap& pixmap, const QString& name) {
    const QString path = out_.filePath(name);
    if (pixmap.isNull() || !pixmap.save(path, "PNG"))
      fail(QStringLiteral("could not save ") + path);
    else
      std::printf("%s\n", qPrintable(path));
  }
  // The screen under the rectangle: popups and the window around them, as the user sees them.
  void save_screen(const QRect& rect, const QString& name) {
    QScreen* screen = QGuiApplication::primaryScreen();
    save(screen->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()), name);
  }

  // Opens a modal dialog with `open`; after `wait_ms` runs `inside` on it (which must close it).
  void modal(const std::function<void()>& open, int wait_ms,
             const std::function<void(QWidget&)>& inside) {
    // Shared: when no dialog comes up, the probe fires after this function returned.
    auto seen = std::make_shared<bool>(false);
    QTimer::singleShot(wait_ms, [seen, inside] {
      QWidget* w = QApplication::activeModalWidget();
      if (w == nullptr) return;
      *seen = true;
      inside(*w);
    });
    open();
    if (!*seen) fail(QStringLiteral("no dialog came up"));
  }
  // A modal dialog opened by a toolbar action, saved and cancelled.
  void dialog_shot(const char* action, const QString& name, int wait_ms = 500) {
    modal([this, action] { frm().action(action).trigger(); }, wait_ms,
          [this, name](QWidget& w) {
            save(with_caption(w), name);
            if (auto* d = qobject_cast<QDialog*>(&w)) d->reject();
          });
  }

 private:
  void run_next() {
    if (next_ >= steps_.size()) {
      QApplication::exit(failures_ == 0 ? 0 : 1);
      return;
    }
    auto [delay, step] = steps_[next_++];
    QTimer::singleShot(delay, [this, step = std::move(step)] {
      step();
      run_next();
    });
  }

  Program& program_;
  Screens_prompts& prompts_;
  QDir out_;
  std::vector<std::pair<int, std::function<void()>>> steps_;
  std::size_t next_ = 0;
  int failures_ = 0;
};

void script(Screens& s, int record_ms) {
  TMainFrm& frm = s.frm();
  Graphs_page& page = frm.graphs();

  s.add(1500, [&s, &page] {
    if (!page.record_button().isEnabled()) {
      s.fail(QStringLiteral("not connected to an adapter: \"Запись\" is disabled"));
      return;
    }
    // Reset reports now and then, so that the statistics have something to show.
    if (Sim_controller* sim = s.program().simulator()) {
      Sim_faults f = sim->config().faults;
      f.reset = 0.1;
      f.reset_bits = 0;
      sim->network().set_faults(f);
    }
    page.record_button().click();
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
    s.save(with_caption(frm), QStringLiteral("01-graphs.png"));
    // The whole record, the value axis over all graphs.
    page.chart_view().time_auto_box().click();
    page.chart_view().value_auto_box().click();
  });
  s.add(500, [&s, &frm, &page] {
    s.save(with_caption(frm), QStringLiteral("01b-graphs-whole-record.png"));
    // The first graph captured, then "Авто" again: the value axis spans that graph.
    page.chart_view().value_auto_box().click();
    page.chart_view().capture_item_click(1);
    page.chart_view().value_auto_box().click();
  });
  s.add(500, [&s, &frm, &page] {
    s.save(with_caption(frm), QStringLiteral("01c-graphs-captured.png"));
    page.chart_view().capture_item_click(0);
    page.chart_view().value_auto_box().click();
    page.chart_view().time_auto_box().click();
    frm.pages().setCurrentIndex(1);
  });
  s.add(300, [&s, &frm] {
    s.save(with_caption(frm), QStringLiteral("02-log.png"));
    frm.pages().setCurrentIndex(2);
  });
  s.add(600, [&s, &frm] {
    s.save(with_caption(frm), QStringLiteral("02b-state.png"));
    frm.pages().setCurrentIndex(0);
  });
  s.add(300, [&s, &page] {
    // "Пределы…" from the graph list's context menu, on the first graph.
    Graph_list& list = page.graph_list();
    list.GridMouseDown(Graph_list::col_value, 1, Qt::RightButton);
    list.context_menu().hide();
    s.modal([&list] { list.limits_action().trigger(); }, 400,
            [&s](QWidget& w) {
              s.save(with_caption(w), QStringLiteral("02c-limits.png"));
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
              s.save(with_caption(w), QStringLiteral("10-not-a-graph-file.png"));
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
    s.save(with_caption(frm), QStringLiteral("11b-open-cancelled.png"));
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
                s.save(with_caption(w), QStringLiteral("05-parameters.png"));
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
              s.save(with_caption(w), QStringLiteral("08-close-question.png"));
              auto* box = qobject_cast<QMessageBox*>(&w);
              if (box != nullptr && box->button(QMessageBox::No) != nullptr)
                box->button(QMessageBox::No)->click();
              else if (auto* d = qobject_cast<QDialog*>(&w))
                d->reject();
            });
  });
}

}  // namespace

int main(int argc, char** argv) {
  begin_process();
  QApplication app(argc, argv);
  set_up_application();
  const Russian_qt_texts qt_texts;
  // The script ends the run, not the closing of the window.
  QApplication::setQuitOnLastWindowClosed(false);

  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 3 || args.size() > 4) {
    std::fprintf(stderr, "usage: ksv_screens <program folder> <output folder> [record ms]\n");
    return 2;
  }
  const QDir out(args[2]);
  if (!QDir().mkpath(out.absolutePath())) {
    std::fprintf(stderr, "ksv_screens: cannot create %s\n", qPrintable(args[2]));
    return 2;
  }
  const int record_ms = args.size() == 4 ? args[3].toInt() : 8000;

  int rc = 1;
  {
    Screens_prompts prompts;
    Qt_timer_service timers;
    Program program(std::filesystem::path(args[1].toStdU16String()), prompts, timers,
                    Program::Options{});
    program.start();
    Screens screens(program, prompts, out);
    script(screens, record_ms > 0 ? record_ms : 8000);
    screens.start();
    rc = QApplication::exec();
  }
  end_process();
  return rc;
}
