// The window's behaviour as a user sees it at the screen's size and scale: the whole window on
// the screen, columns and splitter dragged, the polling pause while the parameters dialog is
// open and the break it leaves in the lines, the question before a write to every thermometer,
// the answers to bad input, the dialogs' starting points, the log after a direct command, the
// tooltips, F1 and Ctrl+Q. The names of the files say what they show.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <cstdio>
#include <deque>

#include "app/program.h"
#include "gui/common/char_filter.h"
#include "gui/graphs/chart_view.h"
#include "gui/graphs/graph_list.h"
#include "gui/graphs/graphs_page.h"
#include "gui/log/log_page.h"
#include "gui/mainwindow/mainform.h"
#include "gui/state/state_page.h"
#include "screens_driver.h"
#include "sim/sim_controller.h"

namespace {

void reject(QWidget& w) {
  if (auto* d = qobject_cast<QDialog*>(&w)) d->reject();
}

// The first dialog's frame and the box over it together, as the user sees them.
QRect both(QWidget& dialog, QWidget& box) {
  return dialog.frameGeometry().united(box.frameGeometry());
}

// Answers a message box with `button`, else with its first button.
void answer(QWidget& w, QMessageBox::StandardButton button) {
  if (auto* box = qobject_cast<QMessageBox*>(&w)) {
    if (QAbstractButton* b = box->button(button)) {
      b->click();
      return;
    }
    if (!box->buttons().isEmpty()) {
      box->buttons().front()->click();
      return;
    }
  }
  reject(w);
}
void answer_no(QWidget& w) { answer(w, QMessageBox::No); }

// Where a window is and how large its frame is, for the notes beside the pictures.
void print_geometry(QWidget& w, const char* what) {
  const QRect g = w.geometry(), f = w.frameGeometry();
  const QRect screen = w.screen()->availableGeometry();
  std::printf("geometry %s: scale %.2f, screen %dx%d, window %d,%d %dx%d, frame %d,%d %dx%d, %s\n",
              what, w.devicePixelRatioF(), screen.width(), screen.height(), g.x(), g.y(), g.width(),
              g.height(), f.x(), f.y(), f.width(), f.height(),
              screen.contains(f) ? "on the screen" : "NOT WHOLLY on the screen");
  if (auto* frm = qobject_cast<TMainFrm*>(&w)) {
    const QRect status(frm->statusBar()->mapToGlobal(QPoint(0, 0)), frm->statusBar()->size());
    std::printf("  status bar %s\n", screen.contains(status) ? "on the screen" : "OFF the screen");
  }
}

// The last lines of the program's log file.
void print_log_tail(const QString& path, int lines) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::printf("log: %s cannot be read\n", qPrintable(path));
    return;
  }
  std::deque<QByteArray> tail;
  while (!file.atEnd()) {
    tail.push_back(file.readLine().trimmed());
    if (static_cast<int>(tail.size()) > lines) tail.pop_front();
  }
  for (const QByteArray& line : tail) std::printf("log: %s\n", line.constData());
}

template <class W>
W* child(QWidget& w, const QString& name) {
  return w.findChild<W*>(name);
}
template <class W>
W* child(QWidget& w, const char* name) {
  return child<W>(w, QString::fromLatin1(name));
}

// Triggers the item of `menu` with this text.
bool menu_item(Screens& s, QMenu& menu, const QString& text) {
  for (QAction* a : menu.actions()) {
    if (a->text() == text) {
      a->trigger();
      return true;
    }
  }
  s.fail(QStringLiteral("no menu item ") + text);
  return false;
}

