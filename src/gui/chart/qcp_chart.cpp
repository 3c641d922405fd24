/*
 * Connects the chart's lines to a plot and merges their changes into few replots. A line writes
 * its points straight into the container of its graph, keeps the extremes up to date and tells the
 * graph to update its summary. It then asks the chart for an update, or for a whole replot when
 * more than appended points changed. The chart posts one event for however many requests arrive
 * before it is handled, and holds can delay that. The elapsed time ticker, also here, converts
 * keys in days to the seconds its base class works in.
 */
#include "gui/chart/qcp_chart.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>

namespace {
constexpr double seconds_per_day = 86400.0;

QEvent::Type replot_event_type() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// Where the chart's replot is posted; deleting it drops one still waiting. It also watches the
// plot for being shown.
class Replot_target : public QObject {
 public:
  Replot_target(std::function<void()> run, std::function<void()> shown)
      : run_(std::move(run)), shown_(std::move(shown)) {}
  bool event(QEvent* e) override {
    if (e->type() != replot_event_type()) return QObject::event(e);
    run_();
    return true;
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) shown_();
    return false;
  }

 private:
  std::function<void()> run_;
  std::function<void()> shown_;
};

// Keys are days; the time ticker works in seconds. Rounding to milliseconds keeps 59.9999 s
// from being labelled one second short.
double to_seconds(double days) { return std::round(days * seconds_per_day * 1000.0) / 1000.0; }
}  // namespace

Elapsed_time_ticker::Elapsed_time_ticker() {
  setTimeFormat(QStringLiteral("%h:%m:%s"));
  setFieldWidth(tuHours, 1);
}

// Takes the first listed step that is not shorter than the wanted one: an hour over 5 ticks wants
// 720000 ms and gets 900000. Above two days it rounds up to whole weeks, so three days become
// seven. Zero, negative and NaN give one second, and the cap on weeks keeps the cast from
// overflowing.
long long Elapsed_time_ticker::round_step_ms(double wanted_ms) {
  constexpr long long day_ms = 86400000;
  static constexpr std::array<long long, 19> steps_ms = {
      1000,   2000,    5000,    10000,   15000,    30000,    60000,    120000, 300000,    600000,
      900000, 1800000, 3600000, 7200000, 10800000, 21600000, 43200000, day_ms, 2 * day_ms};
  if (!(wanted_ms > 0)) return steps_ms.front();
  for (const long long s : steps_ms)
    if (static_cast<double>(s) >= wanted_ms) return s;
  const double weeks = std::ceil(wanted_ms / (7.0 * day_ms));
  return weeks < 1e6 ? static_cast<long long>(weeks) * 7 * day_ms : 1000000LL * 7 * day_ms;
}

double Elapsed_time_ticker::getTickStep(const QCPRange& range) {
  const double wanted_ms = range.size() * seconds_per_day * 1000.0 / std::max(1, tickCount());
  // Kept for getTickLabel, which decides by it whether seconds are shown.
  step_s_ = static_cast<double>(round_step_ms(wanted_ms)) / 1000.0;
  return step_s_ / seconds_per_day;
}

int Elapsed_time_ticker::getSubTickCount(double tick_step) {
  return QCPAxisTickerTime::getSubTickCount(tick_step * seconds_per_day);
}

