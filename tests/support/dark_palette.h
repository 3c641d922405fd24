#pragma once
// Test pictures under a dark desktop theme.

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <algorithm>
#include <map>

#include "gui/common/contrast.h"

// A dark desktop theme's palette: pale text on dark grey, the pale tooltip colour kept.
inline QPalette dark_palette() {
  QPalette dark;
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::Window, QColor(45, 45, 45));
  dark.setColor(QPalette::Text, QColor(235, 235, 235));
  dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
  dark.setColor(QPalette::Mid, QColor(90, 90, 90));
  dark.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
  dark.setColor(QPalette::ToolTipText, QColor(235, 235, 235));
  return dark;
}

// The commonest colour of an area of a picture (its background), and the largest contrast of
// any pixel there against it (its text).
inline QColor background_of(const QImage& image, const QRect& area) {
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
  if (counts.empty()) return {};
  return QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                  return a.second < b.second;
                })->first);
}
inline double text_contrast(const QImage& image, const QRect& area) {
  const QColor background = background_of(image, area);
  double best = 1.0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      best = std::max(best, contrast_ratio(background, image.pixelColor(x, y)));
  return best;
}
