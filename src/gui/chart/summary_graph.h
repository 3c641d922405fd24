#pragma once
// A QCPGraph that draws a line with many more points in view than pixel columns from a min/max
// summary instead of visiting every point, with the very points QCPGraph's own adaptive
// sampling would draw: the same picture at a cost that hardly grows with the number of points.
// GUI thread only.

#include <qcustomplot.h>

#include <QRect>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

// The graph's point container with a growth that leaves little spare room (large lines grow by
// a sixteenth, not by doubling) and bulk filling for reading files.
class Point_container : public QCPGraphDataContainer {
 public:
  // Appends at the end; the caller keeps the keys in order or sorts afterwards.
  void push(double key, double value) {
    if (mData.size() == mData.capacity()) grow(1);
    mData.append(QCPGraphData(key, value));
  }
  // Room for `more` points beyond the present ones, and a little more for those that follow.
  void reserve_more(std::size_t more);
  // Gives back spare room beyond that little more (a thirty-second of the points).
  void shrink();
  // Sorts by key, equal keys keeping their order.
  void sort_stable();
  // Reorders by a permutation, the point of new index i being the old point order[i].
  void apply_order(const std::vector<std::uint32_t>& order);
  const QCPGraphData* points() const { return size() ? &*constBegin() : nullptr; }
  std::size_t capacity_points() const { return static_cast<std::size_t>(mData.capacity()); }

 private:
  void grow(std::size_t more);
};

// Per bucket of 64 points: the first key and the smallest and largest value (NaN skipped), and
// the same per 16 buckets above, and so on. Appending a point is O(1) amortised.
class Line_summary {
 public:
  static constexpr std::size_t bucket = 64;
  static constexpr std::size_t fan = 16;

  void clear();
  // The point at index `size()` was appended.
  void append(double key, double value);
  // Built from the points of a whole line.
  void rebuild(const QCPGraphData* points, std::size_t count);
  std::size_t size() const { return size_; }

  // The first index in [from, end) whose key is not below `bound`, or end.
  std::size_t find(const QCPGraphData* points, std::size_t from, std::size_t end,
                   double bound) const;
  // Folds the values of [from, end) into lo and hi as a running minimum and maximum does:
  // a NaN already in lo/hi stays, a NaN value changes nothing.
  void fold(const QCPGraphData* points, std::size_t from, std::size_t end, double& lo,
            double& hi) const;

 private:
  struct Range {
    double lo, hi;
  };
  void complete(std::size_t level, std::size_t index);
  void fold_level(std::size_t level, std::size_t from, std::size_t end, double& lo,
                  double& hi) const;

  std::vector<double> keys_;                // first key of each bucket
  std::vector<std::vector<Range>> levels_;  // levels_[0] per bucket, levels_[k] per fan^k
  std::size_t size_ = 0;
};

class Summary_graph : public QCPGraph {
  Q_OBJECT

 public:
  Summary_graph(QCPAxis* key_axis, QCPAxis* value_axis);

  Point_container& points() { return *points_; }
  const Point_container& points() const { return *points_; }
  // Keeps the summary up to date with a point just appended at the end.
  void point_appended(double key, double value);
  // The points changed otherwise (inserted, sorted, cleared): the summary is rebuilt when next
  // needed, once, and the line is drawn whole.
  void points_changed() {
    summary_valid_ = false;
    gaps_valid_ = false;
    drawn_.valid = false;
  }
  // Builds the summary now (after a file was read), O(n) once.
  void rebuild_summary();
  // Neighbouring points further apart than `keys` (> 0) are not joined: the line breaks there,
  // as at a NaN value, in the drawing only. 0: every point is joined. A line whose own points
  // are sparser (a file recorded with a slower polling) breaks only beyond three of its typical
  // spacings, so that it is never drawn as bare points.
  void set_break_gap(double keys) {
    break_gap_ = keys;
    gaps_valid_ = false;
    drawn_.valid = false;
  }
  double break_gap() const { return break_gap_; }
  // Drawing from the summary can be switched off (to compare the pictures).
  void set_use_summary(bool on) { use_summary_ = on; }
  // The points the line through the visible range is drawn with (data coordinates).
  QVector<QCPGraphData> drawn_points() const;
  // The last line drawn (or asked for) came from the summary.
  bool last_from_summary() const { return last_from_summary_; }

