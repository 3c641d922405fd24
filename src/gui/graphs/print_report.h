#pragma once
// The printed report of the graphs page: a header (program, when printed, the recording's first
// and last time, the file or "несохранённая запись"), the chart across the page's width, then
// one row per shown graph with its legend (colour, address, R/T, description, last value) and
// its statistics over the shown range (n, min, max, mean, SD), and the page number at the foot.
// Up to 16 graphs fit on the first page; more go on following pages.

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/stats/series_stats.h"

class QPainter;
class QPrinter;
class QRectF;

struct Report_row {
  QColor colour;
  QString address, kind, description, last;
  Series_stats stats;
};

struct Report {
  QStringList header;  // one line each
  std::vector<Report_row> rows;
};

// Draws the chart into the rectangle given (device coordinates of the painter).
using Chart_painter = std::function<void(QPainter& painter, const QRectF& target)>;

// Paints the report on `printer` with `painter` (begun on it); returns the number of pages.
int paint_report(QPrinter& printer, QPainter& painter, const Report& report,
                 const Chart_painter& chart);

// A number as the report shows it: up to 9 significant digits, "." as decimal point.
QString report_number(double v);
