/*
 * Paints the toolbar pictures and the window icon as vector shapes. Each picture is a function
 * that works in grid units, and the shared helpers leave their own pen and brush set on the
 * painter, so a caller chooses its colours again after using one. Painted_icon connects this to
 * Qt: it moves and scales the painter to the requested rectangle, then calls the window icon or
 * draw(), which picks the picture by its enumerator. The two functions at the end wrap such an
 * engine in a QIcon.
 */
#include "gui/mainwindow/toolbar_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace {

// All images are drawn on a 32 x 32 grid and scaled to the requested size.
constexpr double grid = 32.0;

const QColor ink(0x37, 0x47, 0x4f);
const QColor paper(0xfa, 0xfa, 0xf5);
const QColor blue(0x1e, 0x88, 0xe5);
const QColor dark_blue(0x15, 0x65, 0xc0);
const QColor green(0x43, 0xa0, 0x47);
const QColor red(0xe5, 0x39, 0x35);
const QColor amber(0xff, 0xb3, 0x00);
const QColor grey(0x90, 0xa4, 0xae);

// The width is in grid units and scales with the picture: 1.6 becomes 3.2 pixels in a 64-pixel
// icon. Round caps and joins close the gaps where separate strokes meet, as at the tip of arrow().
QPen pen(const QColor& c, double w = 1.6) {
  return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A page with its top right corner folded. `r` must be larger than the fold: for QRectF(4, 3, 16,
// 20) the cut runs from (14, 3) to (20, 9).
void sheet(QPainter& p, QRectF r, const QColor& fill = paper) {
  const double fold = 6;
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - fold, r.top());
  path.lineTo(r.right(), r.top() + fold);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setPen(pen(ink, 1.4));
  p.setBrush(fill);
  p.drawPath(path);
  // Only the two inner edges of the fold; the outline has already drawn the slanted one. The path
  // stays open and unfilled.
  QPainterPath corner;
  corner.moveTo(r.right() - fold, r.top());
  corner.lineTo(r.right() - fold, r.top() + fold);
  corner.lineTo(r.right(), r.top() + fold);
  p.setBrush(Qt::NoBrush);
  p.drawPath(corner);
}

// A rising zigzag that fills `r`; y grows downwards, so it starts at the bottom and ends at the
// top. QRectF(12, 4, 14, 8) gives (12, 12), (16.2, 7.6), (19.7, 9.6), (26, 4).
void trend(QPainter& p, QRectF r, const QColor& c) {
  QPainterPath path;
  path.moveTo(r.left(), r.bottom());
  path.lineTo(r.left() + r.width() * 0.3, r.top() + r.height() * 0.45);
  path.lineTo(r.left() + r.width() * 0.55, r.top() + r.height() * 0.7);
  path.lineTo(r.right(), r.top());
  p.setPen(pen(c, 2.0));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

void arrow(QPainter& p, QPointF from, QPointF to, const QColor& c) {
  p.setPen(pen(c, 2.6));
  p.drawLine(from, to);
  // The head is two strokes of 5.5 units going back from the tip, 0.6 radians to either side of
  // the shaft. For a shaft from (17, 21) to (30, 21) the angle is 0 and they end near (25.5, 24.1)
  // and (25.5, 17.9). atan2 also copes with a vertical shaft.
  const double a = std::atan2(to.y() - from.y(), to.x() - from.x());
  const double len = 5.5;
  const QPointF l(to.x() - len * std::cos(a - 0.6), to.y() - len * std::sin(a - 0.6));
  const QPointF r(to.x() - len * std::cos(a + 0.6), to.y() - len * std::sin(a + 0.6));
  p.drawLine(to, l);
  p.drawLine(to, r);
}

// Painted from back to front: the front flap covers the lower part of the back, and the trend line
// goes on top of both.
void draw_open(QPainter& p) {
  p.setPen(pen(ink, 1.4));
  p.setBrush(QColor(0xff, 0xca, 0x28));
  QPainterPath back;
  back.moveTo(3, 8);
  back.lineTo(12, 8);
  back.lineTo(14, 11);
  back.lineTo(27, 11);
  back.lineTo(27, 26);
  back.lineTo(3, 26);
  back.closeSubpath();
  p.drawPath(back);
  p.setBrush(QColor(0xff, 0xe0, 0x82));
  QPainterPath front;
  front.moveTo(3, 26);
  front.lineTo(7.5, 15);
  front.lineTo(30, 15);
  front.lineTo(26.5, 26);
  front.closeSubpath();
  p.drawPath(front);
  trend(p, QRectF(12, 4, 14, 8), blue);
}

void draw_save(QPainter& p) {
  p.setPen(pen(ink, 1.4));
  p.setBrush(dark_blue);
  QPainterPath body;
  body.moveTo(4, 4);
  body.lineTo(24, 4);
  body.lineTo(28, 8);
  body.lineTo(28, 28);
  body.lineTo(4, 28);
  body.closeSubpath();
  p.drawPath(body);
  p.setBrush(paper);
  p.drawRect(QRectF(8, 16, 16, 12));
  p.setBrush(QColor(0xcf, 0xd8, 0xdc));
  p.drawRect(QRectF(9, 4, 13, 8));
  p.setBrush(ink);
  p.drawRect(QRectF(17, 5.5, 3, 5));
  p.setPen(pen(grey, 1.2));
  p.drawLine(QPointF(11, 20), QPointF(21, 20));
  p.drawLine(QPointF(11, 24), QPointF(21, 24));
}

// The order makes the paper pass through the printer: the body, from y = 11, hides the lower edge
// of the first sheet, and the second sheet, from y = 18, covers the lower part of the body.
void draw_print(QPainter& p) {
  p.setPen(pen(ink, 1.4));
  p.setBrush(paper);
  p.drawRect(QRectF(9, 3, 14, 9));
  p.setBrush(QColor(0x78, 0x90, 0x9c));
  p.drawRoundedRect(QRectF(3, 11, 26, 12), 2.5, 2.5);
  p.setBrush(green);
  // The small lamp has no outline, so the ink pen must be set again for the sheet that follows.
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(24.5, 15), 1.4, 1.4);
  p.setPen(pen(ink, 1.4));
  p.setBrush(paper);
  p.drawRect(QRectF(8, 18, 16, 11));
  trend(p, QRectF(10.5, 20.5, 11, 6), blue);
}

// The second sheet must come last, since its fill hides the overlapped part of the first.
void draw_copy(QPainter& p) {
  sheet(p, QRectF(4, 3, 16, 20), QColor(0xe3, 0xf2, 0xfd));
  sheet(p, QRectF(12, 9, 16, 20));
  trend(p, QRectF(14.5, 15, 11, 10), blue);
}

void draw_export(QPainter& p) {
  sheet(p, QRectF(4, 3, 19, 26));
  p.setPen(pen(green, 1.2));
  for (int row = 0; row < 4; ++row) {
    // Rows at y = 10, 14.5, 19 and 23.5, all within the column line drawn from 8 to 24.
    const double y = 10 + row * 4.5;
    p.drawLine(QPointF(7, y), QPointF(20, y));
  }
  p.drawLine(QPointF(13.5, 8), QPointF(13.5, 24));
  arrow(p, QPointF(17, 21), QPointF(30, 21), red);
}

void draw_settings(QPainter& p) {
  const QPointF c(16, 16);
  QPainterPath gear;
  const int teeth = 8;
  // Sixteen steps of 22.5 degrees: even ones lie on the outer radius (a tooth), odd ones on the
  // inner (a gap). Each gives a flat edge a quarter step to either side of its centre, so step 1
  // runs from 16.875 to 28.125 degrees, and the line to the next step forms the tooth's flank.
  for (int i = 0; i < teeth * 2; ++i) {
    const double a0 = (i - 0.25) * M_PI / teeth;
    const double a1 = (i + 0.25) * M_PI / teeth;
    const double r = (i % 2 == 0) ? 13.0 : 10.0;
    const QPointF p0(c.x() + r * std::cos(a0), c.y() + r * std::sin(a0));
    const QPointF p1(c.x() + r * std::cos(a1), c.y() + r * std::sin(a1));
    if (i == 0)
      gear.moveTo(p0);
    else
      gear.lineTo(p0);
    gear.lineTo(p1);
  }
  gear.closeSubpath();
  gear.addEllipse(c, 4.2, 4.2);
  // With this rule the circle inside the outline is a hole, through which the background shows.
  gear.setFillRule(Qt::OddEvenFill);
  p.setPen(pen(ink, 1.3));
  p.setBrush(grey);
  p.drawPath(gear);
}

void draw_adapters(QPainter& p) {
  // A USB plug with its cable.
  p.setPen(pen(ink, 1.4));
  p.setBrush(QColor(0xb0, 0xbe, 0xc5));
  p.drawRect(QRectF(11, 3, 10, 8));
  p.setBrush(ink);
  p.drawRect(QRectF(13, 5, 2, 2.5));
  p.drawRect(QRectF(17, 5, 2, 2.5));
  p.setBrush(dark_blue);
  p.drawRoundedRect(QRectF(8, 11, 16, 11), 2, 2);
  p.setPen(pen(ink, 2.4));
  p.setBrush(Qt::NoBrush);
  QPainterPath cable;
  cable.moveTo(16, 22);
  cable.cubicTo(16, 28, 24, 25, 27, 30);
  p.drawPath(cable);
  // The light symbol goes over the dark body, so it is drawn after it.
  p.setPen(pen(paper, 1.3));
  p.drawLine(QPointF(16, 13.5), QPointF(16, 19.5));
  p.drawLine(QPointF(16, 15.5), QPointF(19, 14));
  p.drawLine(QPointF(16, 17), QPointF(13, 15.5));
}

void draw_network(QPainter& p) {
  const QPointF hub(16, 16);
  const QPointF nodes[] = {{5, 6}, {27, 6}, {5, 26}, {27, 26}};
  p.setPen(pen(ink, 1.6));
  // Lines first: the nodes and the hub drawn later cover their ends.
  for (const QPointF& n : nodes) p.drawLine(hub, n);
  p.setBrush(green);
  for (const QPointF& n : nodes) p.drawEllipse(n, 3.6, 3.6);
  p.setBrush(blue);
  p.drawRoundedRect(QRectF(10.5, 12, 11, 8), 2, 2);
}

// `base` is the centre of the bulb, and `height` runs from there to the top of the tube. With base
// y 25 and height 20 the glass reaches from y = 5 to 29.8.
void draw_thermometer(QPainter& p, QPointF base, double height, const QColor& fluid) {
  const double w = 6;
  const double bulb = 4.8;
  QPainterPath glass;
  glass.addRoundedRect(QRectF(base.x() - w / 2, base.y() - height, w, height), w / 2, w / 2);
  glass.addEllipse(QPointF(base.x(), base.y()), bulb, bulb);
  // Merges tube and bulb into one outline; without it the pen would draw the seam between them,
  // and their overlap would stay unfilled.
  glass = glass.simplified();
  p.setPen(pen(ink, 1.4));
  p.setBrush(paper);
  p.drawPath(glass);
  p.setPen(Qt::NoPen);
  p.setBrush(fluid);
  p.drawEllipse(QPointF(base.x(), base.y()), bulb - 2, bulb - 2);
  // The fluid fills 60 % of the height: for base y 25 and height 20, from y = 13 down to 25.
  p.drawRect(QRectF(base.x() - 1.2, base.y() - height * 0.6, 2.4, height * 0.6));
}

void draw_parameters(QPainter& p) {
  draw_thermometer(p, QPointF(10, 25), 20, red);
  // Two sliders: the coefficients being tuned.
  p.setPen(pen(ink, 1.5));
  p.drawLine(QPointF(18, 9), QPointF(30, 9));
  p.drawLine(QPointF(18, 19), QPointF(30, 19));
  p.setBrush(amber);
  // Each knob is 7 high and starts 3.5 above its line, which centres it on y = 9 and y = 19.
  p.drawRoundedRect(QRectF(23, 5.5, 4, 7), 1.2, 1.2);
  p.drawRoundedRect(QRectF(19.5, 15.5, 4, 7), 1.2, 1.2);
}

void draw_statistics(QPainter& p) {
  p.setPen(pen(ink, 1.6));
  p.drawLine(QPointF(4, 4), QPointF(4, 28));
  p.drawLine(QPointF(4, 28), QPointF(29, 28));
  const struct {
    double x, h;
    QColor c;
  } bars[] = {{7, 10, blue}, {13, 18, red}, {19, 7, green}, {25, 14, amber}};
  p.setPen(pen(ink, 1.0));
  for (const auto& b : bars) {
    p.setBrush(b.c);
    // Bars stand on y = 27, one unit above the axis, so a height of 18 puts the top at 9.
    p.drawRect(QRectF(b.x, 27 - b.h, 4, b.h));
  }
}

void draw_window_icon(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xe3, 0xf2, 0xfd));
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  trend(p, QRectF(12, 6, 16, 16), blue);
  draw_thermometer(p, QPointF(9, 25), 19, red);
}

