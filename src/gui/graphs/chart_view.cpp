#include "gui/graphs/chart_view.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/data/clock_map.h"
#include "gui/chart/clock_ticker.h"
#include "gui/chart/qcp_chart.h"
#include "gui/common/texts.h"
#include "gui/graphs/graph_icons.h"

namespace {

// "Авто" without a capture: room kept above and below the values, as a share of their span.
constexpr double value_auto_margin = 0.05;

// The whole record's time span, rounded up to a multiple of a power of two between 1/64 and
// 1/32 of it (exact in binary): the axis moves in steps, not on every new point, so that
// between steps the picture stays where it is and only the newest points need drawing.
double whole_record_span(double span) {
  int exponent = 0;
  std::frexp(span, &exponent);  // span = m * 2^exponent, 0.5 <= m < 1
  const double step = std::ldexp(1.0, exponent - 6);
  return std::ceil(span / step) * step;
}

// An automatic value range for values lo … hi on an axis now at `current`. Fitted with
// `margin` of their span above and below when `refit`, when a value has left the axis, or when
// the values take less than a quarter of it; otherwise kept, so that a new point inside leaves
// the picture as it is and only the strip it changes is drawn. Grown, the side that grew keeps a
// quarter of the span as room, so that the next extremes fall inside.
QCPRange stepped_value_range(const QCPRange& current, double lo, double hi, double margin,
                             bool refit) {
  double span = hi - lo;
  if (span < 1e-12) {  // a single value spans nothing: room around it keeps the axis valid
    const double pad = std::max(std::abs(hi) * 0.01, 0.001);
    lo -= pad;
    hi += pad;
    span = hi - lo;
  }
  const bool inside = lo >= current.lower && hi <= current.upper;
  if (!refit && inside && current.size() <= 4 * span * (1 + 2 * margin)) return current;
  QCPRange fitted(lo - span * margin, hi + span * margin);
  if (!refit && current.size() > 0 && current.size() <= 4 * span * (1 + 2 * margin)) {
    constexpr double room = 0.25;
    if (hi > current.upper) fitted.upper += span * room;
    if (lo < current.lower) fitted.lower -= span * room;
    // The side that did not grow stays where it was, when the values still reach it.
    if (lo >= current.lower) fitted.lower = std::min(fitted.lower, current.lower);
    if (hi <= current.upper) fitted.upper = std::max(fitted.upper, current.upper);
  }
  return fitted;
}

struct Scale {
  const char* label;
  double divisor;
};
constexpr std::array<Scale, Chart_view::scale_count> scales = {{{"1000", 1},
                                                                {"200", 5},
                                                                {"50", 20},
                                                                {"10", 100},
                                                                {"2", 500},
                                                                {"0.5", 2000},
                                                                {"0.1", 10000},
                                                                {"0.02", 50000},
                                                                {"0.005", 200000},
                                                                {"0.001", 1000000}}};

constexpr std::array<double, Chart_view::frame_count> frame_minutes = {5, 15, 30, 60, 120};

Qcp_line* qcp_line(Data_series& g) { return dynamic_cast<Qcp_line*>(&g.line()); }

bool is_t_graph(const Data_series& g) { return g.id().value_number == 2; }

}  // namespace

QString Chart_view::scale_label(int position) {
  return QString::fromLatin1(scales[static_cast<std::size_t>(std::clamp(position, 0, 9))].label);
}

double Chart_view::scale_divisor(int position) {
  return scales[static_cast<std::size_t>(std::clamp(position, 0, 9))].divisor;
}

QString Chart_view::frame_caption(int index) {
  const QString* const captions[frame_count] = {&Rs::Frame_5_min, &Rs::Frame_15_min,
                                                &Rs::Frame_30_min, &Rs::Frame_1_hour,
                                                &Rs::Frame_2_hours};
  return *captions[std::clamp(index, 0, frame_count - 1)];
}

double Chart_view::frame_days(int index) {
  return frame_minutes[static_cast<std::size_t>(std::clamp(index, 0, frame_count - 1))] / 1440.0;
}