QString Elapsed_time_ticker::getTickLabel(double tick, const QLocale& locale, QChar format_char,
                                          int precision) {
  const double s = to_seconds(tick);
  // The negated comparison also sends NaN to the base class, so the integer cast below sees finite
  // values only.
  if (!(std::abs(s) >= seconds_per_day) || !std::isfinite(s))
    return QCPAxisTickerTime::getTickLabel(s, locale, format_char, precision);
  // Rounding to whole seconds before splitting lets a carry reach every field: 93784.6 s becomes
  // 93785, which is 1 day and 02:03:05.
  const double whole = std::floor(std::abs(s) + 0.5);
  const auto total = static_cast<long long>(whole);
  const long long days = total / 86400;
  const int hours = static_cast<int>(total % 86400 / 3600);
  const int minutes = static_cast<int>(total % 3600 / 60);
  const int seconds = static_cast<int>(total % 60);
  QString text = QStringLiteral("%1%2 д %3:%4")
                     .arg(s < 0 ? QStringLiteral("-") : QString())
                     .arg(days)
                     .arg(hours, 2, 10, QLatin1Char('0'))
                     .arg(minutes, 2, 10, QLatin1Char('0'));
  // Seconds are dropped only if the step is a minute or more and the tick is on a whole minute.
  if (step_s_ < 60 || seconds != 0)
    text += QStringLiteral(":%1").arg(seconds, 2, 10, QLatin1Char('0'));
  return text;
}

QString Elapsed_time_ticker::widest_label(const QCPRange& range) {
  // The end farther from zero has the most digits.
  const double end = std::abs(range.lower) > std::abs(range.upper) ? range.lower : range.upper;
  const double saved = step_s_;
  step_s_ = 1;  // with the seconds: the widest form
  // The widest digits, so that the label measured is no narrower than any in the range.
  QString label = getTickLabel(end < 0 ? -std::abs(end) : std::abs(end), QLocale::c(), 'g', 0);
  // Measuring must not change how the real ticks are labelled afterwards.
  step_s_ = saved;
  for (QChar& c : label)
    if (c.isDigit()) c = QLatin1Char('0');
  return range.lower < 0 && !label.startsWith(QLatin1Char('-')) ? QLatin1Char('-') + label : label;
}

Qcp_line::Qcp_line(Qcp_chart& chart, Summary_graph* graph)
    : chart_(chart), graph_(graph), data_(&graph->points()) {
  chart_.lines_.insert(graph_, this);
  show_if_drawn();
}

// An empty line stays hidden whatever was asked for; visible_ keeps the wish until there are
// points.
void Qcp_line::show_if_drawn() {
  const bool on = visible_ && !data_->isEmpty();
  if (graph_->visible() != on) graph_->setVisible(on);
}

// The line leaves the map before remove_line deletes the graph, so no click can be matched to a
// dead line. The chart is used here, so it must outlive its lines.
Qcp_line::~Qcp_line() {
  chart_.lines_.remove(graph_);
  chart_.plot().remove_line(graph_);
  chart_.request_replot();
}

// Returns the index where the point ended up. With keys 1, 2, 2 a new 2 is appended at index 3,
// while 1.5 goes in at 1 and moves the later points up.
int Qcp_line::add_point(double x, double y) {
  auto& data = *data_;
  int index = data.size();
  take_extremes(x, y);
  if (index == 0 || x >= (data.constEnd() - 1)->key) {
    // Appending in time order is amortised O(1), the summary's share included.
    data.push(x, y);
    graph_->point_appended(x, y);
    if (index == 0) show_if_drawn();
  } else {
    // An older point goes in time order, where the container's own lower bound puts it.
    const auto at = std::lower_bound(data.constBegin(), data.constEnd(), x,
                                     [](const QCPGraphData& p, double key) { return p.key < key; });
    index = static_cast<int>(at - data.constBegin());
    data.add(QCPGraphData(x, y));
    graph_->points_changed();
  }
  chart_.points_added_ = true;
  chart_.request_update();
  return index;
}

// Takes the whole batch or nothing: the order is checked before the first push, so false leaves
// the line as it was.
bool Qcp_line::append_points(const double* x, const double* y, std::size_t n) {
  auto& data = *data_;
  const double* last = data.isEmpty() ? nullptr : &(data.constEnd() - 1)->key;
  if (!points_follow(last, x, n)) return false;
  if (n == 0) return true;
  for (std::size_t i = 0; i < n; ++i) {
    take_extremes(x[i], y[i]);
    data.push(x[i], y[i]);
    graph_->point_appended(x[i], y[i]);
  }
  chart_.points_added_ = true;
  chart_.request_update();
  return true;
}

