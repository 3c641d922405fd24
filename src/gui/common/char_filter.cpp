/*
 * Swallows key presses whose text a predicate refuses and shows a hint about it. eventFilter puts
 * the text of a key press to passes; on a refusal it counts, calls tell_refused and consumes the
 * event. The hint is a label owned by the widget's window and found again by its object name, so
 * later refusals in that window reuse it. The label hides itself by its timer or when it sees its
 * window hide, move or close.
 */
#include "gui/common/char_filter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QRect>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace {

// Qt's own tooltip hides at the next key press, so the hint for "XYZ" in "XYZ12" was gone before
// it could be read. This one looks the same and stays while the user types on: for a few
// seconds, or until its window hides or moves.
class Refused_hint : public QLabel {
 public:
  static constexpr int shown_ms = 4000;

  explicit Refused_hint(QWidget& window) : QLabel(&window, Qt::ToolTip) {
    // tell_refused and hint_shown look the label up by this name; without it every refusal would
    // create another label.
    setObjectName(QString::fromLatin1(Char_filter::hint_name));
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
    // The label is a window of its own and does not follow the one it hints at, so it watches that
    // window and hides when it moves.
    window.installEventFilter(this);
  }

  void show_under(QWidget& widget, const QRect& area, const QString& text) {
    setText(text);
    adjustSize();
    // One pixel below the area: a widget 20 pixels high has its bottom at y = 19, so the label
    // starts at 20.
    move(widget.mapToGlobal(area.bottomLeft() + QPoint(0, 1)));
    show();
    raise();
    // Starting a running timer restarts it, so a repeated refusal gives the hint its full time
    // again.
    timer_.start(shown_ms);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QStylePainter p(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    p.drawPrimitive(QStyle::PE_PanelTipLabel, frame);
    // Ended before QLabel opens its own painter, since a widget takes only one active painter at a
    // time; the text then lies over the panel.
    p.end();
    QLabel::paintEvent(event);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Close:
        hide();
        break;
      default:
        break;
    }
    // The window's event is only observed here, not consumed.
    return QLabel::eventFilter(watched, event);
  }

 private:
  QTimer timer_;
};

}  // namespace

Char_filter::Char_filter(QObject* parent, Predicate accept, QString hint)
    : QObject(parent), accept_(std::move(accept)), hint_(std::move(hint)) {}

bool Char_filter::passes(const QString& text, const Predicate& accept) {
  if (text.isEmpty()) return true;
  const QChar c = text.at(0);
  // Both line ends are asked about as a carriage return, so a predicate needs to know only that
  // one. This must precede the next test, which would let them through as control characters.
  if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) return accept(QLatin1Char('\r'));
  if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  // A text of several characters is refused whole if one of them is.
  for (const QChar ch : text)
    if (!accept(ch)) return false;
  return true;
}

bool Char_filter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shortcuts with Ctrl or Alt are no typed characters.
    if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        !passes(key->text(), accept_)) {
      ++refused_;
      if (auto* widget = qobject_cast<QWidget*>(watched)) tell_refused(widget, hint_);
      // True keeps the event from the widget, so the character is never entered.
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void Char_filter::tell_refused(QWidget* widget, const QString& hint, const QRect& area) {
  if (hint.isEmpty()) return;
  QWidget* window = widget->window();
  auto* label =
      window->findChild<Refused_hint*>(QString::fromLatin1(hint_name), Qt::FindDirectChildrenOnly);
  if (label == nullptr) label = new Refused_hint(*window);
  label->show_under(*widget, area.isValid() ? area : widget->rect(), hint);
}

QLabel* Char_filter::hint_shown(QWidget* window) {
  auto* label =
      window->findChild<QLabel*>(QString::fromLatin1(hint_name), Qt::FindDirectChildrenOnly);
  // An expired hint is hidden but not deleted, so finding the label does not yet mean that it
  // shows.
  return label != nullptr && label->isVisible() ? label : nullptr;
}

bool Char_filter::hex_digit(QChar c) {
  const QChar l = c.toLower();
  return (l >= QLatin1Char('0') && l <= QLatin1Char('9')) ||
         (l >= QLatin1Char('a') && l <= QLatin1Char('f'));
}
