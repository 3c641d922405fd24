#include "screens_driver.h"

#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "app/program.h"
#include "gui/graphs/graphs_page.h"
#include "gui/mainwindow/mainform.h"
#include "sim/sim_controller.h"

bool Screens_prompts::print_setup(QWidget* parent, QPrinter& printer, const QString& folder) {
  if (print_pdf.isEmpty()) return Qt_prompt_service::print_setup(parent, printer, folder);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(print_pdf);
  print_pdf.clear();
  return true;
}

std::optional<QString> Screens_prompts::open_file(QWidget* parent, const File_dialog& d) {
  if (!next_open) return Qt_prompt_service::open_file(parent, d);
  return std::exchange(next_open, std::nullopt);
}

std::optional<QString> Screens_prompts::save_file(QWidget* parent, const File_dialog& d) {
  if (!next_save) return Qt_prompt_service::save_file(parent, d);
  return std::exchange(next_save, std::nullopt);
}

namespace {

// Without a window manager no window has a title bar: one is drawn above the window's own
// drawing, so that the captions can be checked too. At the window's device pixel ratio, so that
// a scaled window is shown whole and sharp.
QPixmap with_caption(QWidget& w) {
  const QPixmap body = w.grab();
  const qreal ratio = body.devicePixelRatio();
  const QSize size = body.deviceIndependentSize().toSize();
  constexpr int bar = 26;
  QPixmap out(QSize(size.width(), size.height() + bar) * ratio);
  out.setDevicePixelRatio(ratio);
  out.fill(QColor(60, 63, 70));
  QPainter p(&out);
  QFont f = w.font();
  f.setPixelSize(13);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(8, 0, size.width() - 16, bar), Qt::AlignLeft | Qt::AlignVCenter,
             w.windowTitle());
  p.drawPixmap(0, bar, body);
  return out;
}

}  // namespace

Screens::Screens(Program& program, Screens_prompts& prompts, QDir out)
    : program_(program), prompts_(prompts), out_(std::move(out)) {}

TMainFrm& Screens::frm() { return program_.window(); }

void Screens::add(int delay_ms, std::function<void()> step) {
  steps_.emplace_back(delay_ms, std::move(step));
}

void Screens::start() { run_next(); }

void Screens::fail(const QString& what) {
  std::fprintf(stderr, "ksv_screens: %s\n", qPrintable(what));
  ++failures_;
}

void Screens::save(const QPixmap& pixmap, const QString& name) {
  const QString path = out_.filePath(name);
  if (pixmap.isNull() || !pixmap.save(path, "PNG"))
    fail(QStringLiteral("could not save ") + path);
  else
    std::printf("%s\n", qPrintable(path));
  std::fflush(stdout);
}

QPixmap Screens::shot(QWidget& w) {
  QWidget& top = *w.window();
  settle();
  // While the window manager frames a window, its frame is briefly not around it.
  for (int i = 0; i < 20 && !top.frameGeometry().contains(top.geometry()); ++i) settle();
  if (top.frameGeometry() != top.geometry()) return screen_shot(top.frameGeometry());
  return with_caption(top);
}

QPixmap Screens::screen_shot(const QRect& rect) {
  // QScreen takes the area in the widgets' (scaled) coordinates, relative to the screen, and
  // gives it in the screen's pixels.
  QScreen* screen = QGuiApplication::screenAt(rect.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  settle();
  const QRect area = rect.intersected(screen->geometry());
  const QPoint at = area.topLeft() - screen->geometry().topLeft();
  return screen->grabWindow(0, at.x(), at.y(), area.width(), area.height());
}

QPixmap Screens::whole_screen() {
  settle();
  return QGuiApplication::primaryScreen()->grabWindow(0);
}

void Screens::modal(const std::function<void()>& open, int wait_ms,
                    const std::function<void(QWidget&)>& inside) {
  // Shared: when no dialog comes up, the probe fires after this function returned.
  auto seen = std::make_shared<bool>(false);
  QWidget* before = QApplication::activeModalWidget();
  QTimer::singleShot(wait_ms, [seen, inside, before] {
    QWidget* w = QApplication::activeModalWidget();
    if (w == nullptr || w == before) return;
    *seen = true;
    inside(*w);
  });
  open();
  if (!*seen) fail(QStringLiteral("no dialog came up"));
}

void Screens::dialog_shot(const char* action, const QString& name, int wait_ms) {
  modal([this, action] { frm().action(action).trigger(); }, wait_ms,
        [this, name](QWidget& w) {
          save(shot(w), name);
          if (auto* d = qobject_cast<QDialog*>(&w)) d->reject();
        });
}

void Screens::run_next() {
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

void drag(QWidget& w, const QPoint& from, const QPoint& to) {
  QTest::mousePress(&w, Qt::LeftButton, {}, from);
  // In steps, as a hand moves, so that the widget follows every move.
  for (int i = 1; i <= 4; ++i) QTest::mouseMove(&w, from + (to - from) * i / 4);
  QTest::mouseRelease(&w, Qt::LeftButton, {}, to);
}

void hover_tooltip(QWidget& w) {
  const QPoint at(w.width() / 2, w.height() / 2);
  QTest::mouseMove(&w, at);
  QHelpEvent help(QEvent::ToolTip, at, w.mapToGlobal(at));
  QApplication::sendEvent(&w, &help);
}

void settle() {
  // The window system draws what the program flushed; a screen grab reads the server's pixels.
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QThread::msleep(30);
  }
  QApplication::processEvents();
}

void start_recording(Screens& s, const std::function<void(Sim_faults&)>& set_faults) {
  s.add(1500, [&s, set_faults] {
    Graphs_page& page = s.frm().graphs();
    if (!page.record_button().isEnabled()) {
      s.fail(QStringLiteral("not connected to an adapter: \"Запись\" is disabled"));
      return;
    }
    if (Sim_controller* sim = s.program().simulator()) {
      Sim_faults f = sim->config().faults;
      set_faults(f);
      sim->network().set_faults(f);
    }
    page.record_button().click();
  });
}
