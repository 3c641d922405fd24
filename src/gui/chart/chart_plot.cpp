#include "gui/chart/chart_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "gui/chart/range_labels.h"
#include "gui/chart/summary_graph.h"

namespace {

// What QCustomPlot keeps of a layer's and a layerable's membership, reached as a subclass may.
struct Layer_access : QCPLayer {
  static QList<QCPLayerable*>& children(QCPLayer& layer) {
    return layer.*(&Layer_access::mChildren);
  }
  static void invalidate_buffer(QCPLayer& layer) {
    if (const auto buffer = (layer.*(&Layer_access::mPaintBuffer)).toStrongRef())
      buffer->setInvalidated();
  }
};
struct Layerable_access : QCPLayerable {
  static QCPLayer*& layer_of(QCPLayerable& item) { return item.*(&Layerable_access::mLayer); }
};

// Where `line` is in a list in the order lines were made: found by halving while the entries
// are lines made by add_line, else searched for; -1 when absent.
template <class T>
qsizetype index_of_line(const QList<T*>& list, const Summary_graph* line) {
  qsizetype lo = 0;
  qsizetype hi = list.size();
  while (lo < hi && line->serial() != 0) {
    const qsizetype mid = lo + (hi - lo) / 2;
    const auto* other = dynamic_cast<const Summary_graph*>(list.at(mid));
    if (other == nullptr || other->serial() == 0) break;
    if (other->serial() < line->serial())
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < list.size() && list.at(lo) == line) return lo;
  return list.indexOf(const_cast<T*>(static_cast<const T*>(line)));
}

// A list that QCustomPlot searches for every object registering into it, set aside while one is
// made: the new object (in none of the lists yet) registers into the empty list, whose search
// costs nothing, and joins the others after.
template <class T>
class Set_aside {
 public:
  explicit Set_aside(QList<T>& list) : list_(list) { kept_.swap(list_); }
  ~Set_aside() {
    kept_.append(list_);
    list_.swap(kept_);
  }
  Set_aside(const Set_aside&) = delete;
  Set_aside& operator=(const Set_aside&) = delete;

 private:
  QList<T>& list_;
  QList<T> kept_;
};

// The layer new layerables go to, for a while.
class Current_layer {
 public:
  Current_layer(QCustomPlot& plot, QCPLayer* layer) : plot_(plot), was_(plot.currentLayer()) {
    plot_.setCurrentLayer(layer);
  }
  ~Current_layer() { plot_.setCurrentLayer(was_); }
  Current_layer(const Current_layer&) = delete;
  Current_layer& operator=(const Current_layer&) = delete;

 private:
  QCustomPlot& plot_;
  QCPLayer* was_;
};

// A ticker whose ticks and labels depend on nothing but the range, the axis's number format
// and its own settings: QCustomPlot's plain one, and ours that say so.
bool labels_follow_range(const QCPAxisTicker& ticker) {
  if (typeid(ticker) == typeid(QCPAxisTicker)) return true;
  const auto* ours = dynamic_cast<const Range_labels*>(&ticker);
  return ours != nullptr && ours->labels_follow_range();
}

template <class T>
void remove_from(QList<T*>& list, const Summary_graph* line) {
  const qsizetype at = index_of_line(list, line);
  if (at >= 0) list.removeAt(at);
}

}  // namespace

Chart_plot::Chart_plot(QWidget* parent) : QCustomPlot(parent) {
  // A replot draws the buffers at once and leaves the screen to the window's next paint, which
  // then flushes the chart with whatever else changed (the value cells, the log) in one go.
  setPlottingHint(QCP::phImmediateRefresh, false);
  // Above "main" (the layout and the axis rect, which take every click the lines do not), and
  // below the limit lines and the axes, which stay drawn over the lines.
  addLayer(QStringLiteral("lines"), layer(QStringLiteral("main")), limAbove);
  lines_ = layer(QStringLiteral("lines"));
  lines_->setMode(QCPLayer::lmBuffered);
  addLayer(QStringLiteral("limits"), lines_, limAbove);
  limits_ = layer(QStringLiteral("limits"));
  connect(this, &QCustomPlot::afterReplot, this, [this] {
    if (strip_done_) return;  // nothing but the lines' strip changed
    drawn_ = state();
    drawn_valid_ = true;
  });
}