// Must run before the point is stored, because an empty container is how it recognises the first
// point. A NaN y still widens the x range but leaves the y extremes alone.
void Qcp_line::take_extremes(double x, double y) {
  if (data_->isEmpty()) {
    reset_extremes();
    min_x_ = max_x_ = x;
  } else {
    min_x_ = std::min(min_x_, x);
    max_x_ = std::max(max_x_, x);
  }
  if (!std::isnan(y)) {
    min_y_ = std::min(min_y_, y);
    max_y_ = std::max(max_y_, y);
  }
}

void Qcp_line::reserve(std::size_t points) { data_->reserve_more(points); }

// Leaves the summary alone and requests no replot, so finish_append must follow a run of these
// calls. Comparing with the last key is enough: the first step backwards sets the flag.
void Qcp_line::append_unsorted(double x, double y) {
  take_extremes(x, y);
  if (!data_->isEmpty() && x < (data_->constEnd() - 1)->key) unsorted_ = true;
  data_->push(x, y);
  if (data_->size() == 1) show_if_drawn();
  chart_.points_added_ = true;
}

// Sorts if needed and brings the summary up to date. Keys 3, 1, 2 give the order 1, 2, 0: the old
// index of the point for each new place. An empty order means that nothing moved. Equal keys keep
// their order of arrival.
void Qcp_line::finish_append(std::vector<std::uint32_t>* order) {
  if (order) order->clear();
  if (unsorted_) {
    if (order) {
      const QCPGraphData* p = data_->points();
      order->resize(static_cast<std::size_t>(data_->size()));
      for (std::size_t i = 0; i < order->size(); ++i) (*order)[i] = static_cast<std::uint32_t>(i);
      std::stable_sort(order->begin(), order->end(),
                       [p](std::uint32_t a, std::uint32_t b) { return p[a].key < p[b].key; });
      data_->apply_order(*order);
    } else {
      data_->sort_stable();
    }
    unsorted_ = false;
  }
  data_->shrink();
  graph_->rebuild_summary();
  chart_.request_replot();
}

void Qcp_line::clear() {
  data_->clear();
  data_->squeeze(true, true);
  graph_->points_changed();
  unsorted_ = false;
  reset_extremes();
  show_if_drawn();
  chart_.request_replot();
}

// The infinities are the wrong way round on purpose, so the first real y replaces both; a line
// without one keeps them.
void Qcp_line::reset_extremes() {
  min_x_ = max_x_ = 0.0;
  min_y_ = std::numeric_limits<double>::infinity();
  max_y_ = -std::numeric_limits<double>::infinity();
}

int Qcp_line::count() const { return data_->size(); }

double Qcp_line::x(int index) const { return data_->at(index)->key; }

double Qcp_line::y(int index) const { return data_->at(index)->value; }

void Qcp_line::set_visible(bool on) {
  visible_ = on;
  show_if_drawn();
  chart_.request_replot();
}

void Qcp_line::set_color(std::uint32_t color) {
  color_ = color;
  // Changing a copy of the current pen keeps its width.
  QPen pen = graph_->pen();
  pen.setColor(Qcp_chart::to_qcolor(color));
  graph_->setPen(pen);
  chart_.request_replot();
}

void Qcp_line::set_value_axis(QCPAxis* axis) {
  if (axis == nullptr || graph_->valueAxis() == axis) return;
  graph_->setValueAxis(axis);
  chart_.request_replot();
}

void Qcp_line::click(int index) {
  if (index < 0 || index >= count() || !handler_) return;
  handler_(*this, index);
}