Chart_view::Chart_view(QWidget* parent, QCustomPlot* plot, Qcp_chart& chart, Data_store& store,
                       Caption_of caption_of)
    : QFrame(parent),
      plot_(plot),
      chart_(chart),
      store_(store),
      caption_of_(std::move(caption_of)) {
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("ChartPanel"));
  // The palette's, as the plot inside: white with a grey frame under the light one.
  panel->setStyleSheet(
      QStringLiteral("#ChartPanel { border: 1px solid palette(mid); background: palette(base); }"));
  auto* panel_layout = new QVBoxLayout(panel);
  panel_layout->setContentsMargins(1, 1, 1, 1);
  plot_->setParent(panel);
  panel_layout->addWidget(plot_);

  time_auto_box_ = new QCheckBox(Rs::Whole_record, this);
  time_auto_box_->setObjectName(QStringLiteral("cbXAuto"));
  time_auto_box_->setToolTip(Rs::Whole_record_hint);
  scroll_bar_ = new QScrollBar(Qt::Horizontal, this);
  scroll_bar_->setObjectName(QStringLiteral("ScrollBar"));
  scroll_bar_->setRange(0, 100);
  scroll_bar_->setPageStep(1);  // no page: the thumb stays small, a click in the trough moves 1
  scroll_bar_->setSingleStep(1);
  scroll_bar_->setValue(100);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(time_auto_box_);
  bottom->addWidget(scroll_bar_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel, 1);
  layout->addLayout(bottom);

  build_value_controls();
  build_menus();

  connect(scale_slider_, &QSlider::valueChanged, this, [this] { TrackBarChange(); });
  connect(value_auto_box_, &QCheckBox::clicked, this, [this] { cbYAutoClick(); });
  connect(time_auto_box_, &QCheckBox::clicked, this, [this] { cbXAutoClick(); });
  connect(scroll_bar_, &QScrollBar::valueChanged, this, &Chart_view::ScrollBarChange);
  connect(frame_button_, &QPushButton::clicked, this, &Chart_view::FrameBtnClick);
  connect(capture_button_, &QPushButton::clicked, this, &Chart_view::CatchBtnClick);

  set_up_plot();
  frame_length_ = frame_days(frame_index_);
  window_right_ = margin();
  window_left_ = window_right_ - frame_length_;
  set_time_range(window_left_, window_right_);
  set_value_range(min_y_, max_y_);
  build_capture_menu();
}

void Chart_view::build_value_controls() {
  scale_caption_ = new QLabel(this);
  scale_caption_->setObjectName(QStringLiteral("stYScale"));
  scale_caption_->setToolTip(Rs::Y_scale_hint);
  scale_caption_->setAlignment(Qt::AlignCenter);
  scale_caption_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  scale_caption_->setMinimumHeight(22);
  value_auto_box_ = new QCheckBox(Rs::Y_auto, this);
  value_auto_box_->setObjectName(QStringLiteral("cbYAuto"));
  value_auto_box_->setToolTip(Rs::Y_auto_hint);
  scale_slider_ = new QSlider(Qt::Vertical, this);
  scale_slider_->setObjectName(QStringLiteral("TrackBar"));
  scale_slider_->setToolTip(Rs::Scale_hint);
  scale_slider_->setRange(0, scale_count - 1);
  scale_slider_->setSingleStep(1);
  scale_slider_->setPageStep(1);
  scale_slider_->setInvertedAppearance(true);  // position 0 at the top
  scale_slider_->setInvertedControls(true);
  scale_slider_->setTickPosition(QSlider::TicksBothSides);
  scale_slider_->setTickInterval(1);
  frame_button_ =
      new QPushButton(QIcon(Graph_icons::record_image(Graph_icons::frame)), Rs::Frame, this);
  frame_button_->setToolTip(Rs::Frame_hint);
  frame_button_->setObjectName(QStringLiteral("FrameBtn"));
  capture_button_ =
      new QPushButton(QIcon(Graph_icons::record_image(Graph_icons::capture)), Rs::Catch, this);
  capture_button_->setToolTip(Rs::Catch_hint);
  capture_button_->setObjectName(QStringLiteral("CatchBtn"));
  for (QPushButton* b : {frame_button_, capture_button_}) b->setIconSize(QSize(24, 24));
  capture_panel_ = new QLabel(Rs::Catch_none, this);
  capture_panel_->setObjectName(QStringLiteral("CatchPnl"));
  capture_panel_->setAlignment(Qt::AlignCenter);
  capture_panel_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  capture_panel_->setMinimumHeight(22);
}