Summary_graph* Chart_plot::add_line() {
  Summary_graph* line = nullptr;
  {
    const Set_aside graphs(mGraphs);
    const Set_aside plottables(mPlottables);
    const Set_aside children(Layer_access::children(*lines_));
    const Current_layer on(*this, lines_);
    line = new Summary_graph(xAxis, yAxis2);
  }
  line->set_serial(++lines_made_);
  // The plot owns its graphs through its plottable list; as QObject children too they would
  // make each removal move the plot's whole child list.
  line->setParent(nullptr);
  return line;
}

void Chart_plot::remove_line(Summary_graph* line) {
  // What removePlottable does, each list's search by the line's place in the order.
  line->removeFromLegend();
  remove_from(mGraphs, line);
  remove_from(mPlottables, line);
  if (QCPLayer* layer = line->layer()) {
    QList<QCPLayerable*>& children = Layer_access::children(*layer);
    const qsizetype at = index_of_line(children, line);
    if (at >= 0) {
      children.removeAt(at);
      Layer_access::invalidate_buffer(*layer);
    }
    Layerable_access::layer_of(*line) = nullptr;  // its destructor would search the layer again
  }
  delete line;
}

QCPItemStraightLine* Chart_plot::add_limit_line() {
  QCPItemStraightLine* item = nullptr;
  {
    const Set_aside items(mItems);
    const Set_aside children(Layer_access::children(*limits_));
    const Current_layer on(*this, limits_);
    item = new QCPItemStraightLine(this);
  }
  item->setParent(nullptr);  // owned through the item list, as the lines are
  return item;
}

Chart_plot::~Chart_plot() {
  // QCustomPlot's own destructor removes the items one by one, searching for each.
  QSet<const QCPLayerable*> all;
  all.reserve(mItems.size());
  for (const QCPAbstractItem* item : std::as_const(mItems)) all.insert(item);
  remove_item_set(all);
}

void Chart_plot::remove_items(const std::vector<QCPItemStraightLine*>& items) {
  QSet<const QCPLayerable*> doomed;
  doomed.reserve(static_cast<qsizetype>(items.size()));
  for (const QCPItemStraightLine* item : items)
    if (item != nullptr) doomed.insert(item);
  remove_item_set(doomed);
}

void Chart_plot::remove_item_set(const QSet<const QCPLayerable*>& doomed) {
  // One pass over each list instead of a search per item; an item not of this plot is left.
  std::vector<QCPAbstractItem*> mine;
  QSet<QCPLayer*> layers;
  for (QCPAbstractItem* item : std::as_const(mItems)) {
    if (!doomed.contains(item)) continue;
    mine.push_back(item);
    if (item->layer() != nullptr) layers.insert(item->layer());
  }
  if (mine.empty()) return;
  const auto gone = [&doomed](const QCPLayerable* l) { return doomed.contains(l); };
  mItems.removeIf(gone);
  for (QCPLayer* layer : std::as_const(layers))
    if (Layer_access::children(*layer).removeIf(gone) > 0) Layer_access::invalidate_buffer(*layer);
  for (QCPAbstractItem* item : mine) {
    Layerable_access::layer_of(*item) = nullptr;  // its destructor would search the layer again
    delete item;
  }
}

