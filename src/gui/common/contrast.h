#pragma once
// Text that stays readable on a background whatever the palette: contrast as WCAG 2 defines it
// (relative luminance, ratio from 1 to 21; 4.5 is the least for normal text).

#include <QColor>

double relative_luminance(const QColor& c);
double contrast_ratio(const QColor& a, const QColor& b);
// `preferred` when it reads on `background` (a ratio of at least 4.5), else black or white,
// whichever reads better: the text on the program's fixed colours under any palette.
QColor readable_on(const QColor& background, const QColor& preferred);
// `preferred` moved towards white on a dark background, or towards black on a light one, just
// as far as it takes to read (a ratio of at least 4.5): a signal colour (red for an alert,
// green for "stable") keeps its hue under any palette.
QColor readable_tint(const QColor& background, const QColor& preferred);
