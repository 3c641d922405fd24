#pragma once
// The page "Лог": the event log's view (plain text, read-only, quick with hundreds of thousands
// of lines) and below it the direct command line command_edit_. Also the search in the view with
// its non-modal find dialog (Ctrl+F, F3).

#include <QPlainTextEdit>
#include <QWidget>

#include "core/log/log.h"

class Find_dialog;
class QLineEdit;

// The view the Log writes to: every entry becomes one new last line. While the view is hidden
// (another page is shown) entries are held and go in together when it is shown, within the
// same limits: laying out a line costs far more than the rest of a reply's path.
class Log_text_view : public QPlainTextEdit, public Log_view {
  Q_OBJECT

 public:
  explicit Log_text_view(QWidget* parent);
  void append_line(const std::u16string& line) override;
  // Puts the held entries into the view now (for a reader of its document).
  void flush_pending();

  // The most the view holds: 200,000 lines or 25 million characters (50 MB of text), whichever
  // comes first; then the oldest tenth is dropped. Search works on what the view holds.
  static constexpr int default_max_lines = 200000;
  static constexpr qint64 default_max_chars = 25000000;
  void set_limits(int max_lines, qint64 max_chars);
  int max_lines() const { return max_lines_; }
  qint64 max_chars() const { return max_chars_; }
  // The view shows the newest line and keeps it in view as lines arrive, until the user
  // scrolls away from the end (as tail -f does); scrolling back to the end follows again.
  bool follows_end() const { return follows_end_; }
  // Goes to the end and follows again (a direct command sent: its reply is to be seen).
  void follow_end();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void trim_oldest(qint64 incoming, int incoming_lines);
  void show_lines(const QString& text, int lines);
  QString pending_;  // held entries, one per line
  int pending_lines_ = 0;

  int max_lines_ = default_max_lines;
  qint64 max_chars_ = default_max_chars;

  void keep_end_in_view();
  bool follows_end_ = true;
};

class Log_page : public QWidget {
  Q_OBJECT

 public:
  explicit Log_page(QWidget* parent);

  Log_text_view& log_view() { return *log_view_; }
  QLineEdit& command_edit() { return *command_edit_; }
  Find_dialog& find_dialog() { return *find_dialog_; }

  // Ctrl+F: with the log view focused, shows the find dialog with the view's selection.
  void FindActionExecute();
  // F3: searches on with the dialog's text, or acts as Ctrl+F while there is none.
  void FindNexActionExecute();
  // The dialog's find button: closes the dialog, then searches.
  void FindDlgFind();
  // The key-down handler of command_edit_: Enter (any modifiers) hands the field's text on as it
  // stands and is taken; every other key keeps its normal effect (false).
  bool edComandKeyDown(int key, Qt::KeyboardModifiers shift);
  // Searches the view after the start of its selection (one past it when something is
  // selected) to the end; selects and shows the text found. False when not found.
  bool search();

 signals:
  // Enter (with any modifier) in command_edit_: the field's text as it stands.
  void command_entered(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Log_text_view* log_view_;
  QLineEdit* command_edit_;
  Find_dialog* find_dialog_;
};
