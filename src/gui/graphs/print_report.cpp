/*
 * Lays the report out in the printer's device units, from top to bottom. The first page takes the
 * header lines, the chart and up to 16 table rows; the chart gets the height that the rest leaves
 * over. Remaining rows go to further pages that hold just the table. The page count is worked out
 * before anything is drawn, because each foot shows it next to the page's own number.
 */
#include "gui/graphs/print_report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QRectF>
#include <algorithm>
#include <cmath>

namespace {

constexpr int rows_on_first_page = 16;

struct Column {
  const char* title;
  double share;  // of the page's width
  bool right;    // numbers are aligned right
};

// The shares add up to 1.00, the full page width. The order must match the list built by cells(),
// since the table takes width and alignment by the same index.
const Column columns[] = {{"", 0.03, false},         {"Адрес", 0.08, false},
                          {"", 0.03, false},         {"Описание", 0.22, false},
                          {"Последнее", 0.10, true}, {"n", 0.06, true},
                          {"Мин.", 0.11, true},      {"Макс.", 0.11, true},
                          {"Среднее", 0.13, true},   {"СКО", 0.13, true}};

// One text per entry of `columns`. The first stays empty because the table paints the colour
// swatch there. A series without points shows n as 0 and blanks for its statistics.
QStringList cells(const Report_row& r) {
  const Series_stats& s = r.stats;
  const bool any = s.n > 0;
  return {QString(),
          r.address,
          r.kind,
          r.description,
          r.last,
          QString::number(s.n),
          any ? report_number(s.min) : QString(),
          any ? report_number(s.max) : QString(),
          any ? report_number(s.mean) : QString(),
          any ? report_number(s.sd) : QString()};
}

}  // namespace

QString report_number(double v) {
  if (!std::isfinite(v)) return QString::number(v);
  // Nine significant digits: 1234.5678912 prints as 1234.56789. QString::number ignores the user's
  // locale, which keeps the point as decimal sign.
  return QString::number(v, 'g', 9);
}

int paint_report(QPrinter& printer, QPainter& painter, const Report& report,
                 const Chart_painter& chart) {
  const QRectF page(0, 0, printer.width(), printer.height());
  QFont text_font(QStringLiteral("DejaVu Sans"), 9);
  QFont title_font = text_font;
  title_font.setPointSize(12);
  title_font.setBold(true);
  painter.setFont(text_font);
  // Measured against the printer, whose resolution differs from the screen's. The other vertical
  // distances are multiples of this height.
  const double line = QFontMetricsF(text_font, &printer).height() * 1.25;

  const int rest = std::max(0, static_cast<int>(report.rows.size()) - rows_on_first_page);
  // On a page 60 lines high this gives 56 - 1 = 55 rows, leaving room for the column titles and
  // the foot. The minimum of 1 keeps the division below and the page loop's step from being zero.
  const int rows_per_page = std::max(1, static_cast<int>((page.height() - 4 * line) / line) - 1);
  // Rounds up: 75 rows leave 59 after the first page, (59 + 54) / 55 = 2, so 3 pages. With nothing
  // left over the term is 0.
  const int pages = 1 + (rest + rows_per_page - 1) / rows_per_page;
  int page_no = 1;

  const auto foot = [&] {
    painter.setFont(text_font);
    painter.drawText(QRectF(0, page.height() - line, page.width(), line), Qt::AlignCenter,
                     QStringLiteral("Страница %1 из %2").arg(page_no).arg(pages));
  };
  // Draws the titles and the rows [from, to) starting at height y. Cells are a little narrower
  // than their column so that neighbouring texts do not touch.
  const auto table = [&](double y, std::size_t from, std::size_t to) {
    painter.setFont(text_font);
    double x = 0;
    for (const Column& c : columns) {
      const double w = c.share * page.width();
      painter.drawText(QRectF(x, y, w - line * 0.2, line),
                       (c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                       QString::fromUtf8(c.title));
      x += w;
    }
    painter.drawLine(QPointF(0, y + line), QPointF(page.width(), y + line));
    y += line;
    for (std::size_t i = from; i < to; ++i) {
      const QStringList values = cells(report.rows[i]);
      x = 0;
      for (int k = 0; k < values.size(); ++k) {
        const double w = columns[k].share * page.width();
        const QRectF cell(x, y, w - line * 0.2, line);
        if (k == 0) {
          painter.fillRect(QRectF(x, y + line * 0.25, w * 0.7, line * 0.5), report.rows[i].colour);
        } else {
          // Text too long for its column is cut with an ellipsis instead of running into the next
          // one.
          painter.drawText(cell,
                           (columns[k].right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                           QFontMetricsF(text_font, &printer)
                               .elidedText(values[k], Qt::ElideRight, cell.width()));
        }
        x += w;
      }
      y += line;
    }
  };

  // First page: header, chart, the first rows.
  double y = 0;
  painter.setFont(title_font);
  if (!report.header.isEmpty())
    painter.drawText(QRectF(0, y, page.width(), line * 1.3), Qt::AlignLeft | Qt::AlignVCenter,
                     report.header.front());
  y += line * 1.4;
  painter.setFont(text_font);
  for (qsizetype i = 1; i < report.header.size(); ++i, y += line)
    painter.drawText(QRectF(0, y, page.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                     report.header[i]);
  y += line * 0.5;
  const std::size_t first =
      std::min<std::size_t>(report.rows.size(), static_cast<std::size_t>(rows_on_first_page));
  const double table_height = line * (static_cast<double>(first) + 1.5);
  // With three header lines and 16 rows on a 60-line page: 60 - 3.9 - 17.5 - 1.5 = 37.1 lines. The
  // chart never gets less than 6.
  const double chart_height = std::max(line * 6, page.height() - y - table_height - line * 1.5);
  // The callback may change pen, font or clipping; restoring the state keeps that out of the
  // table.
  painter.save();
  chart(painter, QRectF(0, y, page.width(), chart_height));
  painter.restore();
  y += chart_height + line * 0.5;
  table(y, 0, first);
  foot();

  // Steps by the same rows_per_page that the page count used, so the last page_no equals `pages`.
  for (std::size_t from = first; from < report.rows.size(); from += rows_per_page) {
    printer.newPage();
    ++page_no;
    table(0, from, std::min(report.rows.size(), from + static_cast<std::size_t>(rows_per_page)));
    foot();
  }
  return pages;
}
