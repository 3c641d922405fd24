#include "gui/common/char_filter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <QWidget>

Char_filter::Char_filter(QObject* parent, Predicate accept, QString hint)
    : QObject(parent), accept_(std::move(accept)), hint_(std::move(hint)) {}

bool Char_filter::passes(const QString& text, const Predicate& accept) {
  if (text.isEmpty()) return true;
  const QChar c = text.at(0);
  if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) return accept(QLatin1Char('\r'));
  if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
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
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void Char_filter::tell_refused(QWidget* widget, const QString& hint) {
  if (!hint.isEmpty())
    QToolTip::showText(widget->mapToGlobal(QPoint(0, widget->height())), hint, widget);
}

bool Char_filter::hex_digit(QChar c) {
  const QChar l = c.toLower();
  return (l >= QLatin1Char('0') && l <= QLatin1Char('9')) ||
         (l >= QLatin1Char('a') && l <= QLatin1Char('f'));
}