// 31.4, 31.5: the window on the screen; the graph list's column and the splitter dragged, and
// "Состояние" before and after its description column was widened.
void resizing(Screens& s) {
  TMainFrm& frm = s.frm();
  Graphs_page& page = frm.graphs();
  s.add(300, [&s, &frm] {
    print_geometry(frm, "main window");
    s.save(s.whole_screen(), QStringLiteral("w04-window-on-screen.png"));
  });
  // 31.1, 31.3: T on the left axis with "Авто" over the whole record; then the clock axis.
  s.add(300, [&s, &page] {
    Chart_view& chart = page.chart_view();
    if (!menu_item(s, chart.chart_menu(), QStringLiteral("Температура на левой оси"))) return;
    chart.time_auto_box().click();
    chart.value_auto_box().click();
    settle();
    s.save(s.whole_screen(), QStringLiteral("w01-t-on-the-left-axis.png"));
    menu_item(s, chart.chart_menu(), QStringLiteral("Время суток"));
  });
  s.add(500, [&s, &page] {
    s.save(s.whole_screen(), QStringLiteral("w03-clock-axis.png"));
    Chart_view& chart = page.chart_view();
    menu_item(s, chart.chart_menu(), QStringLiteral("Время от начала записи"));
    menu_item(s, chart.chart_menu(), QStringLiteral("Температура на левой оси"));
    chart.value_auto_box().click();
    chart.time_auto_box().click();
  });
  s.add(300, [&s, &page] {
    QTableWidget& grid = page.graph_list().grid();
    QHeaderView* header = grid.horizontalHeader();
    const int column = Graph_list::col_link;
    const int border = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
    const int y = header->height() / 2;
    const int before = grid.columnWidth(column);
    drag(*header->viewport(), QPoint(border, y), QPoint(border + 60, y));
    auto* splitter = page.findChild<QSplitter*>(QStringLiteral("GraphSplitter"));
    if (splitter == nullptr) {
      s.fail(QStringLiteral("no splitter between the graph list and the chart"));
      return;
    }
    const int list_before = splitter->sizes().value(0);
    QSplitterHandle* handle = splitter->handle(1);
    drag(*handle, QPoint(1, handle->height() / 2), QPoint(101, handle->height() / 2));
    std::printf("graph list: column %d %d -> %d px, list %d -> %d px\n", column, before,
                grid.columnWidth(column), list_before, splitter->sizes().value(0));
    if (grid.columnWidth(column) == before) s.fail(QStringLiteral("the column was not widened"));
    if (splitter->sizes().value(0) == list_before) s.fail(QStringLiteral("the splitter stayed"));
    s.save(s.whole_screen(), QStringLiteral("w05a-graph-list-dragged.png"));
    s.frm().pages().setCurrentIndex(2);
  });
  s.add(1500, [&s, &frm] {
    s.save(s.whole_screen(), QStringLiteral("w05b-state.png"));
    QTableView& view = frm.state_page().view();
    QHeaderView* header = view.horizontalHeader();
    const int column = Net_state_model::col_description;
    const int border = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
    const int y = header->height() / 2;
    const int before = view.columnWidth(column);
    drag(*header->viewport(), QPoint(border, y), QPoint(border + 80, y));
    std::printf("state: description %d -> %d px\n", before, view.columnWidth(column));
    if (view.columnWidth(column) == before) s.fail(QStringLiteral("\"Описание\" was not widened"));
  });
  // After a refresh of the page: the dragged width stays.
  s.add(1500, [&s, &frm] {
    s.save(s.whole_screen(), QStringLiteral("w05c-state-dragged.png"));
    // 31.9: the answered share beside the counters it follows from.
    QTableView& view = frm.state_page().view();
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
  });
  s.add(500, [&s, &frm] {
    QTableView& view = frm.state_page().view();
    const auto* model = view.model();
    for (int r = 0; r < model->rowCount(); ++r) {
      QStringList row;
      for (int c = 0; c < model->columnCount(); ++c)
        row << model->headerData(c, Qt::Horizontal).toString() + QStringLiteral("=") +
                   model->index(r, c).data().toString();
      std::printf("state row %d: %s\n", r, qPrintable(row.join(QStringLiteral("; "))));
    }
    s.save(s.whole_screen(), QStringLiteral("w09a-state-answered-share.png"));
    frm.pages().setCurrentIndex(0);
    if (Sim_controller* sim = s.program().simulator())
      sim->network().set_faults(sim->config().faults);
  });
}

