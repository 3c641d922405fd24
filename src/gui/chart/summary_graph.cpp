#include "gui/chart/summary_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "gui/chart/buffer_drawing.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// A running minimum and maximum: a NaN already held stays, a NaN value changes nothing.
inline void take(double v, double& lo, double& hi) {
  if (v < lo) lo = v;
  if (v > hi) hi = v;
}

// The same with the extremes of a range of values (+inf/-inf when it had none).
inline void take_range(double r_lo, double r_hi, double& lo, double& hi) {
  if (r_lo < lo) lo = r_lo;
  if (r_hi > hi) hi = r_hi;
}

// Room for one more, growing by a sixteenth once large, as the points do.
template <class T>
void make_room(std::vector<T>& v) {
  if (v.size() < v.capacity()) return;
  const std::size_t cap = v.capacity();
  v.reserve(cap < 4096 ? std::max<std::size_t>(2 * cap, 16) : cap + cap / 16);
}

// What the painter's clip leaves to draw on: the parts of a strip when given, else the clip's
// bounding rectangle (or everything). What lies wholly outside draws nothing.
class Clip_box {
 public:
  Clip_box(const QPainter& painter, const std::vector<QRect>* parts) : parts_(parts) {
    if (painter.hasClipping()) bounds_ = painter.clipBoundingRect().toAlignedRect();
  }
  const QRect& bounds() const { return bounds_; }
  bool meets(const QRectF& box) const {
    if (parts_ != nullptr)
      return std::any_of(parts_->begin(), parts_->end(),
                         [&box](const QRect& part) { return box.intersects(QRectF(part)); });
    return bounds_.isNull() || box.intersects(QRectF(bounds_));
  }

 private:
  const std::vector<QRect>* parts_;
  QRect bounds_;
};

}  // namespace

void Point_container::grow(std::size_t more) {
  const auto need = static_cast<std::size_t>(mData.size()) + more;
  const auto cap = static_cast<std::size_t>(mData.capacity());
  // Small lines double (thousands of graphs with few points each); long ones grow by a
  // sixteenth, which keeps appending amortised O(1) with at most 1 spare byte a point.
  std::size_t next = cap < 65536 ? std::max<std::size_t>(2 * cap, 64) : cap + cap / 16;
  mData.reserve(static_cast<qsizetype>(std::max(next, need)));
}

namespace {
// Room kept beyond the points of a line filled in bulk (a file read, a restore), so that the
// points that follow do not copy the whole line at the first reply. A short line keeps no more
// than its own size: the graphs of lgc.txt, read without points, would each hold 16 KiB.
std::size_t headroom(std::size_t points) {
  return std::min(points, std::max<std::size_t>(points / 32, 1024));
}
}  // namespace

void Point_container::reserve_more(std::size_t more) {
  const auto need = static_cast<std::size_t>(mData.size()) + more;
  if (need > static_cast<std::size_t>(mData.capacity()))
    mData.reserve(static_cast<qsizetype>(need + headroom(need)));
}

void Point_container::shrink() {
  const auto n = static_cast<std::size_t>(size());
  const auto spare = static_cast<std::size_t>(mData.capacity()) - n;
  if (mPreallocSize == 0 && spare <= 2 * headroom(n)) return;
  squeeze(true, true);
  mData.reserve(static_cast<qsizetype>(n + headroom(n)));
}

void Point_container::sort_stable() {
  std::stable_sort(begin(), end(), qcpLessThanSortKey<QCPGraphData>);
}

void Point_container::apply_order(const std::vector<std::uint32_t>& order) {
  if (order.size() != static_cast<std::size_t>(size())) return;
  QVector<QCPGraphData> moved;
  moved.reserve(static_cast<qsizetype>(order.size()));
  const QCPGraphData* p = points();
  for (const std::uint32_t i : order) moved.append(p[i]);
  mData.swap(moved);
  mPreallocSize = 0;
  mPreallocIteration = 0;
}

void Line_summary::clear() {
  keys_ = {};
  levels_ = {};
  size_ = 0;
}

