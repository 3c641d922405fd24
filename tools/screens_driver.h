#pragma once
// The driver of ksv_screens: runs a script of steps on the real program under a real display
// (Xvfb) and saves what the user sees as PNG files. A step that opens a modal dialog returns
// when the dialog was closed; the next step is scheduled then.

#include <QDir>
#include <QPixmap>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "gui/common/prompt_service.h"

class Program;
class QRect;
class QWidget;
struct Sim_faults;
class TMainFrm;

// The real dialogs, except that printing can go to a PDF file and the open and save dialogs can
// be answered by the script.
class Screens_prompts : public Qt_prompt_service {
 public:
  QString print_pdf;
  std::optional<QString> next_open;
  std::optional<QString> next_save;

  bool print_setup(QWidget* parent, QPrinter& printer, const QString& folder) override;
  std::optional<QString> open_file(QWidget* parent, const File_dialog& d) override;
  std::optional<QString> save_file(QWidget* parent, const File_dialog& d) override;
};

class Screens {
 public:
  Screens(Program& program, Screens_prompts& prompts, QDir out);

  void add(int delay_ms, std::function<void()> step);
  // Runs the steps from the event loop; the loop is left (exit code 0, or 1 after a failure)
  // when the last one ran.
  void start();
  int failures() const { return failures_; }

  TMainFrm& frm();
  Program& program() { return program_; }
  Screens_prompts& prompts() { return prompts_; }
  QString out_path(const QString& name) const { return out_.filePath(name); }

  void fail(const QString& what);
  void save(const QPixmap& pixmap, const QString& name);
  // The window of `w` as the user sees it: under a window manager the screen over its frame,
  // title bar and all, in the screen's own pixels; without one, the window's own drawing under
  // a drawn title bar.
  QPixmap shot(QWidget& w);
  // The screen under `rect` (in the coordinates of the widgets), in the screen's own pixels:
  // popups, tooltips and the windows around them, as the user sees them.
  QPixmap screen_shot(const QRect& rect);
  QPixmap whole_screen();
  void save_screen(const QRect& rect, const QString& name) { save(screen_shot(rect), name); }

  // Opens a modal dialog with `open`; after `wait_ms` runs `inside` on it (which must close it).
  void modal(const std::function<void()>& open, int wait_ms,
             const std::function<void(QWidget&)>& inside);
  // A modal dialog opened by a toolbar action, saved and cancelled.
  void dialog_shot(const char* action, const QString& name, int wait_ms = 500);

 private:
  void run_next();

  Program& program_;
  Screens_prompts& prompts_;
  QDir out_;
  std::vector<std::pair<int, std::function<void()>>> steps_;
  std::size_t next_ = 0;
  int failures_ = 0;
};

// A left-button drag inside `w` (a header's viewport, a splitter handle), through its own mouse
// handling.
void drag(QWidget& w, const QPoint& from, const QPoint& to);
// Hovers `w` until its tooltip shows (the style's own tooltip of the widget).
void hover_tooltip(QWidget& w);
// Lets the window system draw what changed.
void settle();

// A step that presses "Запись" once the window has its adapter, with the simulated network
// given the faults `set_faults` makes (so that the pages have something to count).
void start_recording(Screens& s, const std::function<void(Sim_faults&)>& set_faults);

// The scripts: every page and dialog (ksv_screens.cpp) and the window's behaviour at its size
// and scale (window_scenes.cpp). The second starts the program again on the same folder.
void script_all(Screens& s, int record_ms);
void script_window(Screens& s, int record_ms);
void script_window_restart(Screens& s);
void script_window_alarm(Screens& s);