  // Where the points appended since the line was last drawn into the plot's buffers change
  // pixels: the columns [left, right] along the key axis and, within them, the rows [top,
  // bottom] that the line drawn before or now can touch (every row when that is not known).
  struct Strip {
    double left, right, top, bottom;
    bool empty() const { return !(left <= right && top <= bottom); }
  };
  // That strip (empty: none, as when the points are out of view or fall into the last column
  // drawn from the summary within its smallest and largest value), or nullopt when the line
  // must be drawn whole: its points changed otherwise, its axes or the way it is drawn (from
  // the summary, QCPGraph's sampling, every point) did.
  std::optional<Strip> appended_strip() const;
  // Whether the line drawn now, its points unchanged or appended to as appended_strip allows,
  // can touch any of `parts` (pixel columns from `left` on): a line that cannot needs no
  // drawing into them.
  bool reaches(double left, const std::vector<QRect>& parts) const;
  // Draws the line into a strip whose left edge is `left`, the painter clipped to the strip,
  // which is covered by `parts` (nothing is stroked where it meets none of them): from the
  // summary, only the pixel columns that reach it are walked.
  void draw_strip(QCPPainter* painter, double left, const std::vector<QRect>& parts);
  QRect clip() const { return clipRect(); }
  // Where the line comes in the order its plot's lines were made (Chart_plot::add_line), from 1;
  // 0 for one made otherwise.
  std::uint64_t serial() const { return serial_; }
  void set_serial(std::uint64_t serial) { serial_ = serial; }

 protected:
  void draw(QCPPainter* painter) override;
  void getOptimizedLineData(QVector<QCPGraphData>* line_data,
                            const QCPGraphDataContainer::const_iterator& begin,
                            const QCPGraphDataContainer::const_iterator& end) const override;
  // A long line on the screen is stroked in vertical strips (32 columns), each clipped to its pixel
  // columns and drawn with the points that reach them: the same pixels as one stroke of the whole
  // line (a pixel's coverage depends only on the outline near it), at a fraction of the cost.
  void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;
  // The points that the line breaks leave without a segment, as dots of the pen's colour.
  void draw_lone_points(QCPPainter* painter, const QVector<QPointF>& lines) const;

 private:
  enum class Mode { summary, sampled, every_point };
  // Where a pixel column of the summary's walk began: its first point, its key bound, the key
  // of the point before it, and where its points begin among the points of the line drawn.
  struct Column {
    std::size_t first;
    double start, last_end;
    std::size_t out;
  };
  // The last drawing into the plot's buffers.
  struct Drawn {
    bool valid = false;
    Mode mode = Mode::every_point;
    QCPRange key_range, value_range;
    QRect rect;
    std::size_t begin = 0, end = 0;  // the points the line was drawn through
    std::vector<Column> columns;     // from the summary: every column, left to right
    // From the summary: the column width in keys, and the smallest and largest value the last
    // column was drawn with (folded: it held two points or more).
    double eps = 0;
    bool last_folded = false;
    double last_lo = 0, last_hi = 0;
    std::size_t gaps = 0;  // break gaps known when drawn
    // From the summary: the points of the last columns drawn, from the emitted_from-th point
    // of the line.
    std::vector<QCPGraphData> emitted;
    std::size_t emitted_from = 0;
  };
  Mode mode_for(const QCPGraphDataContainer::const_iterator& begin,
                const QCPGraphDataContainer::const_iterator& end) const;
  // Beyond this distance from a pixel nothing of the stroke touches it (square caps and bevel
  // joins of the pen, the antialiased edge).
  double reach() const { return std::max(mPen.widthF(), 1.0) * 2 + 2; }
  void summary_line_data(QVector<QCPGraphData>* line_data, std::size_t begin, std::size_t end,
                         bool record) const;
  // The points [drawn_.end, end) all fall into the last column drawn from the summary, within
  // its smallest and largest value, and open no break gap: the line drawn is the same.
  bool last_column_holds(std::size_t end) const;
  // The points in view and one either side of them, [first, second), as getVisibleDataBounds
  // finds them.
  std::pair<std::size_t, std::size_t> visible_since_drawn() const;
  // The rows [top, bottom] the line drawn through the points [drawn_.begin, end), or through
  // the fewer points drawn before, can touch in the pixel columns from `left` on.
  std::pair<double, double> rows_from(double left, std::size_t end) const;
  // A NaN point before the first drawn point after each break gap of the data.
  void break_gaps(QVector<QCPGraphData>& line_data) const;
  void rebuild_gaps() const;

  QSharedPointer<Point_container> points_;
  mutable Line_summary summary_;
  mutable bool summary_valid_ = true;
  mutable bool last_from_summary_ = false;
  bool use_summary_ = true;
  double break_gap_ = 0.0;
  // The points after which the data has a break gap, in order; kept up as points are appended.
  mutable std::vector<std::size_t> gaps_;
  mutable bool gaps_valid_ = false;
  mutable double line_gap_ = 0.0;  // the gap in use: break_gap_, or more for a sparse line
  mutable Drawn drawn_;
  bool recording_ = false;  // this drawing goes into the plot's buffers
  double strip_left_ = -std::numeric_limits<double>::infinity();
  const std::vector<QRect>* strip_parts_ = nullptr;
  std::uint64_t serial_ = 0;
};
