/*
 * Lets QHeaderView paint its sections, then fills the viewport beyond them with the Base colour.
 */
#include "gui/common/filled_header.h"

#include <QPainter>

void Filled_header::paintEvent(QPaintEvent* event) {
  QHeaderView::paintEvent(event);
  // The sections' end in viewport coordinates: 300 pixels of sections scrolled by 50 end at 250.
  const int end = length() - offset();
  const QRect area = viewport()->rect();
  QRect rest = orientation() == Qt::Horizontal
                   ? QRect(QPoint(end, area.top()), area.bottomRight())
                   : QRect(QPoint(area.left(), end), area.bottomRight());
  if (isRightToLeft() && orientation() == Qt::Horizontal)
    rest = QRect(area.topLeft(), QPoint(area.right() - end, area.bottom()));
  if (rest.width() <= 0 || rest.height() <= 0) return;
  QPainter p(viewport());
  p.fillRect(rest, palette().color(QPalette::Base));
}
