#pragma once
// Keeps a dialog wholly on the screen it is on, its frame included: when it is shown, and again
// when a window manager frames it some time after. A dialog larger than the screen's available
// area is made smaller, down to what its layout needs (its designed size stays where the screen
// has the room), and moved just far enough in. Without this a dialog designed for 768 pixels put
// its buttons below the edge of a laptop screen at a large scale.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

class Screen_fit : public QObject {
 public:
  // Installed on `window` and owned by it.
  static void install(QWidget& window);
  // Fits `window` now.
  static void fit(QWidget& window);
  // Where a window of frame size `whole` wanted at `at` goes to lie inside `area`: moved just far
  // enough in; one that cannot fit keeps its top-left corner, title bar and all, in the area.
  static QPoint inside(const QRect& area, const QPoint& at, const QSize& whole);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit Screen_fit(QWidget& window);
  QSize fitted_frame_;  // the frame last fitted with
};
