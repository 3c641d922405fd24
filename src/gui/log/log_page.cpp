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
  LogView = new Log_text_view(this);
  LogView->setObjectName(QStringLiteral("LogView"));
  edComand = new QLineEdit(this);
  edComand->setObjectName(QStringLiteral("edComand"));
  edComand->setToolTip(Rs::Command_line_hint);
  edComand->setPlaceholderText(Rs::Command_line_hint);
  edComand->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addWidget(LogView, 1);
  layout->addWidget(edComand);

  FindDlg = new Find_dialog(this);
  connect(FindDlg, &Find_dialog::find_requested, this, &Log_page::FindDlgFind);
}

bool Log_page::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edComand && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (edComandKeyDown(key->key(), key->modifiers())) return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool Log_page::edComandKeyDown(int key, Qt::KeyboardModifiers /*shift*/) {
  // The modifiers are not looked at: Shift+Enter and Ctrl+Enter send as well.
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  // The user asked for the reply: the view goes to the end to show it, scrolled up or not.
  LogView->follow_end();
  emit command_entered(edComand->text());
  return true;
}

void Log_page::FindActionExecute() {
  if (!LogView->hasFocus()) return;
  // The search field holds one line: of a selection over several lines, the first.
  const QString selected = LogView->textCursor().selectedText();
  FindDlg->set_text(selected.section(QChar::ParagraphSeparator, 0, 0));
  FindDlg->show();
  FindDlg->raise();
  FindDlg->activateWindow();
}

void Log_page::FindNexActionExecute() {
  if (FindDlg->text().isEmpty()) {
    FindActionExecute();
    return;
  }
  if (LogView->hasFocus()) search();
}

void Log_page::FindDlgFind() {
  FindDlg->hide();
  search();
}

bool Log_page::search() {
  const QString what = FindDlg->text();
  if (what.isEmpty()) return false;
  const QTextCursor sel = LogView->textCursor();
  int start = sel.selectionStart();
  if (sel.hasSelection()) ++start;
  QTextDocument::FindFlags flags;
  if (FindDlg->match_case()) flags |= QTextDocument::FindCaseSensitively;
  if (FindDlg->whole_word()) flags |= QTextDocument::FindWholeWords;
  const QTextCursor found = LogView->document()->find(what, start, flags);
  if (found.isNull()) return false;
  LogView->setFocus();
  LogView->setTextCursor(found);
  LogView->ensureCursorVisible();
  return true;
}
