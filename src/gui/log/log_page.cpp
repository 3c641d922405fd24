#include "gui/log/log_page.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/common/texts.h"
#include "gui/log/find_dialog.h"

Log_text_view::Log_text_view(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  // Undo history and line wrapping are what make a long plain-text log slow.
  setUndoRedoEnabled(false);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setMaximumBlockCount(0);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  setFont(font);
  setTabStopDistance(QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')) * 4);
  QScrollBar* v = verticalScrollBar();
  // Only a visible view's position is the user's choice: a hidden one has no real height yet.
  connect(v, &QScrollBar::valueChanged, this, [this, v](int value) {
    if (isVisible()) follows_end_ = value >= v->maximum();
  });
  // New lines, the first showing and resizing change the range.
  connect(v, &QScrollBar::rangeChanged, this, [this] { keep_end_in_view(); });
}

void Log_text_view::showEvent(QShowEvent* event) {
  // The first showing would scroll to the caret, which stays at the oldest line.
  flush_pending();
  const int value = verticalScrollBar()->value();
  QPlainTextEdit::showEvent(event);
  if (follows_end_)
    keep_end_in_view();
  else
    verticalScrollBar()->setValue(value);
}

void Log_text_view::follow_end() {
  follows_end_ = true;
  keep_end_in_view();
}

void Log_text_view::keep_end_in_view() {
  if (follows_end_) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void Log_text_view::set_limits(int max_lines, qint64 max_chars) {
  max_lines_ = std::max(max_lines, 10);
  max_chars_ = std::max<qint64>(max_chars, 1000);
  trim_oldest(0, 0);
}

void Log_text_view::trim_oldest(qint64 incoming, int incoming_lines) {
  // The view keeps the newest lines only (log.txt keeps all): past either limit the oldest tenth
  // goes at once, which is much cheaper than a line per entry. The caret and the selection are
  // cursors of the document, so they move with the text that stays.
  QTextDocument* doc = document();
  const int lines = doc->blockCount();
  const qint64 chars = doc->characterCount();
  if (lines + incoming_lines <= max_lines_ && chars + incoming <= max_chars_) return;
  int drop = std::max(lines + incoming_lines - max_lines_, 0) + max_lines_ / 10;
  const qint64 excess = chars + incoming - max_chars_ * 9 / 10;
  if (excess > 0) {
    const QTextBlock b = doc->findBlock(static_cast<int>(std::min<qint64>(excess, chars - 1)));
    drop = std::max(drop, b.blockNumber() + 1);
  }
  if (drop >= lines) {
    clear();
    return;
  }
  QTextCursor cut(doc);
  cut.setPosition(doc->findBlockByNumber(drop).position(), QTextCursor::KeepAnchor);
  cut.removeSelectedText();
}

void Log_text_view::append_line(const std::u16string& line) {
  const QString text = QString::fromStdU16String(line);
  if (isVisible()) {
    flush_pending();
    show_lines(text, 1);
    return;
  }
  if (pending_lines_ > 0) pending_ += QLatin1Char('\n');
  pending_ += text;
  ++pending_lines_;
  // The held entries obey the view's limits, the oldest going first.
  if (pending_lines_ > max_lines_ || pending_.size() > max_chars_) {
    const qsizetype keep_from = pending_.size() - max_chars_ * 9 / 10;
    qsizetype cut = -1;
    int dropped = 0;
    while (dropped < pending_lines_ - max_lines_ * 9 / 10 || cut + 1 < keep_from) {
      cut = pending_.indexOf(QLatin1Char('\n'), cut + 1);
      if (cut < 0) break;
      ++dropped;
    }
    if (cut < 0) {
      pending_ = text;
      pending_lines_ = 1;
    } else {
      pending_.remove(0, cut + 1);
      pending_lines_ -= dropped;
    }
  }
}

void Log_text_view::flush_pending() {
  if (pending_lines_ == 0) return;
  const QString text = pending_;
  const int lines = pending_lines_;
  pending_.clear();
  pending_lines_ = 0;
  show_lines(text, lines);
}

void Log_text_view::show_lines(const QString& text, int lines) {
  trim_oldest(static_cast<qint64>(text.size()) + 1, lines);
  // The caret and the selection stay where the user put them instead of riding along with
  // every new line (a search runs downwards from the caret, Ctrl+C copies the selection).
  // Lines are only ever appended, so the old offsets still mean the same text.
  const QTextCursor before = textCursor();
  const int anchor = before.anchor();
  const int position = before.position();
  appendPlainText(text);
  const QTextCursor after = textCursor();
  if (after.anchor() == anchor && after.position() == position) return;
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  const int h_value = h->value();
  const int v_value = v->value();
  QTextCursor restored(document());
  restored.setPosition(anchor);
  restored.setPosition(position, QTextCursor::KeepAnchor);
  setTextCursor(restored);
  // setTextCursor scrolls to the caret; the view stays where appending put it.
  h->setValue(h_value);
  v->setValue(v_value);
  keep_end_in_view();
}

Log_page::Log_page(QWidget* parent) : QWidget(parent) {
  log_view_ = new Log_text_view(this);
  log_view_->setObjectName(QStringLiteral("LogView"));
  command_edit_ = new QLineEdit(this);
  command_edit_->setObjectName(QStringLiteral("edComand"));
  command_edit_->setToolTip(Rs::Command_line_hint);
  command_edit_->setPlaceholderText(Rs::Command_line_hint);
  command_edit_->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addWidget(log_view_, 1);
  layout->addWidget(command_edit_);

  find_dialog_ = new Find_dialog(this);
  find_dialog_->setObjectName(QStringLiteral("FindDlg"));
  connect(find_dialog_, &Find_dialog::find_requested, this, &Log_page::FindDlgFind);
}

bool Log_page::eventFilter(QObject* watched, QEvent* event) {
  if (watched == command_edit_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (edComandKeyDown(key->key(), key->modifiers())) return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool Log_page::edComandKeyDown(int key, Qt::KeyboardModifiers /*shift*/) {
  // The modifiers are not looked at: Shift+Enter and Ctrl+Enter send as well.
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  // The user asked for the reply: the view goes to the end to show it, scrolled up or not.
  log_view_->follow_end();
  emit command_entered(command_edit_->text());
  return true;
}

void Log_page::FindActionExecute() {
  if (!log_view_->hasFocus()) return;
  // The search field holds one line: of a selection over several lines, the first.
  const QString selected = log_view_->textCursor().selectedText();
  find_dialog_->set_text(selected.section(QChar::ParagraphSeparator, 0, 0));
  find_dialog_->show();
  find_dialog_->raise();
  find_dialog_->activateWindow();
}

void Log_page::FindNexActionExecute() {
  if (find_dialog_->text().isEmpty()) {
    FindActionExecute();
    return;
  }
  if (log_view_->hasFocus()) search();
}

void Log_page::FindDlgFind() {
  find_dialog_->hide();
  search();
}

bool Log_page::search() {
  const QString what = find_dialog_->text();
  if (what.isEmpty()) return false;
  const QTextCursor sel = log_view_->textCursor();
  int start = sel.selectionStart();
  if (sel.hasSelection()) ++start;
  QTextDocument::FindFlags flags;
  if (find_dialog_->match_case()) flags |= QTextDocument::FindCaseSensitively;
  if (find_dialog_->whole_word()) flags |= QTextDocument::FindWholeWords;
  const QTextCursor found = log_view_->document()->find(what, start, flags);
  if (found.isNull()) return false;
  log_view_->setFocus();
  log_view_->setTextCursor(found);
  log_view_->ensureCursorVisible();
  return true;
}