// 31.6: the polling paused while the parameters dialog is open, told in the status bar and the
// log, and the break the pause leaves in the lines.
void polling_pause(Screens& s) {
  TMainFrm& frm = s.frm();
  Graphs_page& page = frm.graphs();
  s.add(300, [&s, &frm] {
    s.modal([&frm] { frm.action("ParamBtn").trigger(); }, 1500,
            [&s, &frm](QWidget& w) {
              print_geometry(w, "parameters dialog");
              const QLabel& poll = frm.status_panel(7);
              std::printf("status bar with the dialog open: \"%s\" (%s)\n", qPrintable(poll.text()),
                          poll.isVisible() ? "shown" : "hidden");
              s.save(s.whole_screen(), QStringLiteral("w06a-polling-paused.png"));
              // Long enough for the break: the lines break past three polling cycles.
              QTimer::singleShot(15000, &w, [&w] { reject(w); });
            });
  });
  s.add(6000, [&s, &page] {
    // The whole record, so that the break stands out.
    page.chart_view().time_auto_box().click();
    settle();
    s.save(s.whole_screen(), QStringLiteral("w06b-break-in-the-lines.png"));
    page.chart_view().time_auto_box().click();
    s.frm().pages().setCurrentIndex(1);
  });
  s.add(500, [&s] {
    // Scrolled back to the pause, as the user would look for it.
    if (auto* view = s.frm().log_page().findChild<QPlainTextEdit*>(QStringLiteral("LogView"))) {
      view->moveCursor(QTextCursor::End);
      if (!view->find(QStringLiteral("polling paused"), QTextDocument::FindBackward))
        s.fail(QStringLiteral("no \"polling paused\" in the log"));
      view->centerCursor();
    }
    s.save(s.whole_screen(), QStringLiteral("w06c-log-paused-resumed.png"));
    s.frm().pages().setCurrentIndex(0);
  });
}

// 31.7: a write to FFFFFFFF asks first; "Нет" writes nothing. 31.8: the calculator names the
// field that is wrong, and takes the decimal comma.
void parameters(Screens& s) {
  TMainFrm& frm = s.frm();
  s.add(300, [&s, &frm] {
    s.modal([&frm] { frm.action("ParamBtn").trigger(); }, 600,
            [&s](QWidget& w) {
              auto* tabs = child<QTabWidget>(w, "Tabs");
              auto* addr = child<QLineEdit>(w, "edAddr");
              if (tabs == nullptr || addr == nullptr) {
                s.fail(QStringLiteral("the parameters dialog has no tabs or no address"));
                reject(w);
                return;
              }
              std::printf("parameters dialog opens on address %s\n", qPrintable(addr->text()));
              tabs->setCurrentIndex(0);
              const char* values[4] = {"1000", "0.004", "0", "0"};
              for (int i = 0; i < 4; ++i)
                if (auto* e = child<QLineEdit>(w, QStringLiteral("ed%1").arg(i + 1)))
                  e->setText(QString::fromLatin1(values[i]));
              s.modal([&w] { child<QPushButton>(w, "WriteBtn")->click(); }, 600,
                      [&s, &w](QWidget& box) {
                        s.save_screen(both(w, box),
                                      QStringLiteral("w07-write-to-every-thermometer.png"));
                        answer_no(box);
                      });

              // The calculator: a wrong field is named; then every number with a decimal comma.
              tabs->setCurrentIndex(1);
              const auto set = [&w](const char* name, const char* text) {
                if (auto* e = child<QLineEdit>(w, name)) e->setText(QString::fromUtf8(text));
              };
              set("edRo1", "100");
              set("edRo2", "2OO");
              set("edRx1", "101");
              set("edRx2", "202");
              auto* calc = child<QToolButton>(w, "CalcBtn");
              if (calc == nullptr) {
                s.fail(QStringLiteral("no calculator button"));
                reject(w);
                return;
              }
              s.modal([calc] { calc->click(); }, 600,
                      [&s, &w](QWidget& box) {
                        s.save_screen(both(w, box),
                                      QStringLiteral("w08c-calculator-names-the-field.png"));
                        answer_no(box);
                      });
              set("edRo1", "100,0");
              set("edRo2", "200");
              set("edRx1", "1,5");
              set("edRx2", "3,5");
              calc->click();
              s.save(s.shot(w), QStringLiteral("w08d-decimal-comma.png"));
              reject(w);
            });
  });
}

