#pragma once
// Filters the characters typed into a widget (and, installed on a cell editor, into the editor):
// a key press whose text is a printable character is swallowed unless `accept` passes it.
// Control characters (backspace, Ctrl+C and the like) and keys without text always pass, except
// that Enter is put to `accept` too, as "\r".

#include <QObject>
#include <functional>

class Char_filter : public QObject {
 public:
  using Predicate = std::function<bool(QChar)>;
  Char_filter(QObject* parent, Predicate accept);
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Whether a key press with this text gets through `accept`.
  static bool passes(const QString& text, const Predicate& accept);

  // Hexadecimal digits in either case (the address and password fields).
  static bool hex_digit(QChar c);

 private:
  Predicate accept_;
};