void Line_summary::append(double key, double value) {
  const std::size_t k = size_ / bucket;
  if (size_ % bucket == 0) {
    make_room(keys_);
    keys_.push_back(key);
    if (levels_.empty()) levels_.emplace_back();
    make_room(levels_[0]);
    levels_[0].push_back({inf, -inf});
  }
  Range& r = levels_[0][k];
  take(value, r.lo, r.hi);
  if (++size_ % bucket == 0) complete(0, k);
}

void Line_summary::complete(std::size_t level, std::size_t index) {
  if (levels_.size() <= level + 1) levels_.emplace_back();
  std::vector<Range>& up = levels_[level + 1];
  if (index % fan == 0) {
    make_room(up);
    up.push_back({inf, -inf});
  }
  const Range r = levels_[level][index];
  Range& u = up[index / fan];
  take_range(r.lo, r.hi, u.lo, u.hi);
  if (index % fan == fan - 1) complete(level + 1, index / fan);
}

void Line_summary::rebuild(const QCPGraphData* points, std::size_t count) {
  clear();
  keys_.reserve(count / bucket + 1);
  levels_.emplace_back().reserve(count / bucket + 1);
  for (std::size_t i = 0; i < count; ++i) append(points[i].key, points[i].value);
}

std::size_t Line_summary::find(const QCPGraphData* d, std::size_t from, std::size_t end,
                               double bound) const {
  if (from >= end) return end;
  auto key_less = [](const QCPGraphData& p, double key) { return p.key < key; };
  // The bucket holding the boundary: the one `from` is in unless a later bucket's first key is
  // still below the bound; galloping over the first keys finds that one.
  const std::size_t buckets = (end + bucket - 1) / bucket;
  std::size_t k = from / bucket;  // bucket k starts below the bound (or holds `from`)
  if (k + 1 < buckets && keys_[k + 1] < bound) {
    std::size_t lo = k + 1, step = 1, hi = lo + 1;
    while (hi < buckets && keys_[hi] < bound) {
      lo = hi;
      step *= 2;
      hi = lo + step;
    }
    hi = std::min(hi, buckets);
    const auto it = std::lower_bound(keys_.begin() + static_cast<std::ptrdiff_t>(lo + 1),
                                     keys_.begin() + static_cast<std::ptrdiff_t>(hi), bound);
    k = static_cast<std::size_t>(it - keys_.begin()) - 1;
  }
  const std::size_t lo = std::max(from, k * bucket), hi = std::min(end, (k + 1) * bucket);
  return static_cast<std::size_t>(std::lower_bound(d + lo, d + hi, bound, key_less) - d);
}

void Line_summary::fold(const QCPGraphData* d, std::size_t from, std::size_t end, double& lo,
                        double& hi) const {
  if (end <= from) return;
  const std::size_t ka = (from + bucket - 1) / bucket, kb = end / bucket;
  if (ka >= kb) {
    for (std::size_t i = from; i < end; ++i) take(d[i].value, lo, hi);
    return;
  }
  for (std::size_t i = from; i < ka * bucket; ++i) take(d[i].value, lo, hi);
  fold_level(0, ka, kb, lo, hi);
  for (std::size_t i = kb * bucket; i < end; ++i) take(d[i].value, lo, hi);
}

void Line_summary::fold_level(std::size_t level, std::size_t from, std::size_t end, double& lo,
                              double& hi) const {
  const std::vector<Range>& here = levels_[level];
  if (level + 1 < levels_.size() && end - from >= 2 * fan) {
    const std::size_t ca = (from + fan - 1) / fan, cb = end / fan;
    for (std::size_t i = from; i < ca * fan; ++i) take_range(here[i].lo, here[i].hi, lo, hi);
    fold_level(level + 1, ca, cb, lo, hi);
    for (std::size_t i = cb * fan; i < end; ++i) take_range(here[i].lo, here[i].hi, lo, hi);
    return;
  }
  for (std::size_t i = from; i < end; ++i) take_range(here[i].lo, here[i].hi, lo, hi);
}

Summary_graph::Summary_graph(QCPAxis* key_axis, QCPAxis* value_axis)
    : QCPGraph(key_axis, value_axis), points_(QSharedPointer<Point_container>::create()) {
  setData(points_);
}

