/*
 * Measures the contrast of two colours and picks text colours that reach 4.5 on a background,
 * either by a jump to black or white or by small steps towards one of them.
 */
#include "gui/common/contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double channel(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

}  // namespace

double relative_luminance(const QColor& c) {
  const QColor rgb = c.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
         0.0722 * channel(rgb.blueF());
}

double contrast_ratio(const QColor& a, const QColor& b) {
  const double la = relative_luminance(a), lb = relative_luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter: black and white
  // give 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable_on(const QColor& background, const QColor& preferred) {
  if (contrast_ratio(background, preferred) >= 4.5) return preferred;
  const QColor black(Qt::black), white(Qt::white);
  return contrast_ratio(background, black) >= contrast_ratio(background, white) ? black : white;
}

QColor readable_tint(const QColor& background, const QColor& preferred) {
  const QColor c = preferred.toRgb();
  // Near 0.18 black and white contrast about equally, 0.23 / 0.05 = 4.6 against 1.05 / 0.23 =
  // 4.57, so the chosen goal itself reaches 4.5.
  const bool dark = relative_luminance(background) < 0.18;
  const int goal = dark ? 255 : 0;
  for (int step = 0; step <= 20; ++step) {
    // Moves a component by twentieths of its distance: 200 towards 0 is 150 at step 5.
    const auto towards = [&](int v) { return v + (goal - v) * step / 20; };
    const QColor tint(towards(c.red()), towards(c.green()), towards(c.blue()));
    if (contrast_ratio(background, tint) >= 4.5) return tint;
  }
  return readable_on(background, preferred);
}