Chart_plot::State Chart_plot::state() const {
  State s;
  s.viewport = viewport();
  // The lines' axis rect, reached through their axis: axisRect() walks the whole layout.
  QCPAxisRect* const rect = xAxis != nullptr ? xAxis->axisRect() : axisRect();
  s.axis_rect = rect ? rect->rect() : QRect();
  s.pixel_ratio = bufferDevicePixelRatio();
  s.locale = locale();
  s.layers = layerCount();
  s.antialiased = static_cast<int>(antialiasedElements());
  s.not_antialiased = static_cast<int>(notAntialiasedElements());
  if (rect != nullptr) {
    for (const QCPAxis* axis : rect->axes()) {
      const QString format = axis->numberFormat();
      Axis_state a{axis,
                   axis->range().lower,
                   axis->range().upper,
                   axis->rangeReversed(),
                   axis->visible(),
                   static_cast<int>(axis->scaleType()),
                   axis->ticker().data(),
                   axis->label(),
                   axis->ticks(),
                   axis->tickLabels(),
                   format.isEmpty() ? QChar('g') : format[0],
                   axis->numberPrecision(),
                   0,
                   0,
                   0,
                   {},
                   {},
                   {},
                   {}};
      if (!axis->visible() || !(axis->ticks() || axis->tickLabels()) || !axis->ticker()) {
        s.axes.push_back(std::move(a));
        continue;
      }
      QCPAxisTicker& ticker = *axis->ticker();
      if (labels_follow_range(ticker)) {
        // Generating the labels on every reply cost more than the strip saves: these settings
        // and the range above give the same labels.
        a.tick_count = ticker.tickCount();
        a.strategy = static_cast<int>(ticker.tickStepStrategy());
        a.tick_origin = ticker.tickOrigin();
        if (const auto* time = dynamic_cast<const QCPAxisTickerTime*>(&ticker)) {
          a.time_format = time->timeFormat();
          for (int u = 0; u < 5; ++u)
            a.field_widths[static_cast<std::size_t>(u)] =
                time->fieldWidth(static_cast<QCPAxisTickerTime::TimeUnit>(u));
        }
      } else {
        // The labels as the next replot would write them: a clock axis labels its ticks from
        // the points' wall times, which appended points may change.
        ticker.generate(axis->range(), s.locale, a.number_format, a.precision, a.ticks, nullptr,
                        axis->tickLabels() ? &a.tick_labels : nullptr);
      }
      s.axes.push_back(std::move(a));
    }
  }
  for (const QCPLayerable* l : lines_->children()) {
    const auto* g = qobject_cast<const QCPGraph*>(l);
    s.lines.push_back({l, l->realVisibility(), g ? g->pen() : QPen(), g ? g->keyAxis() : nullptr,
                       g ? g->valueAxis() : nullptr, g && g->selected()});
  }
  return s;
}

int Chart_plot::lines_buffer_index() const {
  // As QCustomPlot hands out its buffers: consecutive logical layers share one, a buffered
  // layer has its own.
  int index = 0;
  for (int i = 0; i < mLayers.size(); ++i) {
    const QCPLayer* l = mLayers.at(i);
    if (l->mode() != QCPLayer::lmBuffered) continue;
    ++index;
    if (l == lines_) return index;
    if (i + 1 < mLayers.size() && mLayers.at(i + 1)->mode() == QCPLayer::lmLogical) ++index;
  }
  return -1;
}