// 31.8: "-5" in the polling period gets the range message; letters typed into an address are
// told by a tooltip.
void input(Screens& s) {
  TMainFrm& frm = s.frm();
  s.add(300, [&s, &frm] {
    s.modal([&frm] { frm.action("SettingsBtn").trigger(); }, 600,
            [&s](QWidget& w) {
              print_geometry(w, "settings dialog");
              auto* period = child<QLineEdit>(w, "edPollingTime");
              auto* ok = child<QPushButton>(w, "OkBtn");
              if (period == nullptr || ok == nullptr) {
                s.fail(QStringLiteral("the settings dialog has no period or no OK"));
                reject(w);
                return;
              }
              period->setFocus();
              period->selectAll();
              QTest::keyClicks(period, QStringLiteral("-5"));
              s.modal([ok] { ok->click(); }, 600,
                      [&s, &w](QWidget& box) {
                        s.save_screen(both(w, box),
                                      QStringLiteral("w08a-settings-range-message.png"));
                        answer_no(box);
                      });
              reject(w);
            });
  });
}

// Stopped: "Сеть", "Открыть" and "Сохранить" work only while not recording, and the log then
// shows a direct command's exchange alone.
void stop(Screens& s) {
  s.add(300, [&s] {
    if (s.frm().graphs().recording()) s.frm().graphs().record_button().click();
  });
}

void network(Screens& s) {
  TMainFrm& frm = s.frm();
  s.add(500, [&s, &frm] {
    s.modal([&frm] { frm.action("NetBtn").trigger(); }, 600,
            [&s](QWidget& w) {
              print_geometry(w, "network dialog");
              auto* grid = child<QTableWidget>(w, "Grid");
              if (grid == nullptr) {
                s.fail(QStringLiteral("the network dialog has no grid"));
                reject(w);
                return;
              }
              w.activateWindow();
              if (!QTest::qWaitForWindowActive(&w, 3000))
                s.fail(QStringLiteral("the network dialog is not active"));
              grid->setFocus();
              grid->setCurrentCell(grid->rowCount() - 1, 0);
              for (const QChar c : QStringLiteral("XYZ12"))
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
              settle();
              const QLabel* hint = Char_filter::hint_shown(&w);
              std::printf("network dialog after \"XYZ12\": hint %s: \"%s\"\n",
                          hint != nullptr ? "shown" : "NOT shown",
                          hint != nullptr ? qPrintable(hint->text()) : "");
              if (hint == nullptr) s.fail(QStringLiteral("the letters were dropped untold"));
              s.save_screen(w.frameGeometry().adjusted(0, 0, 0, 80),
                            QStringLiteral("w08b-address-letters-told.png"));
              reject(w);
            });
  });
}

// 31.9: the dialogs start where the user left off, the file dialog speaks Russian, the log
// follows a direct command's reply.
void dialogs(Screens& s) {
  TMainFrm& frm = s.frm();
  Graphs_page& page = frm.graphs();
  s.add(300, [&s, &page] {
    Graph_list& list = page.graph_list();
    s.modal([&list] { list.GridMouseDown(Graph_list::col_colour, 1, Qt::LeftButton); }, 800,
            [&s](QWidget& w) {
              print_geometry(w, "colour dialog");
              s.save(s.shot(w), QStringLiteral("w09c-colour-dialog-at-the-graph-colour.png"));
              reject(w);
            });
  });
  s.add(300, [&s, &frm] {
    // Saved into the output folder: the print dialog then offers its file there.
    s.prompts().next_save = s.out_path(QStringLiteral("graphs.ngd"));
    frm.action("SaveAction").trigger();
    s.modal([&frm] { frm.action("PrintAction").trigger(); }, 1000,
            [&s](QWidget& w) {
              if (auto* name = w.findChild<QLineEdit*>(QStringLiteral("filename")))
                std::printf("print dialog: file %s\n", qPrintable(name->text()));
              print_geometry(w, "print dialog");
              s.save(s.shot(w), QStringLiteral("w09d-print-dialog-last-folder.png"));
              reject(w);
            });
  });
  s.add(300, [&s, &frm] {
    s.modal([&frm] { frm.action("OpenAction").trigger(); }, 1000,
            [&s](QWidget& w) {
              // The detail view, where the sizes and dates are.
              if (auto* detail = w.findChild<QToolButton*>(QStringLiteral("detailModeButton")))
                detail->click();
              settle();
              print_geometry(w, "file dialog");
              s.save(s.shot(w), QStringLiteral("w09e-file-dialog-russian.png"));
              reject(w);
            });
  });
  s.add(300, [&s, &frm] {
    frm.pages().setCurrentIndex(1);
    settle();
    // Scrolled up, away from the end: a direct command's reply is still brought into sight.
    auto* view = frm.log_page().findChild<QPlainTextEdit*>(QStringLiteral("LogView"));
    if (view != nullptr) view->verticalScrollBar()->setValue(0);
    settle();
    s.save(s.whole_screen(), QStringLiteral("w09f-log-scrolled-up.png"));
    QLineEdit& command = frm.log_page().command_edit();
    command.setFocus();
    command.setText(QStringLiteral("1A 01"));
    QTest::keyClick(&command, Qt::Key_Return);
  });
  s.add(1500, [&s, &frm] {
    s.save(s.whole_screen(), QStringLiteral("w09g-log-follows-the-reply.png"));
    frm.pages().setCurrentIndex(0);
  });
}

