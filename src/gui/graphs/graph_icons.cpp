/*
 * Paints the small pictures of the graph list and of the recording controls into pixmaps at run
 * time. Both public functions take the same path: a transparent pixmap from blank, an antialiased
 * painter on it, then one switch case per picture, drawn in fixed pixel coordinates. An index
 * without a case reaches the default and gives back the empty transparent pixmap. Nothing is
 * cached, so each call draws its picture again.
 */
#include "gui/graphs/graph_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace Graph_icons {
namespace {

// A new QPixmap has undefined contents; without the fill, leftovers could show around the drawing
// instead of the cell's background.
QPixmap blank(int w, int h) {
  QPixmap pm(w, h);
  pm.fill(Qt::transparent);
  return pm;
}

// The open lid's two curves meet at (6, 12) and (26, 12). With control points at y 2 and 22 they
// reach only y 7 and 17, so the iris of radius 4 fits between them.
void eye(QPainter& p, bool open) {
  QPainterPath lid;
  lid.moveTo(6, 12);
  lid.quadTo(16, 2, 26, 12);
  lid.quadTo(16, 22, 6, 12);
  p.setPen(QPen(QColor(40, 40, 40), 1.5));
  if (open) {
    p.setBrush(Qt::white);
    p.drawPath(lid);
    p.setBrush(QColor(30, 110, 200));
    p.drawEllipse(QPointF(16, 12), 4, 4);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(16, 12), 1.6, 1.6);
  } else {
    QPainterPath closed;
    closed.moveTo(6, 11);
    closed.quadTo(16, 19, 26, 11);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(120, 120, 120), 1.6));
    p.drawPath(closed);
    // The lashes fan out from the middle: x 10 ends at 9, 16 stays at 16 and 22 ends at 23.
    for (int x : {10, 16, 22}) p.drawLine(QPointF(x, 14.5), QPointF(x - (16 - x) / 6.0, 18));
  }
}

}  // namespace

QPixmap grid_image(int index) {
  QPixmap pm = blank(32, 24);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  switch (index) {
    case link: {  // two chain links
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(60, 90, 150), 2.2));
      p.drawRoundedRect(QRectF(5, 9, 13, 7), 3.5, 3.5);
      p.setPen(QPen(QColor(30, 140, 80), 2.2));
      p.drawRoundedRect(QRectF(14, 9, 13, 7), 3.5, 3.5);
      break;
    }
    case colour: {  // palette of three swatches
      const QColor c[] = {QColor(0, 0, 255), QColor(255, 0, 0), QColor(0, 200, 0)};
      for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(c[i]);
        p.drawRect(QRectF(5.5 + i * 7.5, 6.5, 6, 11));
      }
      break;
    }
    // The column's header and a shown graph share the open eye.
    case visibility:
    case shown:
      eye(p, true);
      break;
    case hidden:
      eye(p, false);
      break;
    case value: {  // a digit display "0.0"
      p.setPen(QPen(QColor(40, 40, 40), 1));
      p.setBrush(QColor(235, 245, 235));
      p.drawRoundedRect(QRectF(4.5, 5.5, 23, 13), 2, 2);
      QFont f = p.font();
      f.setPixelSize(10);
      f.setBold(true);
      p.setFont(f);
      p.setPen(QColor(0, 100, 0));
      p.drawText(QRectF(4.5, 5.5, 23, 13), Qt::AlignCenter, QStringLiteral("1.2"));
      break;
    }
    default:
      break;
  }
  return pm;
}

QPixmap record_image(int index) {
  QPixmap pm = blank(24, 24);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  switch (index) {
    case record: {
      // The gradient's centre lies up and left of the circle's, (10, 9) against (12, 12), which
      // puts the highlight there.
      QRadialGradient g(QPointF(10, 9), 9);
      g.setColorAt(0, QColor(255, 120, 120));
      g.setColorAt(1, QColor(200, 0, 0));
      p.setPen(QPen(QColor(120, 0, 0), 1));
      p.setBrush(g);
      p.drawEllipse(QPointF(12, 12), 8, 8);
      break;
    }
    case stop:
      p.setPen(QPen(QColor(30, 30, 30), 1));
      p.setBrush(QColor(70, 70, 80));
      p.drawRoundedRect(QRectF(5.5, 5.5, 13, 13), 2, 2);
      break;
    case clear: {  // an eraser over a line
      p.setPen(QPen(QColor(0, 0, 200), 1.5));
      p.drawPolyline(QPolygonF({QPointF(2, 18), QPointF(7, 13), QPointF(11, 16), QPointF(14, 12)}));
      // The line is drawn before the painter is moved and turned, so only the eraser is tilted.
      // Its two parts meet at x 3 of the turned system (-7 + 10).
      p.translate(15, 10);
      p.rotate(-35);
      p.setPen(QPen(QColor(90, 40, 40), 1));
      p.setBrush(QColor(235, 120, 140));
      p.drawRoundedRect(QRectF(-7, -4, 10, 9), 1.5, 1.5);
      p.setBrush(QColor(90, 140, 220));
      p.drawRoundedRect(QRectF(3, -4, 5, 9), 1.5, 1.5);
      break;
    }
    case capture: {  // cross-hairs on a target
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(180, 0, 0), 1.6));
      p.drawEllipse(QPointF(12, 12), 7, 7);
      p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
      p.setPen(QPen(QColor(40, 40, 40), 1.2));
      // The hairs leave 7 to 17 free in both directions, so they stay clear of the inner circle,
      // which spans 9.5 to 14.5.
      p.drawLine(QPointF(12, 1.5), QPointF(12, 7));
      p.drawLine(QPointF(12, 17), QPointF(12, 22.5));
      p.drawLine(QPointF(1.5, 12), QPointF(7, 12));
      p.drawLine(QPointF(17, 12), QPointF(22.5, 12));
      break;
    }
    case frame: {  // a time window between two brackets
      p.setPen(QPen(QColor(40, 40, 40), 1.6));
      p.drawPolyline(QPolygonF({QPointF(7, 4), QPointF(3, 4), QPointF(3, 20), QPointF(7, 20)}));
      p.drawPolyline(QPolygonF({QPointF(17, 4), QPointF(21, 4), QPointF(21, 20), QPointF(17, 20)}));
      p.setPen(QPen(QColor(0, 0, 200), 1.6));
      p.drawPolyline(QPolygonF({QPointF(5, 15), QPointF(9, 10), QPointF(13, 13), QPointF(19, 7)}));
      break;
    }
    default:
      break;
  }
  return pm;
}

}  // namespace Graph_icons