void Summary_graph::point_appended(double key, double value) {
  const auto n = static_cast<std::size_t>(points_->size());
  if (summary_valid_ && summary_.size() + 1 == n) {
    summary_.append(key, value);
  } else {
    summary_valid_ = false;
  }
  if (gaps_valid_ && n >= 2 && key - points_->points()[n - 2].key > line_gap_)
    gaps_.push_back(n - 2);
}

void Summary_graph::rebuild_gaps() const {
  gaps_.clear();
  const QCPGraphData* d = points_->points();
  const auto n = static_cast<std::size_t>(points_->size());
  // The typical spacing: the median of up to 1024 spacings spread over the line.
  line_gap_ = break_gap_;
  if (n >= 3) {
    const std::size_t samples = std::min<std::size_t>(n - 1, 1024);
    std::vector<double> spacing(samples);
    for (std::size_t k = 0; k < samples; ++k) {
      const std::size_t i = 1 + k * (n - 1) / samples;
      spacing[k] = d[i].key - d[i - 1].key;
    }
    std::nth_element(spacing.begin(), spacing.begin() + samples / 2, spacing.end());
    if (3 * spacing[samples / 2] > line_gap_) line_gap_ = 3 * spacing[samples / 2];
  }
  for (std::size_t i = 1; i < n; ++i)
    if (d[i].key - d[i - 1].key > line_gap_) gaps_.push_back(i - 1);
  gaps_valid_ = true;
}

void Summary_graph::rebuild_summary() {
  summary_.rebuild(points_->points(), static_cast<std::size_t>(points_->size()));
  summary_valid_ = true;
  drawn_.valid = false;
}

QVector<QCPGraphData> Summary_graph::drawn_points() const {
  QVector<QCPGraphData> out;
  if (mDataContainer->isEmpty()) return out;
  QCPGraphDataContainer::const_iterator begin, end;
  getVisibleDataBounds(begin, end, QCPDataRange(0, dataCount()));
  getOptimizedLineData(&out, begin, end);
  return out;
}

void Summary_graph::draw(QCPPainter* painter) {
  // A copy of the chart (onto a pixmap, a printer) leaves what the plot's buffers hold alone.
  const auto* plot = dynamic_cast<const Buffer_drawing*>(mParentPlot);
  recording_ =
      plot && plot->drawing_buffers() && !painter->modes().testFlag(QCPPainter::pmVectorized);
  if (recording_) drawn_.valid = false;  // until the line is drawn below
  QCPGraph::draw(painter);
  recording_ = false;
}

void Summary_graph::draw_strip(QCPPainter* painter, double left, const std::vector<QRect>& parts) {
  applyDefaultAntialiasingHint(painter);
  strip_left_ = left;
  strip_parts_ = &parts;
  draw(painter);
  strip_parts_ = nullptr;
  strip_left_ = -std::numeric_limits<double>::infinity();
}

Summary_graph::Mode Summary_graph::mode_for(
    const QCPGraphDataContainer::const_iterator& begin,
    const QCPGraphDataContainer::const_iterator& end) const {
  const QCPAxis* key_axis = mKeyAxis.data();
  if (!mAdaptiveSampling || !key_axis || begin == end) return Mode::every_point;
  // QCPGraph's own test: sampling takes at least two points per pixel on average.
  const int count = static_cast<int>(end - begin);
  const double span =
      qAbs(key_axis->coordToPixel(begin->key) - key_axis->coordToPixel((end - 1)->key));
  if (!(2 * span + 2 < static_cast<double>(std::numeric_limits<int>::max())) ||
      count < static_cast<int>(2 * span + 2))
    return Mode::every_point;
  const bool summary = use_summary_ && mValueAxis && mDataContainer == points_ &&
                       key_axis->scaleType() == QCPAxis::stLinear &&
                       count >= static_cast<int>(4 * Line_summary::bucket);
  return summary ? Mode::summary : Mode::sampled;
}

