#pragma once
// The chart of the graphs on QCustomPlot. Every line is a QCPGraph on the bottom (time) axis and
// the right (value) axis, on the plot's lines layer; its data container is the only copy of the
// points. The chart keeps the plot it is given (owned by its parent widget, which must outlive
// the chart's lines). GUI thread only.

#include <qcustomplot.h>

#include <QColor>
#include <cstdint>
#include <limits>
#include <memory>

#include "core/data/chart_line.h"
#include "gui/chart/chart_plot.h"
#include "gui/chart/range_labels.h"
#include "gui/chart/summary_graph.h"

class Qcp_chart;

// Days on the keys, labelled as elapsed "h:mm:ss" (hours without a leading zero); past 24 hours
// with the days, "70 д 00:00" (the seconds only where the step or the tick needs them). Steps
// are round clock steps no shorter than the range over the tick count, so that at most one
// more tick than asked for lies in the range and labels as wide as `widest_label` never meet.
class Elapsed_time_ticker : public QCPAxisTickerTime, public Range_labels {
 public:
  Elapsed_time_ticker();

  bool labels_follow_range() const override { return true; }

  // The smallest round clock step (1 s … a day, then whole weeks) of at least `wanted_ms`.
  static long long round_step_ms(double wanted_ms);
  // The widest label this ticker gives in `range`, to space the ticks by.
  virtual QString widest_label(const QCPRange& range);

 protected:
  double getTickStep(const QCPRange& range) override;
  int getSubTickCount(double tick_step) override;
  QString getTickLabel(double tick, const QLocale& locale, QChar format_char,
                       int precision) override;

 private:
  double step_s_ = 1;  // the step of the ticks being labelled, seconds
};

class Qcp_line : public Chart_line {
 public:
  Qcp_line(Qcp_chart& chart, Summary_graph* graph);
  ~Qcp_line() override;

  int add_point(double x, double y) override;
  bool append_points(const double* x, const double* y, std::size_t n) override;
  void clear() override;
  void reserve(std::size_t points) override;
  void append_unsorted(double x, double y) override;
  void finish_append(std::vector<std::uint32_t>* order) override;
  int count() const override;
  double x(int index) const override;
  double y(int index) const override;
  double max_x() const override { return max_x_; }
  // As the user set it. The graph of a line without points stays hidden meanwhile, drawing
  // nothing either way, so that a replot of thousands of empty lines does not visit them.
  bool visible() const override { return visible_; }
  void set_visible(bool on) override;
  std::uint32_t color() const override { return color_; }
  void set_color(std::uint32_t color) override;
  void set_click_handler(Click_handler handler) override { handler_ = std::move(handler); }

  // Kept as points are added; meaningful only when count() > 0 (NaN values are skipped, so
  // min_y > max_y when every value was NaN).
  double min_x() const { return min_x_; }
  double min_y() const { return min_y_; }
  double max_y() const { return max_y_; }

  Summary_graph* graph() const { return graph_; }
  // The value axis the line is drawn against (the right one unless moved).
  void set_value_axis(QCPAxis* axis);
  // A click on point `index` of the drawn line; out-of-range indexes are ignored.
  void click(int index);

 private:
  void reset_extremes();
  void take_extremes(double x, double y);
  void show_if_drawn();

  Qcp_chart& chart_;
  Summary_graph* graph_;
  // The graph's own container, held plainly: data() hands out a shared pointer per call, whose
  // atomic count costs more than the point itself.
  Point_container* data_;
  bool unsorted_ = false;  // a point appended by append_unsorted is older than the one before
  bool visible_ = true;
  Click_handler handler_;
  std::uint32_t color_ = 0;  // as set, high byte included, for a faithful file round trip
  double min_x_ = 0.0, max_x_ = 0.0;
  double min_y_ = std::numeric_limits<double>::infinity();
  double max_y_ = -std::numeric_limits<double>::infinity();
};

class Qcp_chart : public Chart {
 public:
  explicit Qcp_chart(Chart_plot& plot);
  ~Qcp_chart() override;
  Qcp_chart(const Qcp_chart&) = delete;
  Qcp_chart& operator=(const Qcp_chart&) = delete;

  std::unique_ptr<Chart_line> create_line() override;

  Chart_plot& plot() const { return plot_; }
  QCPAxis& time_axis() const { return *plot_.xAxis; }
  QCPAxis& value_axis() const { return *plot_.yAxis2; }
  // The left axis: T graphs, when they have an axis of their own.
  QCPAxis& left_axis() const { return *plot_.yAxis; }
  // One repaint once the events already waiting are handled (it is posted at low priority),
  // however often it is asked for: replies and input that arrive while a slow replot draws are
  // all handled before the next one, which then covers them all, so replies never queue
  // behind drawing and the drawing rate falls as replots get longer.
  void request_replot();
  // The same for points appended to the lines (a recording's new values): unless something
  // else asks for a replot meanwhile, only the part of the lines they change is redrawn.
  // While the plot is out of sight in a shown window (another page is in front), neither draws
  // anything (beforeReplot is still emitted, so the axes follow the data): showing it replots.
  void request_update();
  // While held (holds nest), replot requests wait, and the last release asks for one: a file
  // being read behind a progress dialog is neither drawn half-read nor redrawn on every turn.
  void hold_replots() { ++replot_holds_; }
  void release_replots();
  // Neighbouring points of a line further apart than `days` are drawn unjoined (0: never).
  void set_break_gap(double days);
  double break_gap() const { return break_gap_; }
  // The line drawn by this graph, or nullptr.
  Qcp_line* line_of(const QCPAbstractPlottable* graph) const;

  // Set whenever a point is added to any line of the chart; the owner resets it.
  bool points_added() const { return points_added_; }
  void set_points_added(bool on) { points_added_ = on; }

  static QColor to_qcolor(std::uint32_t bgr);
  static std::uint32_t to_bgr(const QColor& color);

 private:
  friend class Qcp_line;  // registers itself for the click lookup
  Chart_plot& plot_;
  QHash<const QCPAbstractPlottable*, Qcp_line*> lines_;
  QMetaObject::Connection click_connection_;
  bool points_added_ = false;
  double break_gap_ = 0.0;
  void replot_now();
  std::unique_ptr<QObject> replot_target_;  // receives the posted replot
  bool replot_posted_ = false;
  bool replot_whole_ = false;  // a replot was asked for, not only an update
  bool unseen_ = false;        // asked for while the plot was out of sight: replot when shown
  int replot_holds_ = 0;
  bool replot_waiting_ = false;
};

// Holds the chart's replots while it lives (Qcp_chart::hold_replots).
class Replot_hold {
 public:
  explicit Replot_hold(Qcp_chart& chart) : chart_(chart) { chart_.hold_replots(); }
  ~Replot_hold() { chart_.release_replots(); }
  Replot_hold(const Replot_hold&) = delete;
  Replot_hold& operator=(const Replot_hold&) = delete;

 private:
  Qcp_chart& chart_;
};