void draw(Toolbar_icon which, QPainter& p) {
  // There is no default case, so a compiler with switch warnings on can point out an enumerator
  // that has no picture.
  switch (which) {
    case Toolbar_icon::open:
      draw_open(p);
      break;
    case Toolbar_icon::save:
      draw_save(p);
      break;
    case Toolbar_icon::print:
      draw_print(p);
      break;
    case Toolbar_icon::copy:
      draw_copy(p);
      break;
    case Toolbar_icon::export_values:
      draw_export(p);
      break;
    case Toolbar_icon::settings:
      draw_settings(p);
      break;
    case Toolbar_icon::adapters:
      draw_adapters(p);
      break;
    case Toolbar_icon::network:
      draw_network(p);
      break;
    case Toolbar_icon::parameters:
      draw_parameters(p);
      break;
    case Toolbar_icon::statistics:
      draw_statistics(p);
      break;
  }
}

// Draws the picture at every requested size; the disabled state is a faded version.
class Painted_icon : public QIconEngine {
 public:
  Painted_icon(int which, bool window) : which_(which), window_(window) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(rect.topLeft());
    // The shorter side sets the scale, which keeps the proportions: 48 x 48 gives 1.5, while 48 x
    // 32 gives 1 with the picture at the left.
    const double s = std::min(rect.width(), rect.height()) / grid;
    painter->scale(s, s);
    // Only the disabled mode looks different; the others share one picture, and the on/off state
    // is ignored.
    if (mode == QIcon::Disabled) painter->setOpacity(0.35);
    if (window_)
      draw_window_icon(*painter);
    else
      draw(static_cast<Toolbar_icon>(which_), *painter);
    painter->restore();
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pm(size);
    // A new pixmap's contents are undefined, so it must be cleared before a picture that leaves
    // parts uncovered.
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pm;
  }
  // QIcon asks for a copy when it detaches from a shared icon; the caller owns the result.
  QIconEngine* clone() const override { return new Painted_icon(which_, window_); }

 private:
  int which_;
  bool window_;
};

}  // namespace

// The QIcon takes ownership of the engine.
QIcon make_toolbar_icon(Toolbar_icon which) {
  return QIcon(new Painted_icon(static_cast<int>(which), false));
}

// The 0 is not used: paint() looks at the window flag first.
QIcon make_window_icon() { return QIcon(new Painted_icon(0, true)); }