void Chart_view::build_menus() {
  frame_menu_ = new QMenu(this);
  frame_menu_->setObjectName(QStringLiteral("FramePopup"));
  frame_group_ = new QActionGroup(this);
  for (int i = 0; i < frame_count; ++i) {
    QAction* a = frame_menu_->addAction(frame_caption(i));
    a->setCheckable(true);
    a->setData(i);
    frame_group_->addAction(a);
    connect(a, &QAction::triggered, this, [this, i] { FramePopupItemClick(i); });
  }
  capture_menu_ = new QMenu(this);
  capture_menu_->setObjectName(QStringLiteral("CatchPopup"));
  connect(capture_menu_, &QMenu::aboutToShow, this, &Chart_view::fill_capture_menu);

  chart_menu_ = new QMenu(this);
  chart_menu_->setObjectName(QStringLiteral("ChartPopup"));
  auto* time_group = new QActionGroup(this);
  elapsed_item_ = chart_menu_->addAction(Rs::Elapsed_axis);
  clock_item_ = chart_menu_->addAction(Rs::Clock_axis);
  for (QAction* a : {elapsed_item_, clock_item_}) {
    a->setCheckable(true);
    time_group->addAction(a);
  }
  elapsed_item_->setChecked(true);
  chart_menu_->addSeparator();
  t_axis_item_ = chart_menu_->addAction(Rs::T_left_axis);
  t_axis_item_->setCheckable(true);
  connect(elapsed_item_, &QAction::triggered, this, [this] { set_clock_axis(false); });
  connect(clock_item_, &QAction::triggered, this, [this] { set_clock_axis(true); });
  connect(t_axis_item_, &QAction::triggered, this, [this](bool on) { set_t_axis(on); });
  legend_item_ = chart_menu_->addAction(Rs::Legend_item);
  legend_item_->setCheckable(true);
  legend_item_->setChecked(legend_);
  connect(legend_item_, &QAction::triggered, this, [this](bool on) { set_legend(on); });
}

Chart_view::Colours Chart_view::screen_colours(const QPalette& palette) {
  const QColor base = palette.color(QPalette::Base), text = palette.color(QPalette::Text);
  // A quarter of the way from the background to the text: (190, 190, 190) on white.
  const auto mix = [](int from, int to) { return from + (to - from) * 65 / 255; };
  const QColor grid(mix(base.red(), text.red()), mix(base.green(), text.green()),
                    mix(base.blue(), text.blue()));
  return Colours{base, text, grid};
}

Chart_view::Colours Chart_view::paper_colours() {
  return Colours{Qt::white, Qt::black, QColor(190, 190, 190)};
}

void Chart_view::apply_colours(const Colours& c) {
  plot_->setBackground(c.background);
  for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis, plot_->xAxis2, plot_->yAxis2}) {
    axis->setBasePen(QPen(c.text, 1));
    axis->setTickPen(QPen(c.text, 1));
    axis->setSubTickPen(QPen(c.text, 1));
    axis->setTickLabelColor(c.text);
    axis->setLabelColor(c.text);
    axis->grid()->setPen(QPen(c.grid, 1, Qt::DotLine));
  }
  QCPLegend* legend = plot_->legend;
  legend->setTextColor(c.text);
  for (int i = 0; i < legend->itemCount(); ++i) legend->item(i)->setTextColor(c.text);
}