Qcp_chart::Qcp_chart(Chart_plot& plot) : plot_(plot) {
  // The chart shows no legend; adding every line to it would search it once per line.
  plot_.setAutoAddPlottableToLegend(false);
  replot_target_ = std::make_unique<Replot_target>([this] { replot_now(); },
                                                   [this] {
                                                     // Clearing the flag as it is read means that a show
                                                     // asks for a replot only after one was skipped.
                                                     if (!std::exchange(unseen_, false)) return;
                                                     request_replot();
                                                   });
  plot_.installEventFilter(replot_target_.get());
  click_connection_ =
      QObject::connect(&plot_, &QCustomPlot::plottableClick,
                       [this](QCPAbstractPlottable* plottable, int index, QMouseEvent*) {
                         if (Qcp_line* line = line_of(plottable)) line->click(index);
                       });
}

// The lambda captures this chart, and the plot, which is only referenced, may live on and still
// emit clicks.
Qcp_chart::~Qcp_chart() { QObject::disconnect(click_connection_); }

std::unique_ptr<Chart_line> Qcp_chart::create_line() {
  Summary_graph* graph = plot_.add_line();
  QPen pen(Qt::black);
  pen.setWidth(2);
  graph->setPen(pen);
  graph->setLineStyle(QCPGraph::lsLine);
  graph->setAdaptiveSampling(true);
  graph->setSelectable(QCP::stSingleData);
  graph->set_break_gap(break_gap_);
  return std::make_unique<Qcp_line>(*this, graph);
}

void Qcp_chart::set_break_gap(double days) {
  if (days == break_gap_) return;
  break_gap_ = days;
  for (Qcp_line* line : std::as_const(lines_)) line->graph()->set_break_gap(days);
  request_replot();
}

// The flag stays set until the next replot runs, so appends requested before or after cannot
// reduce it to a strip.
void Qcp_chart::request_replot() {
  replot_whole_ = true;
  request_update();
}

void Qcp_chart::request_update() {
  if (replot_holds_ > 0) {
    replot_waiting_ = true;
    return;
  }
  if (replot_posted_) return;
  replot_posted_ = true;
  // Low priority lets normal events already queued go first, so their changes share this replot.
  QCoreApplication::postEvent(replot_target_.get(), new QEvent(replot_event_type()),
                              Qt::LowEventPriority);
}

void Qcp_chart::replot_now() {
  // Cleared before drawing, so that a request made during the replot posts a new event.
  replot_posted_ = false;
  // A hold may have begun after the event was posted.
  if (replot_holds_ > 0) {
    replot_waiting_ = true;
    return;
  }
  // Out of sight in a shown window (another page is in front): nothing is drawn until the
  // chart is shown again, which replots it whole. Its axes still follow the data meanwhile.
  if (plot_.window()->isVisible() && !plot_.isVisible()) {
    // The whole replot is not lost: unseen_ makes the next show request it again.
    replot_whole_ = false;
    unseen_ = true;
    emit plot_.beforeReplot();
    return;
  }
  if (replot_whole_) {
    replot_whole_ = false;
    plot_.replot();
  } else {
    plot_.replot_appended();
  }
}

// Holds are counted, so only the last release lets a replot through, and a surplus release does
// nothing. Whatever waited is drawn as a whole replot.
void Qcp_chart::release_replots() {
  if (replot_holds_ > 0 && --replot_holds_ == 0 && replot_waiting_) {
    replot_waiting_ = false;
    request_replot();
  }
}

Qcp_line* Qcp_chart::line_of(const QCPAbstractPlottable* graph) const {
  return lines_.value(graph, nullptr);
}

// Red is in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
QColor Qcp_chart::to_qcolor(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

// The inverse of to_qcolor; alpha is dropped.
std::uint32_t Qcp_chart::to_bgr(const QColor& color) {
  return static_cast<std::uint32_t>(color.red()) |
         (static_cast<std::uint32_t>(color.green()) << 8) |
         (static_cast<std::uint32_t>(color.blue()) << 16);
}