void Chart_plot::replot_appended() {
  // The same preparation as a replot's (automatic ranges, the lines' axes …), so that what
  // it changes is seen below.
  emit beforeReplot();
  const int buffer = lines_buffer_index();
  if (!drawn_valid_ || hasInvalidatedPaintBuffers() || buffer < 0 ||
      buffer >= mPaintBuffers.size() || !(state() == drawn_)) {
    replot();
    return;
  }
  // Each changed line's strip: its columns, and in them the rows its pixels before and now
  // can occupy. The lines' buffer changes nowhere else.
  const QRect all = viewport();
  // Clamped into the plot before rounding: a row may lie far beyond it, be infinite, or be
  // unknown (NaN), which takes the plot's edge on that side.
  const auto first_px = [](double v, int lo, int hi) {
    return v >= lo ? static_cast<int>(std::floor(std::min(v, double(hi)))) : lo;
  };
  const auto end_px = [](double v, int lo, int hi) {
    return v <= hi ? static_cast<int>(std::ceil(std::max(v, double(lo)))) : hi;
  };
  std::vector<QRect> parts;
  for (QCPLayerable* l : lines_->children()) {
    auto* g = qobject_cast<Summary_graph*>(l);
    if (!g) {
      replot();
      return;
    }
    if (!g->realVisibility()) continue;
    const auto strip = g->appended_strip();
    if (!strip) {
      replot();
      return;
    }
    if (strip->empty()) continue;
    const int x0 = first_px(strip->left, all.left(), all.right() + 1);
    const int x1 = end_px(strip->right, all.left(), all.right() + 1);
    const int y0 = first_px(strip->top, all.top(), all.bottom() + 1);
    const int y1 = end_px(strip->bottom, all.top(), all.bottom() + 1);
    if (x1 > x0 && y1 > y0) parts.emplace_back(x0, y0, x1 - x0, y1 - y0);
  }
  if (parts.empty()) {
    ++still_replots_;
  } else {
    // Many lines changing at once: one rectangle round them all, which costs no more to draw.
    constexpr std::size_t most_parts = 16;
    QRegion region;
    if (parts.size() > most_parts) {
      QRect round;
      for (const QRect& r : parts) round |= r;
      parts.assign(1, round);
    }
    for (const QRect& r : parts) region += r;
    draw_strip(region, *mPaintBuffers.at(buffer));
  }
  strip_done_ = true;
  emit afterReplot();
  strip_done_ = false;
}

void Chart_plot::draw_strip(const QRegion& region, QCPAbstractPaintBuffer& buffer) {
  QCPPainter* painter = buffer.startPainting();
  if (painter == nullptr) {
    replot();
    return;
  }
  drawing_strip_ = true;
  const QRect bounds = region.boundingRect();
  const std::vector<QRect> parts(region.begin(), region.end());
  if (painter->isActive()) {
    painter->setClipRegion(region);
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : parts) painter->fillRect(r, Qt::transparent);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // As the layer draws its lines, in order, each clipped as there and to the strip.
    for (QCPLayerable* l : lines_->children()) {
      auto* g = static_cast<Summary_graph*>(l);
      if (!g->realVisibility() || !g->reaches(bounds.left(), parts)) continue;
      painter->save();
      painter->setClipRect(g->clip().translated(0, -1));
      painter->setClipRegion(region, Qt::IntersectClip);
      g->draw_strip(painter, bounds.left(), parts);
      painter->restore();
    }
  }
  delete painter;
  buffer.donePainting();
  drawing_strip_ = false;
  ++strip_replots_;
  last_strip_ = bounds;
  last_region_ = region;
  if (plottingHints().testFlag(QCP::phImmediateRefresh))
    repaint(region);
  else
    update(region);
}

void Chart_plot::paintEvent(QPaintEvent* event) {
  const QRegion& region = event->region();
  // A region of several parts (the strips of lines apart) is blended part by part: under a
  // rectangle clip the buffers are drawn the quick way, under a region clip pixel by pixel.
  // The same operations on every pixel, so the same picture.
  if (region.rectCount() <= 1 || !qFuzzyCompare(bufferDevicePixelRatio(), devicePixelRatioF())) {
    QCustomPlot::paintEvent(event);
    return;
  }
  QCPPainter painter(this);
  if (!painter.isActive()) return;
  for (const QRect& part : region) {
    painter.setClipRect(part);
    if (mBackgroundBrush.style() != Qt::NoBrush) painter.fillRect(mViewport, mBackgroundBrush);
    drawBackground(&painter);
    for (const QSharedPointer<QCPAbstractPaintBuffer>& b : std::as_const(mPaintBuffers))
      b->draw(&painter);
  }
}