void Chart_view::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() != QEvent::PaletteChange) return;
  apply_colours(screen_colours(palette()));
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void Chart_view::set_up_plot() {
  // The legend lives under the plotting area, where it hides no line; sync_legend puts it in
  // the layout while there is a graph to name.
  plot_->legend->setVisible(false);
  plot_->axisRect()->insetLayout()->take(plot_->legend);
  plot_->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  plot_->legend->setWrap(4);
  plot_->legend->setBorderPen(Qt::NoPen);
  plot_->legend->setBrush(Qt::NoBrush);
  plot_->legend->setMargins(QMargins(4, 0, 4, 2));
  // A short line sample: two names a row still fit a chart made narrow at 1.5 scale.
  plot_->legend->setIconSize(QSize(20, plot_->legend->iconSize().height()));
  plot_->setMinimumSize(240, 160);
  elapsed_ticker_ = QSharedPointer<Elapsed_time_ticker>::create();
  clock_ticker_ = QSharedPointer<Clock_time_ticker>::create(
      [this](double x) { return Ksv::wall_time_at(store_, x); });
  plot_->xAxis->setTicker(elapsed_ticker_);
  plot_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(plot_, &QWidget::customContextMenuRequested, this, &Chart_view::ChartContextPopup);
  // The left and top axes carry no ticks or labels; their lines close the plotting area's
  // frame.
  for (QCPAxis* axis : {plot_->yAxis, plot_->xAxis2}) {
    axis->setVisible(true);
    axis->setTicks(false);
    axis->setTickLabels(false);
    axis->grid()->setVisible(false);
  }
  plot_->yAxis2->setVisible(true);
  for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis2}) axis->grid()->setVisible(true);
  apply_colours(screen_colours(palette()));
  plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  plot_->axisRect()->setRangeDragAxes(plot_->xAxis, plot_->yAxis2);
  plot_->axisRect()->setRangeZoomAxes(plot_->xAxis, plot_->yAxis2);
  plot_->setNoAntialiasingOnDrag(true);
  connect(plot_, &QCustomPlot::beforeReplot, this, [this] {
    // As many time labels as fit the axis with room between them, measured on the widest one
    // the range can give (the ticker's steps never put them closer).
    Elapsed_time_ticker& ticker = clock_ ? *clock_ticker_ : *elapsed_ticker_;
    const QFont font = plot_->xAxis->tickLabelFont();
    const int label_px = text_width(font, ticker.widest_label(plot_->xAxis->range())) +
                         2 * average_char_width(font) + 8;
    // The time axis's rect: plot_->axisRect() would walk the whole layout on every replot.
    ticker.setTickCount(std::max(1, plot_->xAxis->axisRect()->width() / std::max(1, label_px)));
    update_value_axes();
    update_auto_ranges();
    sync_legend();
  });
  connect(plot_, &QCustomPlot::mousePress, this, [this] { ChartClick(); });
  // The hand cursor over a line. Finding the line under the mouse looks at the drawn points,
  // so it runs once the mouse rests for a moment, not on every move.
  hover_timer_ = new QTimer(this);
  hover_timer_->setSingleShot(true);
  hover_timer_->setInterval(60);
  connect(plot_, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) {
    if (event->buttons() != Qt::NoButton) return;
    hover_pos_ = event->position().toPoint();
    hover_timer_->start();
  });
  connect(hover_timer_, &QTimer::timeout, this, [this] {
    const bool on_line = plot_->plottableAt(hover_pos_, true) != nullptr;
    plot_->setCursor(on_line ? Qt::PointingHandCursor : Qt::ArrowCursor);
  });
}

void Chart_view::start_up(const Chart_settings& settings) {
  max_y_ = settings.max_y;
  min_y_ = -max_y_;
  {
    const QSignalBlocker block(scale_slider_);
    scale_slider_->setValue(std::clamp(settings.raxis, 0, scale_count - 1));
  }
  set_value_range(min_y_, max_y_);
  TrackBarChange();

  frame_index_ = settings.frame >= 0 && settings.frame < frame_count ? settings.frame : 1;
  frame_group_->actions().at(frame_index_)->setChecked(true);
  frame_length_ = frame_days(frame_index_);
  window_right_ = margin();
  window_left_ = window_right_ - frame_length_;
  set_time_range(window_left_, window_right_);
  last_scroll_pos_ = scroll_bar_->value();

  reset_capture();
  build_capture_menu();
  set_clock_axis(settings.clock);
  set_t_axis(settings.t_axis);
  set_legend(settings.legend);
}

