/*
 * Keeps a window, frame included, within the available area of its screen. The event filter fits
 * it at once on Show; later Move and Resize events lead to another fit only when the frame's
 * thickness differs from fitted_frame_. fit() settles the size first, because inside() needs the
 * final size to work out the position.
 */
#include "gui/common/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

Screen_fit::Screen_fit(QWidget& window) : QObject(&window) {}

void Screen_fit::install(QWidget& window) { window.installEventFilter(new Screen_fit(window)); }

void Screen_fit::fit(QWidget& window) {
  if (window.isMaximized() || window.isFullScreen()) return;
  const QRect frame_rect = window.frameGeometry();
  const QSize frame = frame_rect.size() - window.size();
  const QScreen* screen = QGuiApplication::screenAt(frame_rect.center());
  if (screen == nullptr) screen = window.screen();
  if (screen == nullptr) return;
  const QRect avail = screen->availableGeometry();
  const QSize room = avail.size() - frame;
  // The room excludes the frame, since Qt sizes count the client area. The layout's minimum is
  // applied last, so it wins over the room.
  const QSize size = window.size().boundedTo(room).expandedTo(window.minimumSizeHint());
  if (size != window.size()) {
    // A fixed size (the dialogs' designed one) is fixed anew, smaller.
    if (window.minimumSize() == window.maximumSize()) {
      window.setFixedSize(size);
    } else {
      // Lowered first, or the old minimum would stop the resize.
      window.setMinimumSize(window.minimumSize().boundedTo(size));
      window.resize(size);
    }
  }
  const QPoint at = inside(avail, frame_rect.topLeft(), size + frame);
  if (at != frame_rect.topLeft()) window.move(at);
}

QPoint Screen_fit::inside(const QRect& area, const QPoint& at, const QSize& whole) {
  // std::clamp needs ordered bounds: area 0 to 1000 with a 1200 wide window gives 0, not -200.
  const int right = std::max(area.left(), area.left() + area.width() - whole.width());
  const int bottom = std::max(area.top(), area.top() + area.height() - whole.height());
  return {std::clamp(at.x(), area.left(), right), std::clamp(at.y(), area.top(), bottom)};
}

bool Screen_fit::eventFilter(QObject* watched, QEvent* event) {
  auto* window = qobject_cast<QWidget*>(watched);
  if (window == nullptr) return false;
  switch (event->type()) {
    case QEvent::Show:
      fitted_frame_ = QSize();
      fit(*window);
      break;
    case QEvent::Move:
    case QEvent::Resize: {
      // Only the frame's change counts: a dialog the user moved partly off the screen stays.
      const QSize frame = window->frameGeometry().size() - window->size();
      if (window->isVisible() && frame != fitted_frame_) {
        // Stored before fitting, so the fit's own events schedule nothing.
        fitted_frame_ = frame;
        // With `window` as context, the call is dropped if the window dies first.
        QTimer::singleShot(0, window, [window] { fit(*window); });
      }
      break;
    }
    default:
      break;
  }
  return false;
}
