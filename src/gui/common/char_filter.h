#pragma once
// Filters the characters typed into a widget (and, installed on a cell editor, into the editor):
// a key press whose text is a printable character is swallowed unless `accept` passes it.
// Control characters (backspace, Ctrl+C and the like) and keys without text always pass, except
// that Enter is put to `accept` too, as "\r".

#include <QObject>
#include <QRect>
#include <QString>
#include <functional>

class QLabel;
class QWidget;

class Char_filter : public QObject {
 public:
  using Predicate = std::function<bool(QChar)>;
  // With a `hint`, a character swallowed is told: the hint shows as a tooltip under the widget,
  // so that typing never loses a character without a word.
  Char_filter(QObject* parent, Predicate accept, QString hint = {});
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Whether a key press with this text gets through `accept`.
  static bool passes(const QString& text, const Predicate& accept);

  // Hexadecimal digits in either case (the address and password fields).
  static bool hex_digit(QChar c);

  // Shows `hint` as a tooltip under `widget` (nothing for an empty hint) that stays while the
  // user types on, for a few seconds, or until the window hides or moves.
  // With an `area` (in the widget's coordinates, a cell of a grid), under that area.
  static void tell_refused(QWidget* widget, const QString& hint, const QRect& area = {});
  // The hint shown now in `window` (the window of the widget told), or null.
  static QLabel* hint_shown(QWidget* window);
  static constexpr const char* hint_name = "RefusedHint";
  // How many typed characters were swallowed.
  int refused() const { return refused_; }

 private:
  Predicate accept_;
  QString hint_;
  int refused_ = 0;
};