Chart_settings Chart_view::chart_settings() const {
  Chart_settings s;
  s.max_y = max_y_;
  s.raxis = scale_slider_->value();
  s.frame = frame_index_;
  s.clock = clock_;
  s.t_axis = t_axis_;
  s.legend = legend_;
  return s;
}

void Chart_view::ChartContextPopup(const QPoint& pos) {
  chart_menu_->popup(plot_->mapToGlobal(pos));
}

void Chart_view::set_clock_axis(bool on) {
  clock_ = on;
  (on ? clock_item_ : elapsed_item_)->setChecked(true);
  plot_->xAxis->setTicker(on ? clock_ticker_ : elapsed_ticker_);
  chart_.request_replot();
}

void Chart_view::set_t_axis(bool on) {
  t_axis_ = on;
  t_fitted_ = false;
  t_axis_item_->setChecked(on);
  show_left_axis(on);
  update_value_axes();
  // What "Авто" and the capture act on has changed.
  if (value_auto_box_->isChecked()) cbYAutoClick();
  update_auto_ranges();
  chart_.request_replot();
}

void Chart_view::set_legend(bool on) {
  legend_ = on;
  legend_item_->setChecked(on);
  chart_.request_replot();
}

void Chart_view::sync_legend() {
  // The shown graphs, named in full ("0000001A R (описание)") and short ("0000001A-R").
  std::vector<std::pair<QCPGraph*, Series_id>> shown;
  for (auto g = store_.begin(); legend_ && g != store_.end(); ++g) {
    if (static_cast<int>(shown.size()) == legend_max) break;
    Qcp_line* line = (*g)->visible() ? qcp_line(**g) : nullptr;
    if (line != nullptr) shown.emplace_back(line->graph(), (*g)->id());
  }
  QCPLegend* legend = plot_->legend;
  // Items of graphs no longer shown leave, found among the legend's few items: asking each of
  // 100,000 graphs to leave it was most of a replot.
  std::vector<const QCPAbstractPlottable*> listed;
  for (int i = legend->itemCount() - 1; i >= 0; --i) {
    auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i));
    if (item == nullptr) continue;
    if (std::none_of(shown.begin(), shown.end(),
                     [item](const auto& s) { return s.first == item->plottable(); }))
      legend->removeItem(i);
    else
      listed.push_back(item->plottable());
  }
  // Only the new ones: each addToLegend looks through all the items again.
  for (const auto& [graph, id] : shown)
    if (std::find(listed.begin(), listed.end(), graph) == listed.end()) graph->addToLegend();
  QCPLayoutGrid* layout = plot_->plotLayout();
  const bool placed = layout->hasElement(1, 0) && layout->element(1, 0) == legend;
  if (!shown.empty() && !placed) {
    layout->addElement(1, 0, legend);
    layout->setRowStretchFactor(1, 0.001);
  } else if (shown.empty() && placed) {
    layout->take(legend);
    layout->simplify();
  }
  legend->setVisible(!shown.empty());
  if (shown.empty()) return;
  // As many names in a row as fit the plot's width whole, four at most; in four rows at most,
  // the descriptions left out where the full names would need more, so the chart keeps its room.
  // Never more in a row than fit: a chart made narrow gets more rows rather than names cut.
  const QFont font = legend->font();
  const auto name_of = [this](Series_id id, bool full) {
    return full && legend_text_ ? legend_text_(id) : caption_of_(id).trimmed();
  };
  const auto columns_for = [&](bool full) {
    int widest = 0;
    // The advance, and a pixel either side for the glyphs' overhang the items' own
    // measure (a bounding rectangle) counts.
    for (const auto& [graph, id] : shown)
      widest = std::max(widest, text_width(font, name_of(id, full)) + 2);
    const QMargins item_margins =
        legend->item(0) != nullptr ? legend->item(0)->margins() : QMargins();
    const int item = widest + legend->iconSize().width() + legend->iconTextPadding() +
                     item_margins.left() + item_margins.right();
    const int room = plot_->width() - legend->margins().left() - legend->margins().right();
    const int spacing = legend->columnSpacing();
    return std::clamp((room + spacing) / std::max(1, item + spacing), 1, 4);
  };
  const int count = static_cast<int>(shown.size());
  const auto rows = [count](int columns) { return (count + columns - 1) / columns; };
  bool full = true;
  int wrap = columns_for(true);
  if (rows(wrap) > 4) {
    full = false;
    wrap = columns_for(false);
  }
  for (const auto& [graph, id] : shown) {
    const QString name = name_of(id, full);
    if (graph->name() != name) graph->setName(name);
  }
  if (legend->wrap() != wrap) {
    legend->setWrap(wrap);
    legend->setFillOrder(legend->fillOrder(), true);  // the items laid out again by the new wrap
  }
}