void Summary_graph::getOptimizedLineData(QVector<QCPGraphData>* line_data,
                                         const QCPGraphDataContainer::const_iterator& begin,
                                         const QCPGraphDataContainer::const_iterator& end) const {
  const Mode mode = line_data ? mode_for(begin, end) : Mode::every_point;
  const auto first = mDataContainer->constBegin();
  if (recording_) {
    drawn_.valid = true;
    drawn_.mode = mode;
    drawn_.key_range = mKeyAxis->range();
    drawn_.value_range = mValueAxis->range();
    drawn_.rect = mKeyAxis->axisRect()->rect();
    drawn_.begin = static_cast<std::size_t>(begin - first);
    drawn_.end = static_cast<std::size_t>(end - first);
    if (mode != Mode::summary) drawn_.columns.clear();
  }
  last_from_summary_ = mode == Mode::summary;
  if (mode == Mode::summary)
    summary_line_data(line_data, static_cast<std::size_t>(begin - first),
                      static_cast<std::size_t>(end - first), recording_);
  else
    QCPGraph::getOptimizedLineData(line_data, begin, end);
  if (line_data && break_gap_ > 0 && mDataContainer == points_) break_gaps(*line_data);
  if (recording_)
    drawn_.gaps = gaps_valid_ ? gaps_.size() : std::numeric_limits<std::size_t>::max();
}

void Summary_graph::break_gaps(QVector<QCPGraphData>& line_data) const {
  if (line_data.size() < 2) return;
  if (!gaps_valid_) rebuild_gaps();
  const QCPGraphData* d = points_->points();
  // Drawn points stand for the points of their pixel column (and may lie a little beside
  // them): the line breaks before the first drawn point at or after the point that ends a gap.
  // The gaps in view are found by bisection, so a long line costs no more.
  const double first = line_data.front().key, last = line_data.back().key;
  auto g = std::lower_bound(gaps_.begin(), gaps_.end(), first,
                            [d](std::size_t i, double key) { return d[i + 1].key <= key; });
  std::vector<qsizetype> at;  // drawn indexes a NaN goes before
  for (; g != gaps_.end() && d[*g + 1].key <= last; ++g) {
    const double end = d[*g + 1].key;
    const auto j = std::lower_bound(line_data.constBegin(), line_data.constEnd(), end,
                                    [](const QCPGraphData& p, double key) { return p.key < key; }) -
                   line_data.constBegin();
    if (j > 0 && (at.empty() || at.back() != j)) at.push_back(j);
  }
  if (at.empty()) return;
  QVector<QCPGraphData> out;
  out.reserve(line_data.size() + static_cast<qsizetype>(at.size()));
  qsizetype from = 0;
  for (const qsizetype j : at) {
    out.append(line_data.constBegin() + from, line_data.constBegin() + j);
    const double a = line_data[j - 1].key, b = line_data[j].key;
    out.append(QCPGraphData(a + (b - a) / 2, std::numeric_limits<double>::quiet_NaN()));
    from = j;
  }
  out.append(line_data.constBegin() + from, line_data.constEnd());
  line_data.swap(out);
}

std::optional<Summary_graph::Strip> Summary_graph::appended_strip() const {
  constexpr Strip none{1, 0, 0, 0};
  const QCPAxis* key_axis = mKeyAxis.data();
  const QCPAxis* value_axis = mValueAxis.data();
  if (!drawn_.valid || !key_axis || !value_axis || key_axis->range() != drawn_.key_range ||
      value_axis->range() != drawn_.value_range || key_axis->axisRect()->rect() != drawn_.rect ||
      key_axis->rangeReversed() || key_axis->orientation() != Qt::Horizontal ||
      mDataContainer != points_ || mLineStyle != lsLine)
    return std::nullopt;
  const auto n = static_cast<std::size_t>(points_->size());
  if (n < drawn_.end) return std::nullopt;
  const auto [b, e] = visible_since_drawn();
  if (b != drawn_.begin || e < drawn_.end) return std::nullopt;
  const auto first = mDataContainer->constBegin();
  const auto begin = first + static_cast<qsizetype>(b), end = first + static_cast<qsizetype>(e);
  if (e == drawn_.end) return none;  // the new points are out of view
  // Drawn another way now, the whole line changes.
  const Mode mode = mode_for(begin, end);
  if (mode != drawn_.mode || mode == Mode::sampled || drawn_.end == drawn_.begin)
    return std::nullopt;
  if (mode == Mode::summary && last_column_holds(e)) return none;
  const QCPGraphData* d = points_->points();
  // From every point, the join at the last point drawn changes; from the summary, the last
  // column drawn may have gained points, which moves the line into it from the column before.
  double left = key_axis->coordToPixel(d[drawn_.end - 1].key);
  if (mode == Mode::summary) {
    const std::vector<Column>& c = drawn_.columns;
    left = c.size() >= 2 ? key_axis->coordToPixel(c[c.size() - 2].start)
                         : -std::numeric_limits<double>::infinity();
  }
  // A column's points lie within one pixel of its start.
  const double right = key_axis->coordToPixel(d[e - 1].key) + 1;
  Strip strip{left - reach() - 1, right + reach() + 1, 0, 0};
  std::tie(strip.top, strip.bottom) = rows_from(strip.left, e);
  return strip;
}