// 31.10: the toolbar's tooltips name their shortcuts; F1 shows the help page.
void keys(Screens& s) {
  TMainFrm& frm = s.frm();
  const char* const actions[] = {"OpenAction", "SaveAction", "PrintAction", "CopyAction",
                                 "ExportAction"};
  for (const char* action : actions) {
    s.add(400, [&s, &frm, action] {
      QWidget* button = frm.toolbar().widgetForAction(&frm.action(action));
      if (button == nullptr) {
        s.fail(QStringLiteral("no button for ") + QString::fromLatin1(action));
        return;
      }
      hover_tooltip(*button);
      settle();
      std::printf("tooltip of %s: \"%s\"\n", action, qPrintable(QToolTip::text()));
      const QPoint at = button->mapToGlobal(QPoint(0, 0));
      s.save_screen(QRect(at - QPoint(20, 10), QSize(440, button->height() + 60)),
                    QStringLiteral("w10a-tooltip-%1.png").arg(QString::fromLatin1(action)));
      QToolTip::hideText();
    });
  }
  s.add(300, [&s, &frm] {
    frm.activateWindow();
    if (!QTest::qWaitForWindowActive(&frm, 3000))
      s.fail(QStringLiteral("the window is not active"));
    QTest::keyClick(&frm, Qt::Key_F1);
  });
  s.add(1000, [&s] {
    QWidget* help = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QStringLiteral("HelpWindow") && w->isVisible()) help = w;
    if (help == nullptr) {
      s.fail(QStringLiteral("F1 showed no help page"));
      return;
    }
    print_geometry(*help, "help window");
    s.save(s.whole_screen(), QStringLiteral("w10b-f1-help.png"));
    help->close();
  });
}

// 31.9: a recording left unsaved by the end of the desktop session, stopped at a count whose
// Russian plural is "точки", for the question of the next start.
void leave_unsaved(Screens& s) {
  s.add(300, [&s] {
    if (!s.frm().graphs().recording()) s.frm().graphs().record_button().click();
  });
  s.add(3000, [&s] {
    Graphs_page& page = s.frm().graphs();
    const auto total = [&page] {
      std::uint64_t n = 0;
      for (std::size_t i = 0; i < page.store().size(); ++i) n += page.store().at(i)->count();
      return n;
    };
    // Each reply brings two points: wait for a count ending in 2, 3 or 4 (not 12 to 14).
    for (int i = 0; i < 200; ++i) {
      const std::uint64_t n = total();
      if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14)) break;
      QTest::qWait(50);
    }
    page.record_button().click();
    std::printf("left unsaved: %llu points\n", static_cast<unsigned long long>(total()));
    s.frm().end_session();
  });
}

}  // namespace

void script_window(Screens& s, int record_ms) {
  // Some silences and noise, so that "Состояние" has time-outs and invalid replies to count.
  start_recording(s, [](Sim_faults& f) {
    f.silence = 0.3;
    f.garbage = 0.05;
  });
  s.add(record_ms, [] {});
  resizing(s);
  polling_pause(s);
  parameters(s);
  input(s);
  stop(s);
  network(s);
  dialogs(s);
  keys(s);
  leave_unsaved(s);
}