int Chart_view::text_width(const QFont& font, const QString& text) {
  // Bounded: the time labels change with the range.
  if (font != measured_font_ || measured_.size() > 4096) {
    measured_.clear();
    measured_font_ = font;
    average_char_width_ = -1;
  }
  const auto known = measured_.constFind(text);
  if (known != measured_.constEnd()) return *known;
  const int width = QFontMetrics(font).horizontalAdvance(text);
  measured_.insert(text, width);
  return width;
}

int Chart_view::average_char_width(const QFont& font) {
  // Asked on every replot; the font engine's answer costs more than the rest of the layout.
  if (font != measured_font_) {
    measured_.clear();
    measured_font_ = font;
    average_char_width_ = -1;
  }
  if (average_char_width_ < 0) average_char_width_ = QFontMetrics(font).averageCharWidth();
  return average_char_width_;
}

void Chart_view::show_left_axis(bool on) {
  QCPAxis* axis = plot_->yAxis;
  axis->setTicks(on);
  axis->setTickLabels(on);
  // With T on the left, the right axis is R's: both are titled with their units.
  plot_->yAxis2->setLabel(on ? Rs::R_axis_label : QString());
  axis->setLabel(on ? Rs::T_axis_label : QString());
}

void Chart_view::update_value_axes() {
  for (const Data_ptr& g : store_) {
    Qcp_line* line = qcp_line(*g);
    if (line == nullptr) continue;
    const bool left = t_axis_ && is_t_graph(*g);
    line->set_value_axis(left ? plot_->yAxis : plot_->yAxis2);
    // On their own axis T lines lie on their R lines: drawn thinner, so both are seen.
    QCPGraph* graph = line->graph();
    const int width = left ? 1 : 2;
    if (graph->pen().width() != width) {
      QPen pen = graph->pen();
      pen.setWidth(width);
      graph->setPen(pen);
    }
  }
}

bool Chart_view::capture_on_left() const {
  if (!t_axis_ || capture_ <= 0) return false;
  const Data_ptr g = store_.at(static_cast<unsigned>(capture_ - 1));
  return g && is_t_graph(*g);
}

double Chart_view::t_min() const { return plot_->yAxis->range().lower; }
double Chart_view::t_max() const { return plot_->yAxis->range().upper; }

double Chart_view::time_min() const { return plot_->xAxis->range().lower; }
double Chart_view::time_max() const { return plot_->xAxis->range().upper; }
double Chart_view::value_min() const { return plot_->yAxis2->range().lower; }
double Chart_view::value_max() const { return plot_->yAxis2->range().upper; }

void Chart_view::set_value_range(double lower, double upper) {
  plot_->yAxis2->setRange(lower, upper);
  chart_.request_replot();
}

void Chart_view::set_time_range(double lower, double upper) {
  plot_->xAxis->setRange(lower, upper);
  chart_.request_replot();
}

void Chart_view::scroll_time(double amount) {
  set_time_range(time_min() + amount, time_max() + amount);
}

void Chart_view::TrackBarChange() {
  const int pos = scale_slider_->value();
  scale_caption_->setText(scale_label(pos));
  value_auto_ = false;
  set_value_range(min_y_ / scale_divisor(pos), max_y_ / scale_divisor(pos));
  follow_latest();
}