std::pair<double, double> Summary_graph::rows_from(double left, std::size_t e) const {
  const QCPAxis* key_axis = mKeyAxis.data();
  const QCPAxis* value_axis = mValueAxis.data();
  // Drawn beyond its line (a fill, symbols, the selection's own pen), on an axis whose rows
  // do not follow the values in step, or through QCPGraph's sampling, whose points are not
  // known here: every row.
  if (value_axis->scaleType() != QCPAxis::stLinear || value_axis->orientation() != Qt::Vertical ||
      mBrush.style() != Qt::NoBrush || !mScatterStyle.isNone() || selected() ||
      drawn_.mode == Mode::sampled)
    return {-inf, inf};
  const QCPGraphData* d = points_->points();
  // What is drawn in the columns from `left` lies within the pen's reach of a point drawn
  // there or of the segment into them from the last point drawn before: the points from the
  // last one drawn wholly clear of them on.
  const double clear_of = left - reach() - 1;
  std::size_t from = drawn_.begin;
  if (drawn_.mode == Mode::summary) {
    // A column's points are drawn within one pixel of its start, and the columns before the
    // last one are those of the last drawing.
    const std::vector<Column>& c = drawn_.columns;
    for (std::size_t j = c.size(); j > 0; --j) {
      if (key_axis->coordToPixel(c[j - 1].start) + 1 < clear_of) {
        from = std::max(from, c[j - 1].first);
        break;
      }
    }
  } else {
    const double key = key_axis->pixelToCoord(clear_of);
    const QCPGraphData* at = std::lower_bound(
        d + from, d + e, key, [](const QCPGraphData& p, double bound) { return p.key < bound; });
    if (at > d + from) from = static_cast<std::size_t>(at - d) - 1;
  }
  double lo = inf, hi = -inf;
  if (summary_valid_ && summary_.size() == static_cast<std::size_t>(points_->size()))
    summary_.fold(d, from, e, lo, hi);
  else
    for (std::size_t i = from; i < e; ++i) take(d[i].value, lo, hi);
  if (!(lo <= hi)) return {1, 0};  // no value there: nothing is drawn
  const double a = value_axis->coordToPixel(lo), b = value_axis->coordToPixel(hi);
  const double margin = reach() + 1;
  return {std::min(a, b) - margin, std::max(a, b) + margin};
}

bool Summary_graph::reaches(double left, const std::vector<QRect>& parts) const {
  const auto [top, bottom] = rows_from(left, visible_since_drawn().second);
  if (std::isnan(top) || std::isnan(bottom)) return true;  // not known
  if (!(top <= bottom)) return false;
  const QRectF rows(QPointF(left, top), QPointF(std::numeric_limits<int>::max(), bottom));
  return std::any_of(parts.begin(), parts.end(),
                     [&rows](const QRect& part) { return rows.intersects(QRectF(part)); });
}