void script_window_restart(Screens& s) {
  TMainFrm& frm = s.frm();
  // The restore is offered from the event loop once the window shows.
  s.add(2500, [&s] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) {
      s.fail(QStringLiteral("the unsaved recording was not offered"));
      return;
    }
    if (auto* m = qobject_cast<QMessageBox*>(box))
      std::printf("restore question: \"%s\"\n", qPrintable(m->text()));
    s.save(s.whole_screen(), QStringLiteral("w09b-restore-question-plural.png"));
    // Restored, so that Ctrl+Q has unsaved points to ask about.
    answer(*box, QMessageBox::Yes);
  });
  // Ctrl+Q closes as the close box does: asked about the unsaved points, "Нет" closes.
  s.add(1500, [&s, &frm] {
    frm.activateWindow();
    if (!QTest::qWaitForWindowActive(&frm, 3000))
      s.fail(QStringLiteral("the window is not active"));
    s.modal([&frm] { QTest::keyClick(&frm, Qt::Key_Q, Qt::ControlModifier); }, 800,
            [&s](QWidget& box) {
              s.save(s.whole_screen(), QStringLiteral("w10c-ctrl-q-question.png"));
              answer_no(box);
            });
  });
  s.add(1000, [&s, &frm] {
    std::printf("after Ctrl+Q the window is %s\n", frm.isVisible() ? "STILL SHOWN" : "closed");
    if (frm.isVisible()) s.fail(QStringLiteral("Ctrl+Q did not close the window"));
    s.save(s.whole_screen(), QStringLiteral("w10d-ctrl-q-closed.png"));
    print_log_tail(QString::fromStdU16String((frm.data_dir() / "log.txt").u16string()), 4);
  });
}

// 31.9: a "Тревога…" line in the status bar ends when another file is opened. A run of its own:
// a limit crossed while recording, the recording stopped and saved, the first run's file opened.
void script_window_alarm(Screens& s) {
  TMainFrm& frm = s.frm();
  const auto alarm_texts = [&frm] {
    QStringList texts;
    for (const QLabel* label : frm.statusBar()->findChildren<QLabel*>())
      if (label->isVisible() && label->text().contains(QStringLiteral("Тревога")))
        texts << label->text();
    return texts.join(QStringLiteral(" | "));
  };
  s.add(2500, [] {
    // The second run left its recording unsaved: not restored here.
    if (QWidget* box = QApplication::activeModalWidget()) answer_no(*box);
  });
  start_recording(s, [](Sim_faults&) {});
  s.add(2500, [&frm] {
    frm.graphs().set_limits({0x1a, Series_id::r_value}, {{}, 1.0});
    // The pointer off the toolbar, whose status tips would cover the status bar's texts.
    QCursor::setPos(frm.mapToGlobal(frm.rect().center()));
    frm.statusBar()->clearMessage();
  });
  // Past the limit's hold time (10 s by default).
  s.add(12000, [&s, alarm_texts] {
    std::printf("alarm line: \"%s\"\n", qPrintable(alarm_texts()));
    if (alarm_texts().isEmpty()) s.fail(QStringLiteral("no alarm in the status bar"));
    s.save(s.whole_screen(), QStringLiteral("w09h-alarm-line.png"));
    s.frm().graphs().record_button().click();
    s.prompts().next_save = s.out_path(QStringLiteral("alarm.ngd"));
    s.frm().action("SaveAction").trigger();
  });
  s.add(500, [&s, &frm] {
    frm.graphs().set_limits({0x1a, Series_id::r_value}, {});
    s.prompts().next_open = s.out_path(QStringLiteral("graphs.ngd"));
    frm.action("OpenAction").trigger();
  });
  s.add(1000, [&s, alarm_texts] {
    std::printf("alarm line after the open: \"%s\"\n", qPrintable(alarm_texts()));
    if (!alarm_texts().isEmpty()) s.fail(QStringLiteral("the alarm line stayed after the open"));
    s.save(s.whole_screen(), QStringLiteral("w09i-alarm-line-gone-after-open.png"));
    s.frm().end_session();
  });
}