void Chart_view::cbYAutoClick() {
  if (!value_auto_box_->isChecked()) {
    scale_slider_->setEnabled(true);
    value_auto_ = false;
    TrackBarChange();
    return;
  }
  scale_slider_->setEnabled(false);
  if (capture_ == 0 || capture_on_left()) {
    value_auto_ = true;
    value_fitted_ = false;  // switched on: fitted to the values at once
    t_fitted_ = false;
    update_auto_ranges();
    chart_.request_replot();
    return;
  }
  value_auto_ = false;
  const Data_ptr g = store_.at(static_cast<unsigned>(capture_ - 1));
  if (!g || g->count() <= 2) return;
  const Qcp_line* line = qcp_line(*g);
  if (line && line->min_y() < line->max_y()) set_value_range(line->min_y(), line->max_y());
}

void Chart_view::FrameBtnClick() { frame_menu_->popup(QCursor::pos()); }

void Chart_view::FramePopupItemClick(int index) {
  if (index < 0 || index >= frame_count) return;
  frame_group_->actions().at(index)->setChecked(true);
  frame_index_ = index;
  frame_length_ = frame_days(index);
  if (time_auto_) return;
  const double newest = newest_time();
  if (window_right_ <= newest) window_right_ = newest + margin();
  set_time_range(window_right_ - frame_length_, window_right_);
}

void Chart_view::cbXAutoClick() {
  if (time_auto_box_->isChecked()) {
    scroll_bar_->setValue(scroll_bar_->maximum());
    scroll_bar_->setEnabled(false);
    window_left_ = time_min();
    window_right_ = time_max();
    time_auto_ = true;
    update_auto_ranges();
    chart_.request_replot();
    return;
  }
  scroll_bar_->setEnabled(true);
  time_auto_ = false;
  const double newest = newest_time();
  if (window_right_ <= newest) window_right_ = newest + margin();
  set_time_range(window_right_ - frame_length_, window_right_);
}

void Chart_view::ScrollBarChange(int position) {
  const int span = scroll_bar_->maximum() - scroll_bar_->minimum();
  if (span > 0) scroll_time((position - last_scroll_pos_) * newest_time() / span);
  last_scroll_pos_ = position;
}

void Chart_view::CatchBtnClick() {
  fill_capture_menu();
  capture_menu_->popup(QCursor::pos());
}

void Chart_view::build_capture_menu() {
  capture_menu_stale_ = true;
  // The panel names the captured graph at once, as the menu would.
  if (capture_ > 0 && static_cast<unsigned>(capture_) <= store_.size()) {
    QString caption = caption_of_(store_.at(static_cast<unsigned>(capture_ - 1))->id()).trimmed();
    if (caption.isEmpty()) caption = Rs::Catch_empty_link;
    capture_panel_->setText(caption);
  }
}

void Chart_view::fill_capture_menu() {
  if (!capture_menu_stale_) return;
  capture_menu_stale_ = false;
  capture_menu_->clear();
  delete capture_group_;
  capture_group_ = new QActionGroup(this);
  auto add_item = [this](const QString& caption, int tag) {
    QAction* a = capture_menu_->addAction(caption);
    a->setCheckable(true);
    a->setData(tag);
    capture_group_->addAction(a);
    connect(a, &QAction::triggered, this, [this, tag] { capture_item_click(tag); });
    return a;
  };
  add_item(Rs::Catch_none, 0)->setChecked(capture_ == 0);
  int n = 0;
  for (const Data_ptr& g : store_) {
    ++n;
    QString caption = caption_of_(g->id()).trimmed();
    if (caption.isEmpty()) caption = Rs::Catch_empty_link;
    QAction* a = add_item(caption, n);
    if (n == capture_) a->setChecked(true);
  }
}

void Chart_view::capture_item_click(int tag) {
  fill_capture_menu();
  const QList<QAction*> items = capture_group_->actions();
  if (tag < 0 || tag >= items.size()) return;
  items.at(tag)->setChecked(true);
  capture_ = tag;
  if (tag > 0) {
    capture_panel_->setText(items.at(tag)->text());
    follow_latest();
  } else {
    capture_panel_->setText(Rs::Catch_none);
  }
}

QString Chart_view::capture_caption() const { return capture_panel_->text(); }

void Chart_view::reset_capture() {
  capture_ = 0;
  capture_panel_->setText(Rs::Catch_none);
}