std::pair<std::size_t, std::size_t> Summary_graph::visible_since_drawn() const {
  // What getVisibleDataBounds finds (the points in the key range and one either side), with
  // the last drawing's bounds as the guess: their bisections over a long line cost more than
  // the rest of a reply's strip.
  const QCPGraphData* d = points_->points();
  const auto n = static_cast<std::size_t>(points_->size());
  if (n == 0) return {0, 0};
  const QCPRange range = mKeyAxis->range();
  // Point i - 1 lies below the range.
  const auto below = [d, &range](std::size_t i) { return i > 0 && d[i - 1].key < range.lower; };
  // The first point not below the range: where the last drawing's was, if it still is.
  std::size_t first = n;
  if (drawn_.begin < n) first = drawn_.begin + (below(drawn_.begin + 1) ? 1 : 0);
  if ((first > 0 && !below(first)) || (first < n && d[first].key < range.lower))
    first = static_cast<std::size_t>(
        std::lower_bound(d, d + n, range.lower,
                         [](const QCPGraphData& p, double key) { return p.key < key; }) -
        d);
  // The first point past the range, at or after the last drawing's last point when that one
  // is not past it.
  std::size_t from = first;
  if (drawn_.end > first && drawn_.end <= n && d[drawn_.end - 1].key <= range.upper)
    from = drawn_.end - 1;
  const auto past = static_cast<std::size_t>(
      std::upper_bound(d + from, d + n, range.upper,
                       [](double key, const QCPGraphData& p) { return key < p.key; }) -
      d);
  return {first > 0 ? first - 1 : 0, past < n ? past + 1 : n};
}

bool Summary_graph::last_column_holds(std::size_t e) const {
  if (!drawn_.last_folded || drawn_.columns.empty() || !summary_valid_ ||
      summary_.size() != static_cast<std::size_t>(points_->size()))
    return false;
  if (break_gap_ > 0 && (!gaps_valid_ || gaps_.size() != drawn_.gaps)) return false;
  const QCPGraphData* d = points_->points();
  // The column holds the points below its start plus one pixel, as the walk bounds it.
  if (!(d[e - 1].key < drawn_.columns.back().start + drawn_.eps)) return false;
  double lo = drawn_.last_lo, hi = drawn_.last_hi;
  summary_.fold(d, drawn_.end, e, lo, hi);
  const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  return same(lo, drawn_.last_lo) && same(hi, drawn_.last_hi);
}

void Summary_graph::draw_lone_points(QCPPainter* painter, const QVector<QPointF>& lines) const {
  const QPen pen = painter->pen();
  if (break_gap_ <= 0 || pen.style() == Qt::NoPen || pen.color().alpha() == 0) return;
  const qsizetype n = lines.size();
  const auto is_break = [&](qsizetype i) { return i >= 0 && i < n && std::isnan(lines[i].y()); };
  const auto no_segment = [&](qsizetype i) { return i < 0 || i >= n || is_break(i); };
  bool saved = false;
  for (qsizetype i = 0; i < n; ++i) {
    if (is_break(i) || !no_segment(i - 1) || !no_segment(i + 1)) continue;
    // A line of one point is QCPGraph's (nothing drawn); only the breaks leave a point alone.
    if (!is_break(i - 1) && !is_break(i + 1)) continue;
    if (!saved) {
      painter->save();
      painter->setPen(Qt::NoPen);
      painter->setBrush(pen.color());
      saved = true;
    }
    const double r = std::max(pen.widthF(), 1.5);
    painter->drawEllipse(lines[i], r, r);
  }
  if (saved) painter->restore();
}

