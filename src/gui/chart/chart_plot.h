#pragma once
// The chart's QCustomPlot. Its lines are drawn on a layer with a paint buffer of their own
// ("lines", above "main", below "limits" for the limit lines), so that while points are only
// appended the plot can redraw just the strip of that buffer the new points change, instead of
// every layer and every line: the same pixels as a full replot at a fraction of the cost. Anything
// else that changed (an axis range, the layout, a pen, a line shown or hidden …) makes it a full
// replot. GUI thread only.

#include <qcustomplot.h>

#include <QLocale>
#include <QPen>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QVector>
#include <array>
#include <cstdint>
#include <vector>

#include "gui/chart/buffer_drawing.h"

class Summary_graph;

class Chart_plot : public QCustomPlot, public Buffer_drawing {
  Q_OBJECT

 public:
  explicit Chart_plot(QWidget* parent = nullptr);
  ~Chart_plot() override;

  QCPLayer* lines_layer() const { return lines_; }
  // A new line on the bottom and right axes and the lines layer, drawn after the others; the plot
  // owns it. Costs the same however many lines there are: QCustomPlot's own registration
  // searches every graph, plottable and layer child for the new one, which made thousands of
  // lines quadratic to add.
  Summary_graph* add_line();
  // Takes a line of this plot out of the plot (and its legend) and deletes it, in O(log n) for
  // a line made by add_line, as long as the lines keep the order they were made in (else it is
  // searched for).
  void remove_line(Summary_graph* line);
  // A new straight line item on the limits layer, the plot owning it, and the removal of such
  // items all at once: the same for tens of thousands of limit lines as for a few (QCustomPlot
  // searches every item and layer child for each one added or removed).
  QCPItemStraightLine* add_limit_line();
  void remove_items(const std::vector<QCPItemStraightLine*>& items);
  QCPLayer* limits_layer() const { return limits_; }
  // A replot after points were appended to the lines: only the changed strip of the lines is
  // redrawn when nothing else differs from the last replot, else the whole plot is. Both emit
  // beforeReplot and afterReplot, as a replot does.
  void replot_appended();
  // The lines drawn into the plot's own buffers (not a copy of the chart onto another device).
  bool drawing_buffers() const override { return mReplotting || drawing_strip_; }
  // How many replots drew only a strip, how many found nothing to draw (the new points changed
  // no pixel), and the strip last drawn: its bounding rectangle and its parts (for tests and
  // benchmarks).
  int strip_replots() const { return strip_replots_; }
  int still_replots() const { return still_replots_; }
  QRect last_strip() const { return last_strip_; }
  QRegion last_region() const { return last_region_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // What a replot's picture depends on besides the points of the lines.
  struct Axis_state {
    const QCPAxis* axis;
    double lower, upper;
    bool reversed, visible;
    int scale;
    const void* ticker;
    QString label;
    bool ticks_on, labels_on;
    QChar number_format;
    int precision;
    // What a ticker whose labels follow from the range alone labels by.
    int tick_count, strategy;
    double tick_origin;
    QString time_format;
    std::array<int, 5> field_widths;
    // The ticks and labels themselves, for any other ticker.
    QVector<double> ticks;
    QVector<QString> tick_labels;
    bool operator==(const Axis_state&) const = default;
  };
  struct Line_state {
    const QCPLayerable* line;
    bool visible;
    QPen pen;
    const QCPAxis* key_axis;
    const QCPAxis* value_axis;
    bool selected;
    bool operator==(const Line_state&) const = default;
  };
  struct State {
    QRect viewport, axis_rect;
    double pixel_ratio;
    QLocale locale;
    int layers;
    int antialiased, not_antialiased;
    std::vector<Axis_state> axes;
    std::vector<Line_state> lines;
    bool operator==(const State&) const = default;
  };
  State state() const;
  void remove_item_set(const QSet<const QCPLayerable*>& doomed);
  int lines_buffer_index() const;
  void draw_strip(const QRegion& region, QCPAbstractPaintBuffer& buffer);

  QCPLayer* lines_ = nullptr;
  QCPLayer* limits_ = nullptr;
  State drawn_;
  bool drawn_valid_ = false;
  bool drawing_strip_ = false;
  bool strip_done_ = false;
  int strip_replots_ = 0;
  int still_replots_ = 0;
  QRect last_strip_;
  QRegion last_region_;
  std::uint64_t lines_made_ = 0;
};