void Chart_view::adjust_capture_for_delete(int selected_row) {
  if (selected_row == capture_)
    reset_capture();
  else if (capture_ > 0 && selected_row < capture_)
    --capture_;
}

void Chart_view::follow_latest() {
  // A captured T graph on the left axis is followed there by its automatic range.
  if (capture_ > 0 && !capture_on_left()) {
    const Data_ptr g = store_.at(static_cast<unsigned>(capture_ - 1));
    if (g && g->count() > 0) {
      const double y = g->y(g->count() - 1);
      const double lo = value_min(), hi = value_max();
      // A NaN would make the range invalid; the axis keeps its place instead.
      if (!std::isnan(y) && (y > hi || y < lo)) {
        const double s = hi - lo;
        value_auto_ = false;
        set_value_range(y - s / 2, y + s / 2);
      }
    }
  }
  // One tenth of a frame per call, and only when the newest point has left the window.
  if (!time_auto_ && newest_time() > time_max()) scroll_time(frame_length_ * 0.1);
  chart_.request_update();
}

void Chart_view::ChartClick() {
  if (scale_slider_->hasFocus()) frame_button_->setFocus();
}

void Chart_view::reset_after_clear() {
  window_right_ = margin();
  window_left_ = window_right_ - frame_length_;
  if (!time_auto_box_->isChecked()) set_time_range(window_left_, window_right_);
  last_scroll_pos_ = 100;
  scroll_bar_->setValue(100);
  cbYAutoClick();
}

void Chart_view::reset_after_open() {
  const double newest = newest_time();
  set_time_range(newest - frame_length_, newest);
  reset_capture();
  build_capture_menu();
  follow_latest();
}

void Chart_view::update_auto_ranges() {
  if (!time_auto_ && !value_auto_ && !t_axis_) return;
  double x_lo = 0, x_hi = 0, y_lo = 0, y_hi = 0, t_lo = 0, t_hi = 0;
  bool any_x = false, any_y = false, any_t = false;
  const Data_series* captured_t =
      capture_on_left() ? store_.at(static_cast<unsigned>(capture_ - 1)).get() : nullptr;
  for (const Data_ptr& g : store_) {
    const Qcp_line* line = qcp_line(*g);
    if (!line || !g->visible() || g->count() == 0) continue;
    x_lo = any_x ? std::min(x_lo, line->min_x()) : line->min_x();
    x_hi = any_x ? std::max(x_hi, line->max_x()) : line->max_x();
    any_x = true;
    if (t_axis_ && is_t_graph(*g)) {
      if (line->min_y() <= line->max_y() && (captured_t == nullptr || captured_t == g.get())) {
        t_lo = any_t ? std::min(t_lo, line->min_y()) : line->min_y();
        t_hi = any_t ? std::max(t_hi, line->max_y()) : line->max_y();
        any_t = true;
      }
      continue;
    }
    if (line->min_y() <= line->max_y()) {
      y_lo = any_y ? std::min(y_lo, line->min_y()) : line->min_y();
      y_hi = any_y ? std::max(y_hi, line->max_y()) : line->max_y();
      any_y = true;
    }
  }
  // A single point spans nothing; give it room so the axis stays valid.
  if (time_auto_ && any_x) {
    if (x_hi - x_lo < 1e-9) {
      x_lo -= margin();
      x_hi += margin();
    } else {
      x_hi = x_lo + whole_record_span(x_hi - x_lo);
    }
    plot_->xAxis->setRange(x_lo, x_hi);
  }
  // A little room above and below, so that the extreme values do not lie on the frame; the
  // range moves in steps, not with every new extreme.
  if (value_auto_ && any_y) {
    plot_->yAxis2->setRange(
        stepped_value_range(plot_->yAxis2->range(), y_lo, y_hi, value_auto_margin, !value_fitted_));
    value_fitted_ = true;
  }
  if (t_axis_ && any_t) {
    plot_->yAxis->setRange(
        stepped_value_range(plot_->yAxis->range(), t_lo, t_hi, value_auto_margin, !t_fitted_));
    t_fitted_ = true;
  }
}