void Summary_graph::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const {
  const Clip_box clip(*painter, strip_parts_);
  const double reach = this->reach();
  if (!painter->modes().testFlag(QCPPainter::pmVectorized)) {
    // Wholly outside the clip the line draws nothing there, dots and all: a strip redrawn
    // for one thermometer's lines meets the others' only here and there.
    double left = inf, right = -inf, top = inf, bottom = -inf;
    for (const QPointF& p : lines) {
      take(p.x(), left, right);
      take(p.y(), top, bottom);
    }
    if (!(left <= right && top <= bottom) ||
        !clip.meets(
            QRectF(QPointF(left - reach, top - reach), QPointF(right + reach, bottom + reach))))
      return;
  }
  // A point with a break on both sides has no segment: it is drawn as a dot, so that a reply
  // between two outages shows.
  draw_lone_points(painter, lines);
  // Below this one stroke is as quick. Above it strips are quicker even for a few hundred
  // points: a steep zigzag stroked whole costs the rasterizer tenths of a second.
  constexpr qsizetype strip_points = 64;
  constexpr int strip_width = 32;  // pixel columns a strip
  const QCPAxis* axis = mKeyAxis.data();
  if (!use_summary_ || lines.size() < strip_points || !axis ||
      axis->orientation() != Qt::Horizontal ||
      painter->modes().testFlag(QCPPainter::pmVectorized)) {
    QCPGraph::drawLinePlot(painter, lines);
    return;
  }
  if (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0) return;
  applyDefaultAntialiasingHint(painter);
  // X is in drawing order (left to right) whatever the axis direction is.
  const auto n = lines.size();
  for (qsizetype i = 1; i < n; ++i) {
    if (!(lines[i].x() >= lines[i - 1].x())) {
      QCPGraph::drawLinePlot(painter, lines);
      return;
    }
  }
  // Strips at fixed pixel columns, and none outside the painter's clip: a strip of the chart
  // redrawn alone gets the very strokes of the whole drawing.
  int first = static_cast<int>(std::floor(lines.front().x() - reach));
  first -= ((first % strip_width) + strip_width) % strip_width;
  int last = static_cast<int>(std::ceil(lines.back().x() + reach));
  if (!clip.bounds().isNull()) {
    if (clip.bounds().left() >= first + strip_width)
      first += (clip.bounds().left() - first) / strip_width * strip_width;
    last = std::min(last, clip.bounds().right() + 1);
  }
  QVector<QPointF> part;
  qsizetype from = 0;
  for (int left = first; left <= last; left += strip_width) {
    const double lo = left - reach, hi = left + strip_width + reach;
    // The last point before the strip's reach and the first after it: the pieces of the line
    // left out lie wholly beyond the reach, so they change no pixel of the strip.
    while (from + 1 < n && lines[from + 1].x() < lo) ++from;
    qsizetype to = from;
    while (to + 1 < n && lines[to].x() <= hi) ++to;
    if (lines[from].x() > hi || lines[to].x() < lo) continue;
    // Its stroke lies within the pen's reach of its points (none, when every one is a break).
    double top = inf, bottom = -inf;
    for (qsizetype i = from; i <= to; ++i) take(lines[i].y(), top, bottom);
    if (!(top <= bottom) ||
        !clip.meets(QRectF(left, top - reach, strip_width, bottom - top + 2 * reach)))
      continue;
    part.resize(to - from + 1);
    std::copy(lines.constBegin() + from, lines.constBegin() + to + 1, part.begin());
    painter->save();
    painter->setClipRect(QRect(left, -(1 << 24), strip_width, 1 << 25), Qt::IntersectClip);
    drawPolyline(painter, part);
    painter->restore();
  }
}

// The adaptive sampling of QCPGraph, column by column instead of point by point: a pixel column
// starts at the first point not in the one before, at the pixel boundary below that point, and
// holds the points below that boundary plus one pixel. A column of one point is drawn at that
// point; a column of more at its first value (after a gap), its smallest and largest value, and
// its last value (before a gap), placed inside the column as the adaptive sampling places them.
// The bounds are computed with the same expressions, so the same points come out.
void Summary_graph::summary_line_data(QVector<QCPGraphData>* out, std::size_t b, std::size_t e,
                                      bool record) const {
  const QCPGraphData* d = points_->points();
  const auto n = static_cast<std::size_t>(points_->size());
  if (!summary_valid_ || summary_.size() != n) {
    summary_.rebuild(d, n);
    summary_valid_ = true;
  }
  const QCPAxis* axis = mKeyAxis.data();
  const int reversed_factor = axis->pixelOrientation();
  const int reversed_round = reversed_factor == -1 ? 1 : 0;
  auto column_start = [&](double key) {
    return axis->pixelToCoord(int(axis->coordToPixel(key) + reversed_round));
  };
  double start = column_start(d[b].key);
  double last_end = start;
  const double eps =
      qAbs(start - axis->pixelToCoord(axis->coordToPixel(start) + 1.0 * reversed_factor));
  std::size_t first = b;
  std::size_t kept = 0;
  if (record && std::isfinite(strip_left_)) {
    // A strip: the walk resumes at the last column recorded whose line lies clear of it (the
    // columns before it are those of the last drawing, the same axes and the same points).
    const std::vector<Column>& c = drawn_.columns;
    const double clear_of = strip_left_ - reach() - 1;
    std::size_t j = c.size();
    while (j > 0 && !(axis->coordToPixel(c[j - 1].start) + 1 < clear_of)) --j;
    if (j > 0 && c[j - 1].first < e) {
      kept = j - 1;
      // Only the last column can have gained points: the ones before it give the points they
      // gave, copied from the last drawing when it kept them instead of walked again.
      const std::size_t last = c.size() - 1;
      const std::vector<QCPGraphData>& held = drawn_.emitted;
      const std::size_t held_from = drawn_.emitted_from;
      if (kept < last && c[kept].out >= held_from && c[last].out <= held_from + held.size()) {
        for (std::size_t p = c[kept].out; p < c[last].out; ++p) out->append(held[p - held_from]);
        kept = last;
      }
      first = c[kept].first;
      start = c[kept].start;
      last_end = c[kept].last_end;
    }
  }
  // Where the walk's points begin among all the points of the line drawn.
  const std::size_t walk_from =
      record && kept < drawn_.columns.size() ? drawn_.columns[kept].out : 0;
  const qsizetype mark = out->size();
  if (record) {
    drawn_.columns.resize(kept);
    drawn_.eps = eps;
    drawn_.last_folded = false;
  }
  // Keeps the points of the last columns drawn, for the next strip.
  const auto hold_tail = [&] {
    constexpr std::size_t held_columns = 32;
    const std::vector<Column>& c = drawn_.columns;
    const std::size_t from = c[c.size() > held_columns ? c.size() - held_columns : 0].out;
    std::vector<QCPGraphData> tail;
    tail.reserve(walk_from - std::min(walk_from, from) +
                 static_cast<std::size_t>(out->size() - mark));
    // What was not held before the walk is not held now either.
    const std::size_t held_end = drawn_.emitted_from + drawn_.emitted.size();
    std::size_t keep_from = from;
    if (from < walk_from)
      keep_from = held_end >= walk_from ? std::max(from, drawn_.emitted_from) : walk_from;
    for (std::size_t p = keep_from; p < walk_from; ++p)
      tail.push_back(drawn_.emitted[p - drawn_.emitted_from]);
    for (qsizetype i = mark + static_cast<qsizetype>(from > walk_from ? from - walk_from : 0);
         i < out->size(); ++i)
      tail.push_back(out->at(i));
    drawn_.emitted.swap(tail);
    drawn_.emitted_from = keep_from;
  };
  out->reserve(out->size() + static_cast<qsizetype>(4 * std::min<std::size_t>(e - first, 8192)));
  for (;;) {
    if (record)
      drawn_.columns.push_back(
          {first, start, last_end, walk_from + static_cast<std::size_t>(out->size() - mark)});
    const std::size_t next = summary_.find(d, first + 1, e, start + eps);
    if (next - first >= 2) {
      double lo = d[first].value, hi = d[first].value;
      summary_.fold(d, first + 1, next, lo, hi);
      if (record && next == e) {
        drawn_.last_folded = true;
        drawn_.last_lo = lo;
        drawn_.last_hi = hi;
      }
      if (last_end < start - eps) out->append(QCPGraphData(start + eps * 0.2, d[first].value));
      out->append(QCPGraphData(start + eps * 0.25, lo));
      out->append(QCPGraphData(start + eps * 0.75, hi));
      if (next != e && d[next].key > start + eps * 2)
        out->append(QCPGraphData(start + eps * 0.8, d[next - 1].value));
    } else {
      out->append(QCPGraphData(d[first].key, d[first].value));
    }
    if (next == e) {
      if (record) hold_tail();
      return;
    }
    last_end = d[next - 1].key;
    first = next;
    start = column_start(d[next].key);
  }
}
