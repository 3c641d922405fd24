/*
 * Lays out the page of the session's graphs (list, chart with alarm banner and range panel, column
 * of buttons) and carries out the commands given there: record, clear, open, save, export, print
 * and copy. The graphs stay in the session's store, which the page and its child widgets use by
 * reference. New values come in through show_measurement, alarms and stability through the
 * observer Session_view. The chart's points-added flag is the unsaved state that confirm_discard
 * asks about. start_up has to follow the constructor, as it fills the list and applies the stored
 * settings.
 */
#include "gui/graphs/graphs_page.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "core/adapter/timer.h"
#include "core/data/graph_file.h"
#include "core/fileio/atomic_file.h"
#include "core/journal/journal_source.h"
#include "core/journal/recording_file.h"
#include "core/log/log.h"
#include "core/netconfig/net_config.h"
#include "core/text/text.h"
#include "export/export_formats.h"
#include "gui/chart/qcp_chart.h"
#include "gui/common/file_path.h"
#include "gui/common/prompt_service.h"
#include "gui/common/texts.h"
#include "gui/graphs/chart_view.h"
#include "gui/graphs/graph_icons.h"
#include "gui/graphs/graph_list.h"
#include "gui/graphs/print_report.h"
#include "gui/graphs/range_panel.h"
#include "gui/graphs/readout.h"

namespace {

// A font in points is resolved at the resolution of the device painted on, and the painter's
// scale would then enlarge it once more: while the chart is printed its fonts are given in the
// pixels they have on the screen, which the painter scales with everything else.
class Screen_pixel_fonts {
 public:
  // Each axis's four fonts are saved before the first of them is changed. The destructor uses the
  // stored axis pointers again, so the plot must outlive this object and its axes must not be
  // removed in the meantime.
  explicit Screen_pixel_fonts(QCustomPlot& plot) {
    for (QCPAxisRect* rect : plot.axisRects())
      for (QCPAxis* axis : rect->axes()) {
        saved_.push_back({axis, axis->tickLabelFont(), axis->labelFont(),
                          axis->selectedTickLabelFont(), axis->selectedLabelFont()});
        axis->setTickLabelFont(in_pixels(axis->tickLabelFont(), plot));
        axis->setLabelFont(in_pixels(axis->labelFont(), plot));
        axis->setSelectedTickLabelFont(in_pixels(axis->selectedTickLabelFont(), plot));
        axis->setSelectedLabelFont(in_pixels(axis->selectedLabelFont(), plot));
      }
  }
  ~Screen_pixel_fonts() {
    for (const Saved& s : saved_) {
      s.axis->setTickLabelFont(s.tick);
      s.axis->setLabelFont(s.label);
      s.axis->setSelectedTickLabelFont(s.selected_tick);
      s.axis->setSelectedLabelFont(s.selected_label);
    }
  }
  // A copy would put the fonts back twice, the second time over whatever was set in between.
  Screen_pixel_fonts(const Screen_pixel_fonts&) = delete;
  Screen_pixel_fonts& operator=(const Screen_pixel_fonts&) = delete;

 private:
  struct Saved {
    QCPAxis* axis;
    QFont tick, label, selected_tick, selected_label;
  };
  // A font already given in pixels is left as it is; Qt answers -1 for pixelSize() of a font given
  // in points. At 96 dots per inch a 9 point font becomes 9 * 96 / 72 = 12 pixels. The lower bound
  // of 1 keeps a tiny font valid, since Qt refuses a pixel size of 0.
  static QFont in_pixels(QFont font, const QWidget& screen) {
    if (font.pixelSize() <= 0)
      font.setPixelSize(std::max(1, qRound(font.pointSizeF() * screen.logicalDpiY() / 72.0)));
    return font;
  }
  std::vector<Saved> saved_;
};

}  // namespace

// Session and chart are kept by reference and used again in the destructor, so both must outlive
// the page.
Graphs_page::Graphs_page(QWidget* parent, Prompt_service& prompts, Session& session,
                         Qcp_chart& chart)
    : QWidget(parent),
      prompts_(prompts),
      session_(session),
      chart_(chart),
      store_(session.store()),
      own_limits_prompt_(prompts) {
  Chart_plot* plot = &chart_.plot();
  plot->setParent(this);
  // The handler holds this page's address in a store that outlives the page; the destructor
  // replaces it with an empty one.
  store_.set_click_handler([this](Chart_line& line, int index) { point_click(line, index); });
  list_ = new Graph_list(this, store_, session_.net_config(), prompts_);
  view_ = new Chart_view(this, plot, chart_, store_, &Graph_list::link_caption);
  view_->set_legend_text([this](Series_id id) { return legend_text(id); });

  // The order of these three calls matters: the buttons column takes the slider, boxes and buttons
  // out of view_, so view_ exists first, and build_chart_box puts banner_box_ into its layout, so
  // build_banner runs before it.
  QVBoxLayout* right = build_buttons_column();
  build_banner();
  QWidget* chart_box = build_chart_box();
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName(QStringLiteral("GraphSplitter"));
  splitter_->setChildrenCollapsible(false);
  splitter_->addWidget(list_);
  splitter_->addWidget(chart_box);
  // When the window grows or shrinks, the chart takes the difference and the list keeps its width.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(splitter_, 1);
  layout->addLayout(right);
  // Dragging the border is the only thing here that replaces the loaded width; setSizes in
  // showEvent does not emit splitterMoved, so a width clamped there is not stored as the user's
  // wish.
  connect(splitter_, &QSplitter::splitterMoved, this, [this] {
    list_width_ = list_->width();
    emit settings_changed();
  });

  connect(record_btn_, &QPushButton::clicked, this, &Graphs_page::RecordBtnClick);
  connect(clear_btn_, &QPushButton::clicked, this, &Graphs_page::ClearBtnClick);
  connect(ack_btn_, &QPushButton::clicked, this, &Graphs_page::AckBtnClick);
  connect_list();
  // After the chart view has put every line on its value axis for this replot.
  connect(plot, &QCustomPlot::beforeReplot, this, &Graphs_page::follow_value_axes);
  // Only the starting value: Session_view::poll_cycle_changed reads it from the session again
  // whenever the polling cycle changes.
  chart_.set_break_gap(session_.line_break_days());
  // Comes last, because the observer's calls reach into the list, the banner and the chart, which
  // all have to exist by then.
  session_.add_observer(observer_);
}

// Returns a layout that has no parent yet; the constructor hands it to the page's own layout,
// which takes ownership. update_record_button is called in here for the first text and icon, so
// record_btn_ must be created before it.
QVBoxLayout* Graphs_page::build_buttons_column() {
  record_btn_ = new QPushButton(this);
  record_btn_->setObjectName(QStringLiteral("RecordBtn"));
  record_btn_->setIconSize(QSize(24, 24));
  record_btn_->setEnabled(false);  // until an adapter is connected
  clear_btn_ =
      new QPushButton(QIcon(Graph_icons::record_image(Graph_icons::clear)), Rs::Clear_values, this);
  clear_btn_->setObjectName(QStringLiteral("ClearBtn"));
  clear_btn_->setIconSize(QSize(24, 24));
  clear_btn_->setToolTip(Rs::Clear_values_hint);
  update_record_button();

  auto* right = new QVBoxLayout;
  right->setContentsMargins(0, 0, 0, 0);
  right->addWidget(&view_->scale_caption());
  right->addWidget(&view_->value_auto_box());
  right->addWidget(&view_->scale_slider(), 1, Qt::AlignHCenter);
  for (QWidget* w : std::initializer_list<QWidget*>{record_btn_, clear_btn_, &view_->frame_button(),
                                                    &view_->capture_button()}) {
    w->setMinimumWidth(96);
    right->addWidget(w);
  }
  right->addWidget(&view_->capture_panel());
  return right;
}

void Graphs_page::build_banner() {
  // The banner above the chart: the shown alarms until they clear or are acknowledged.
  banner_box_ = new QWidget(this);
  banner_box_->setObjectName(QStringLiteral("AlarmBannerBox"));
  // The style names the box by its object name, so the red stays on the box and does not spread to
  // the label and the button inside it.
  banner_box_->setStyleSheet(QStringLiteral("#AlarmBannerBox { background: #b00000; }"));
  banner_ = new QLabel(banner_box_);
  banner_->setObjectName(QStringLiteral("AlarmBanner"));
  banner_->setStyleSheet(QStringLiteral("QLabel { color: white; font-weight: bold; }"));
  banner_->setWordWrap(true);
  ack_btn_ = new QPushButton(Rs::Acknowledge, banner_box_);
  ack_btn_->setObjectName(QStringLiteral("AckBtn"));
  ack_btn_->setToolTip(Rs::Acknowledge_hint);
  auto* banner_layout = new QHBoxLayout(banner_box_);
  banner_layout->setContentsMargins(6, 3, 6, 3);
  banner_layout->addWidget(banner_, 1);
  banner_layout->addWidget(ack_btn_);
  // Stays hidden until update_banner finds an entry in shown_.
  banner_box_->hide();
}

QWidget* Graphs_page::build_chart_box() {
  // The chart with its banner and range panel, beside the list: the user gives either more room
  // by dragging the border between them.
  auto* chart_box = new QWidget(this);
  auto* centre = new QVBoxLayout(chart_box);
  centre->setContentsMargins(0, 0, 0, 0);
  centre->addWidget(banner_box_);
  centre->addWidget(view_, 1);
  range_panel_ = new Range_panel(chart_box, store_);
  centre->addWidget(range_panel_);
  view_->chart_menu().addSeparator();
  QAction* range_action = view_->chart_menu().addAction(Rs::Range_action);
  range_action->setObjectName(QStringLiteral("RangeAction"));
  // The lambda drops the bool that triggered carries, so that RangeActionExecute runs without a
  // range and takes the visible time span.
  connect(range_action, &QAction::triggered, this, [this] { RangeActionExecute(); });
  connect(range_panel_, &Range_panel::range_changed, this, &Graphs_page::update_range_band);
  select_ranges_by_shift_drag();
  connect(range_panel_, &Range_panel::export_requested, this, &Graphs_page::export_range);
  return chart_box;
}

// Qt calls the slots of one signal in the order they were connected. On graphs_changed the capture
// menu and the limit lines are therefore renewed before the session is told of the edit.
void Graphs_page::connect_list() {
  connect(list_, &Graph_list::columns_resized, this, &Graphs_page::settings_changed);
  list_->set_stability_tip([this](Series_id id) { return stability_tip(id); });
  connect(list_, &Graph_list::graphs_changed, view_, &Chart_view::build_capture_menu);
  connect(list_, &Graph_list::deleting, view_, &Chart_view::adjust_capture_for_delete);
  list_->set_limits(&session_.limits());
  connect(list_, &Graph_list::limits_requested, this, &Graphs_page::LimitsActionExecute);
  connect(list_, &Graph_list::graphs_changed, this, &Graphs_page::update_limit_lines);
  // The signal comes before the graph is removed, so the row still leads to it and its id can be
  // read. An unlinked graph has no limits to erase.
  connect(list_, &Graph_list::deleting, this, [this](int row) {
    // Limits belong to the graph: they go with it.
    const Data_ptr g = list_->graph_of_row(row);
    if (!g || g->id().empty()) return;
    session_.erase_limits(g->id());
  });
  // Limit lines are drawn in the graph's colour and only for visible graphs, so a recoloured or
  // hidden graph needs them rebuilt. The automatic ranges are renewed because the set of visible
  // graphs may have changed.
  connect(list_, &Graph_list::appearance_changed, this, [this] {
    update_limit_lines();
    view_->update_auto_ranges();
    chart_.request_replot();
  });
  connect(list_, &Graph_list::graphs_changed, this, [this] { session_.graphs_edited(); });
  connect(list_, &Graph_list::appearance_changed, this, [this] { session_.graphs_edited(); });
}

// The observer and the click handler go first, so that neither the session nor the store can call
// into a page that is being taken down.
Graphs_page::~Graphs_page() {
  session_.remove_observer(observer_);
  store_.set_click_handler({});
  // The chart's widget belongs to the session's host: its lines outlive the page.
  chart_.plot().hide();
  // A QWidget deletes its children when it is destroyed; without this the plot would go with the
  // page.
  chart_.plot().setParent(nullptr);
}

Data_store& Graphs_page::store() { return store_; }

QCustomPlot& Graphs_page::plot() { return chart_.plot(); }

// The list is filled before its column widths are set. The list's own width is only noted here,
// because the splitter has no real size until the page is shown; a width of 0 means none was
// stored, and the splitter then divides the space itself.
void Graphs_page::start_up(const Chart_settings& chart) {
  list_->init_graph_list();
  list_->set_column_widths(chart.list_columns);
  list_width_ = chart.list_width;
  list_width_pending_ = list_width_ > 0;
  view_->start_up(chart);
  update_limit_lines();
  // What the list and the view set up at the start is not a change the user would want to save.
  chart_.set_points_added(false);
  chart_.request_replot();
}

// The counterpart of start_up. It gives the width last dragged or loaded, not the list's present
// width, which a narrow window may have clamped.
Chart_settings Graphs_page::chart_settings() const {
  Chart_settings c = view_->chart_settings();
  c.list_columns = list_->column_widths();
  c.list_width = list_width_;
  return c;
}

void Graphs_page::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The stored width is applied on the first show only; later shows leave the border where the
  // user has put it.
  if (!list_width_pending_) return;
  list_width_pending_ = false;
  // In pixels once the window's layout has given the splitter its size: before, sizes are only
  // proportions.
  QTimer::singleShot(0, this, [this] {
    const int total = splitter_->width() - splitter_->handleWidth();
    const int least = list_->minimumSizeHint().width();
    // With 1000 pixels to divide, a list minimum of 200 and a chart minimum of 300, a stored width
    // of 900 becomes 700 and one of 100 becomes 200. In a window too narrow for both minimums the
    // inner max raises the upper bound to the list's minimum, because std::clamp is undefined when
    // its upper bound lies below the lower one.
    const int width =
        std::clamp(list_width_, least,
                   std::max(total - splitter_->widget(1)->minimumSizeHint().width(), least));
    splitter_->setSizes({width, std::max(total - width, 1)});
  });
}
void Graphs_page::set_record_enabled(bool on) { record_btn_->setEnabled(on); }

// The rows are filled first and the view reset after that, as in open_graph_file. The flag ends up
// set, not cleared as after opening a file, so that confirm_discard asks before the restored
// values are replaced.
void Graphs_page::show_restored() {
  list_->fill_graph_rows();
  view_->build_capture_menu();
  view_->reset_after_open();
  chart_.set_points_added(true);
  chart_.request_replot();
}

// Marks the shown values as unsaved, then moves the view to the newest ones.
void Graphs_page::show_followed() {
  chart_.set_points_added(true);
  follow_latest();
  chart_.request_replot();
}

// Reads the state from the session instead of taking it as an argument, so it can be called at any
// time once record_btn_ exists.
void Graphs_page::update_record_button() {
  const bool on = session_.recording();
  record_btn_->setText(on ? Rs::Stop : Rs::Record);
  record_btn_->setIcon(
      QIcon(Graph_icons::record_image(on ? Graph_icons::stop : Graph_icons::record)));
  record_btn_->setToolTip(on ? Rs::Stop_hint : Rs::Record_hint);
}

// The button's text and icon are not changed here; that happens in show_recording, from the state
// the session reports. A refused start is told to the user as a missing network configuration.
void Graphs_page::RecordBtnClick() {
  if (session_.recording()) {
    session_.stop_recording();
    return;
  }
  if (!session_.start_recording()) prompts_.error(this, Rs::No_net_config);
}

// May be called repeatedly with the same state: locking the list and renewing the button then
// change nothing, and shown_on_ keeps the signal from being sent again.
void Graphs_page::show_recording(const Recording_state& s) {
  list_->set_editing_enabled(!s.on);
  update_record_button();
  // Told once per change of the flag: a pause that ends in a stop says nothing more.
  if (s.on != shown_on_) {
    shown_on_ = s.on;
    emit recording_changed(s.on);
  }
}

// Any answer but yes, a cancel included, leaves the values alone. Afterwards the flag is cleared,
// since nothing is left that could be saved.
void Graphs_page::ClearBtnClick() {
  if (prompts_.question(this, Rs::Clear_values_query) != Prompt_service::Answer::yes) return;
  session_.clear_values();
  view_->reset_after_clear();
  chart_.set_points_added(false);
  chart_.request_replot();
}

void Graphs_page::show_measurement(const Measurement& m) {
  show_values(m);
  view_->follow_latest();
}

// Gives two decimals, padded on the left to eight characters: 21.456 becomes "21.46" with three
// spaces before it. A longer number is not cut. Infinities and NaN take the printf path.
QString Graphs_page::value_cell_text(float value) {
  // "%8.2f", without the printf machinery on every reply: both round the exact binary value.
  const double v = value == 0 ? 0.0 : value;  // Qt's printf shows no sign on a zero
  if (!std::isfinite(v)) return QString::asprintf("%8.2f", v);
  // Large enough for any finite float: the largest has 39 digits before the point, which with
  // sign, point and two decimals makes 43 characters.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  if (r.ec != std::errc()) return QString::asprintf("%8.2f", v);
  const auto n = static_cast<int>(r.ptr - buf);
  return QString::fromLatin1(buf, n).rightJustified(8);
}

// index_of counts from 0 and the list's rows from 1, so graph 0 goes to row 1. A value no graph is
// linked to gives a negative index and is passed over. An empty stability text removes an earlier
// mark.
void Graphs_page::show_values(const Measurement& m) {
  for (const Measurement::Value& v : m.values()) {
    const int index = store_.index_of(v.id);
    if (index < 0) continue;
    list_->set_value_text(index + 1, value_cell_text(v.value));
    list_->set_stability_text(index + 1,
                              session_.stability().stable(v.id) ? Rs::Stable_mark : QString());
  }
}

// Called by the list when a tooltip is about to be shown. Without figures for the series the text
// is empty.
QString Graphs_page::stability_tip(Series_id id) const {
  const std::optional<Stability_figures> f = session_.stability().figures(id);
  if (!f) return {};
  const auto num = [](double v) { return QString::fromStdString(Ksv::format_figure(v)); };
  // Whether the series is judged at all is asked first, so one that is not judged is never called
  // stable or unstable.
  const QString verdict = !session_.stability().config(id).judged() ? Rs::Not_judged_hint
                          : session_.stability().stable(id)         ? Rs::Stable_text
                                                                    : Rs::Unstable_text;
  // arg() fills the lowest-numbered place still open: the verdict goes into the first, the count
  // into the second, and the mean, deviation, peak-to-peak and slope into the next four. A changed
  // tooltip text has to keep its numbers in this order.
  return Rs::Stability_tip.arg(verdict).arg(f->n).arg(num(f->mean), num(f->sd),
                                                      num(f->peak_to_peak), num(f->slope_per_h));
}

// Fills the cells only and, unlike show_measurement, does not move the chart. Values that make no
// measurement for this address are dropped.
void Graphs_page::show_values(std::uint32_t address, const std::vector<float>& values) {
  if (const std::optional<Measurement> m = measurement_of(address, values)) show_values(*m);
}

void Graphs_page::Session_view::limit_changed(Series_id id, const Graph_limits::Change& c,
                                              double value) {
  page_.show_alarm(id, c, value);
}

void Graphs_page::Session_view::alarm_acknowledged(Series_id id) {
  // Must be the same pair of address and value number that show_alarm uses as its key, or the line
  // would stay in the banner.
  page_.shown_.erase({id.address, id.value_number});
  page_.update_banner();
}

void Graphs_page::Session_view::stability_changed(Series_id, bool) {
  // Asks only for a repaint; the mark itself is written by show_values when a value comes in.
  page_.list_->grid().viewport()->update();
}

void Graphs_page::Session_view::poll_cycle_changed(std::uint64_t) {
  page_.chart_.set_break_gap(page_.session_.line_break_days());
}

// Keeps one banner entry per series in shown_. When the session has no level left to show for it,
// the entry goes; otherwise its text is made anew with the level's prefix and the given value.
void Graphs_page::show_alarm(Series_id id, const Graph_limits::Change& c, double value) {
  // What is shown follows the highest level raised and not acknowledged.
  const auto key = std::make_pair(id.address, id.value_number);
  const std::optional<Graph_limits::Level> shown = session_.limits().shown(id);
  if (!shown) {
    shown_.erase(key);
  } else {
    const QString text =
        (*shown == Graph_limits::Level::alarm ? Rs::Alarm_prefix : Rs::Warning_prefix) +
        Graph_list::link_caption(id).trimmed() + QLatin1Char(' ') +
        QString::fromStdString(Ksv::format_number(static_cast<float>(value)));
    const auto it = shown_.find(key);
    const bool raised = c.kind == Graph_limits::Change::raised;
    // The time tells when a level was last raised. A warning raised at 10:00 and an alarm raised
    // at 10:05 show 10:05; if the value then falls back to the warning level at 10:07, the text
    // changes but 10:05 stays. A series without an entry takes the present time whatever the
    // change was.
    const std::int64_t since =
        raised || it == shown_.end() ? session_.wall_time().utc_ms : it->second.since_utc_ms;
    shown_[key] = {text, since};
  }
  update_banner();
  list_->grid().viewport()->update();
}

// Builds the whole text from shown_ each time, one line per entry with its time in the computer's
// local zone, and hides the box once shown_ is empty. Each change of shown_ has to be followed by
// this call.
void Graphs_page::update_banner() {
  QStringList lines;
  for (const auto& [key, s] : shown_)
    lines
        << s.text + QStringLiteral(" (") +
               QDateTime::fromMSecsSinceEpoch(s.since_utc_ms).toString(QStringLiteral("HH:mm:ss")) +
               QLatin1Char(')');
  banner_->setText(lines.join(QLatin1Char('\n')));
  banner_box_->setVisible(!shown_.empty());
}

// The entries of shown_ are not removed here but in Session_view::alarm_acknowledged; the repaint
// is for the list's cells.
void Graphs_page::AckBtnClick() {
  session_.acknowledge_alarms();
  list_->grid().viewport()->update();
}

// Without a range the panel gets the time span now visible in the chart.
void Graphs_page::RangeActionExecute(std::optional<std::pair<double, double>> range) {
  range_panel_->set_range(range ? *range : std::pair{view_->time_min(), view_->time_max()});
}

void Graphs_page::select_ranges_by_shift_drag() {
  // Shift with the left button selects a time range instead of moving the chart: the drag
  // of the time axis is off from the press to the release.
  QCustomPlot& p = plot();
  connect(&p, &QCustomPlot::mousePress, this, [this, &p](QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !(e->modifiers() & Qt::ShiftModifier)) return;
    // The start is kept as a time, not a pixel. While shift_drag_from_ holds a value a selection
    // is under way, which is how the release handler tells it from an ordinary drag.
    shift_drag_from_ = p.xAxis->pixelToCoord(e->position().x());
    // Takes effect for this same press, since QCustomPlot emits mousePress before it starts its
    // own dragging.
    p.setInteraction(QCP::iRangeDrag, false);
  });
  connect(&p, &QCustomPlot::mouseRelease, this, [this, &p](QMouseEvent* e) {
    if (!shift_drag_from_) return;
    const double from = *shift_drag_from_;
    const double to = p.xAxis->pixelToCoord(e->position().x());
    shift_drag_from_.reset();
    // Comes before the width test, so that a mere click with Shift also gives the chart its
    // dragging back.
    p.setInteraction(QCP::iRangeDrag, true);
    // A click is no range: at least a few pixels wide.
    if (std::abs(p.xAxis->coordToPixel(to) - p.xAxis->coordToPixel(from)) < 3) return;
    // Puts the earlier time first, so a drag from right to left selects the same range as one from
    // left to right.
    RangeActionExecute(std::pair{std::min(from, to), std::max(from, to)});
  });
}

void Graphs_page::update_range_band() {
  if (range_band_ != nullptr) {
    // removeItem also deletes the item, so the pointer must be cleared even if no new band
    // follows.
    plot().removeItem(range_band_);
    range_band_ = nullptr;
  }
  if (const auto r = range_panel_->range()) {
    range_band_ = new QCPItemRect(&plot());
    range_band_->setLayer(chart_.plot().limits_layer());
    range_band_->setSelectable(false);
    range_band_->setPen(Qt::NoPen);
    range_band_->setBrush(QColor(60, 120, 220, 40));
    // From the bottom to the top of the plotting area, whatever the value axis.
    range_band_->topLeft->setTypeY(QCPItemPosition::ptAxisRectRatio);
    range_band_->bottomRight->setTypeY(QCPItemPosition::ptAxisRectRatio);
    // As a ratio of the axis rect, 0 is the upper edge and 1 the lower one. The horizontal
    // positions remain times, so the band moves and scales with the time axis.
    range_band_->topLeft->setCoords(r->first, 0);
    range_band_->bottomRight->setCoords(r->second, 1);
  }
  chart_.request_replot();
}

// Null brings back the page's own prompt, so limits_prompt_ can be used without a check. A prompt
// passed in is not owned and must live as long as it is set here.
void Graphs_page::set_limits_prompt(Limits_prompt* prompt) {
  limits_prompt_ = prompt != nullptr ? prompt : &own_limits_prompt_;
}

// Changes the alarm pair alone: the warning levels and the stability settings are read first and
// written back as they were.
void Graphs_page::set_limits(Series_id id, const Limit_pair& limits) {
  Graph_watch w = watch(id);
  w.limits.alarm = limits;
  set_watch(id, w);
}

Graph_watch Graphs_page::watch(Series_id id) const {
  return Graph_watch{session_.limits().config(id), session_.stability().config(id)};
}

// The session gets the new limits before the lines are redrawn, because update_limit_lines reads
// them back from there.
void Graphs_page::set_watch(Series_id id, const Graph_watch& w) {
  session_.set_stability(id, w.stability);
  session_.set_limit_config(id, w.limits);
  // Kept in ksvmon.ini at once, with the other settings.
  emit settings_changed();
  update_limit_lines();
}

// A row without a graph, or with an unlinked one, has nothing to attach limits to. An empty answer
// from the prompt leaves the settings as they are.
void Graphs_page::LimitsActionExecute(int row) {
  const Data_ptr g = list_->graph_of_row(row);
  if (!g || g->id().empty()) return;
  const Series_id id = g->id();
  const auto answer =
      limits_prompt_->limits(this, Graph_list::link_caption(id).trimmed(), watch(id));
  if (answer) set_watch(id, *answer);
}

// Removes every limit line and builds them anew from the session's limits. limit_lines_ and
// limit_graphs_ run in parallel: entry i of one belongs to entry i of the other, so both are
// cleared and extended together. A graph with an alarm pair of 10 and 30 and no warning levels
// gives two dashed lines and stands twice in limit_graphs_.
void Graphs_page::update_limit_lines() {
  chart_.plot().remove_items(limit_lines_);
  limit_lines_.clear();
  limit_graphs_.clear();
  for (const Data_ptr& g : store_) {
    if (g->id().empty() || !g->visible()) continue;
    const Limit_config c = session_.limits().config(g->id());
    if (c.none()) continue;
    // The alarm level dashed, the warning level dotted, in the graph's colour.
    const QPen pen(Qcp_chart::to_qcolor(g->color()), 1, Qt::DashLine);
    const QPen warn_pen(pen.color(), 1, Qt::DotLine);
    for (const auto& [y, line_pen] :
         {std::pair{c.alarm.low, pen}, std::pair{c.alarm.high, pen},
          std::pair{c.warning.low, warn_pen}, std::pair{c.warning.high, warn_pen}}) {
      if (!y) continue;
      QCPItemStraightLine* line = chart_.plot().add_limit_line();
      line->setSelectable(false);
      line->setPen(line_pen);
      // Any two different times would do: the item is an endless straight line, and equal values
      // at both points make it horizontal.
      line->point1->setCoords(0, *y);
      line->point2->setCoords(1, *y);
      limit_lines_.push_back(line);
      limit_graphs_.push_back(g);
    }
  }
  // The new lines have to be put on their graphs' value axes before the chart is drawn.
  follow_value_axes();
  chart_.request_replot();
}

// Also runs before every replot, so a graph that moves to another value axis takes its limits
// along. A line whose graph is gone falls back to the chart's main value axis; the graph is held
// weakly and may have been deleted.
void Graphs_page::follow_value_axes() {
  // A limit is drawn against the axis its graph is drawn against (T may have the left one).
  for (std::size_t i = 0; i < limit_lines_.size(); ++i) {
    QCPAxis* axis = &chart_.value_axis();
    if (const Data_ptr g = limit_graphs_[i].lock())
      if (const auto* line = dynamic_cast<const Qcp_line*>(&g->line()))
        axis = line->graph()->valueAxis();
    // Changing the axes keeps the point's coordinates, so the limit's value stays the same and
    // only its scale changes.
    for (QCPItemPosition* pos : {limit_lines_[i]->point1, limit_lines_[i]->point2})
      if (pos->valueAxis() != axis) pos->setAxes(&chart_.time_axis(), axis);
  }
}

void Graphs_page::follow_latest() { view_->follow_latest(); }

void Graphs_page::graph_config_changed() { list_->cancel_link_choice(); }

// The chart's flag is the single record of this: a save, a clear and an opened file reset it,
// while show_restored and show_followed set it.
bool Graphs_page::unsaved() const { return chart_.points_added(); }

void Graphs_page::mark_saved() { chart_.set_points_added(false); }

// True means the caller may replace the values.
bool Graphs_page::confirm_discard() {
  if (!unsaved()) return true;
  switch (prompts_.question(this, Rs::Values_not_saved, true)) {
    case Prompt_service::Answer::yes:
      // A dismissed file dialog, a cancelled save or a failed write gives false as well, so the
      // caller stops and the values are kept.
      return save_to_file();
    case Prompt_service::Answer::no:
      return true;
    default:
      return false;
  }
}

// The last folder is used only while it still exists, as it may have been on a drive since
// removed; then comes the documents folder, then the home folder.
Prompt_service::File_dialog Graphs_page::file_dialog(const QString& title) const {
  Prompt_service::File_dialog d;
  d.title = title;
  // Never the process's working folder, which an empty directory would mean to the dialog.
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!last_dir_.isEmpty() && QFileInfo(last_dir_).isDir())
    d.directory = last_dir_;
  else if (!documents.isEmpty() && QFileInfo(documents).isDir())
    d.directory = documents;
  else
    d.directory = QDir::homePath();
  return d;
}

// The folder is remembered as soon as a file is chosen, whether or not the reading or writing that
// follows succeeds. A dismissed dialog changes nothing.
std::optional<QString> Graphs_page::choose_file(const Prompt_service::File_dialog& d, bool save) {
  auto file = save ? prompts_.save_file(this, d) : prompts_.open_file(this, d);
  if (file) {
    last_dir_ = QFileInfo(*file).absolutePath();
    emit settings_changed();
  }
  return file;
}

Prompt_service::File_dialog Graphs_page::graph_file_dialog(const QString& title, bool save) const {
  Prompt_service::File_dialog d = file_dialog(title);
  if (save) {
    // filters and filter_suffixes go in step: the suffix at a position belongs to the filter at
    // the same position, and an empty one stands beside the filter for all files.
    d.filters = {Rs::Graph_file_save_filter, Rs::Recording_file_filter, Rs::All_files_filter};
    d.filter_suffixes = {QStringLiteral("ngd"), QStringLiteral("ksvrec"), QString()};
  } else {
    d.filters = {Rs::Graph_or_recording_filter, Rs::Graph_file_filter, Rs::Recording_file_filter,
                 Rs::All_files_filter};
  }
  d.filter_index = 0;
  d.default_suffix = QStringLiteral("ngd");
  return d;
}

namespace {

// Used for saving, where no content exists yet to tell the kind by. Case does not matter:
// "a.KSVREC" is a recording too.
bool is_recording_name(const QString& file) {
  return file.endsWith(QStringLiteral(".ksvrec"), Qt::CaseInsensitive);
}

// A recording file is told by its content, whatever its name (its events go to `events`);
// anything else is read as a graph data file.
Ksv::Graph_load_result load_any(const std::filesystem::path& path, Data_store& store,
                                std::vector<Journal_event>& events, const Ksv::Progress& progress) {
  if (!Ksv::is_recording_file(path)) return Ksv::load_graph_file(path, store, progress);
  const Ksv::Load_result loaded = Ksv::load_recording_file(path, store, nullptr, &events);
  Ksv::Graph_load_result r;
  // A recording that could be opened but not understood counts as opened and not good, so
  // open_graph_file reports a wrong kind of file instead of a failed opening.
  r.opened = loaded.read() || loaded.state == Ksv::Load_result::State::not_understood;
  r.good = loaded.read();
  return r;
}

// The core's progress told to a progress dialog.
Ksv::Progress progress_of(Prompt_service::Progress_box& box) {
  // The returned function refers to the box and must not be used after the box is gone.
  return [&box](std::uint64_t done, std::uint64_t total) { return box.update(done, total); };
}

}  // namespace

bool Graphs_page::save_to_file() {
  const auto file = choose_file(graph_file_dialog(Rs::Save_graphs_title, true), true);
  // A .ksvrec keeps everything (exact values, clock times); any other name the lab's .ngd.
  return file && write_graphs(*file, Rs::Save_graphs_title, is_recording_name(*file));
}

// Returns true only when the file was written. The inner block closes the progress box before an
// error message can appear. A cancelled save gives no message, just false.
bool Graphs_page::write_graphs(const QString& file, const QString& title, bool recording) {
  Ksv::Save_result saved;
  {
    const auto box = prompts_.progress(this, title, QDir::toNativeSeparators(file));
    // Cancelled: the old file stays, and so does the unsaved state.
    const std::filesystem::path path = to_path(file);
    saved = recording ? Ksv::save_recording_file(path, store_, session_.net_config(),
                                                 session_.recording_events(), progress_of(*box))
                      : Ksv::save_graph_file(path, store_, progress_of(*box));
  }
  if (saved.failed())
    prompts_.error(this, Rs::Save_graphs_failed + QString::fromStdString(saved.reason));
  if (!saved.saved) return false;
  // Done only after a successful write, so a failed one leaves the earlier file name and the
  // unsaved state standing.
  file_name_ = file;
  chart_.set_points_added(false);
  session_.values_saved();
  return true;
}

void Graphs_page::save_graphs() { save_to_file(); }

// Writes the recording format whatever suffix the user types, whereas save_to_file goes by the
// name.
void Graphs_page::save_recording() {
  Prompt_service::File_dialog d = file_dialog(Rs::Save_recording_title);
  d.filters = {Rs::Recording_file_filter, Rs::All_files_filter};
  d.filter_suffixes = {QStringLiteral("ksvrec"), QString()};
  d.default_suffix = QStringLiteral("ksvrec");
  if (const auto file = choose_file(d, true)) write_graphs(*file, Rs::Save_recording_title, true);
}

// The question about unsaved values comes before the file dialog, so a user who cancels there is
// not asked for a file.
void Graphs_page::open_graphs() {
  if (!confirm_discard()) return;
  const auto file = choose_file(graph_file_dialog(Rs::Open_graphs_title, false), false);
  if (!file) return;
  open_graph_file(*file);
}

void Graphs_page::open_file(const QString& file) {
  if (!confirm_discard()) return;
  last_dir_ = QFileInfo(file).absolutePath();
  open_graph_file(file);
}

void Graphs_page::open_graph_file(const QString& file) {
  const QString name = QDir::toNativeSeparators(file);
  // Kept because loading adds points to the same chart and may change the flag; a file that is not
  // taken over has to leave it as it was.
  const bool was_unsaved = chart_.points_added();
  Ksv::Graph_load_result result;
  std::vector<Journal_event> events;
  bool swapped = false;
  {
    // Declared before the loaded store and so destroyed after it: the chart is not drawn while the
    // graphs of both stores are on it.
    const Replot_hold hold(chart_);
    Data_store loaded(store_.chart(), store_.click_handler());
    {
      const auto box = prompts_.progress(this, Rs::Open_graphs_title, name);
      result = load_any(to_path(file), loaded, events, progress_of(*box));
    }
    if (result.opened && result.good) {
      // The new graphs were read into a store of their own and change places with the shown ones
      // only when the whole file was good. The old ones are now in the loaded store and vanish
      // with it at the end of the block.
      store_.swap(loaded);
      swapped = true;
    }
  }  // the graphs not shown now leave the chart here, then the chart is drawn once
  if (!swapped) {
    // An unreadable or cancelled file leaves the shown graphs as they were.
    chart_.set_points_added(was_unsaved);
    if (!result.cancelled)
      prompts_.error(this, (result.opened ? Rs::Not_a_graph_file : Rs::Open_graphs_failed) + name);
    return;
  }
  list_->fill_graph_rows();
  view_->build_capture_menu();
  // The old limit lines belong to graphs that are gone, so they are rebuilt from the store as it
  // is after the swap.
  update_limit_lines();
  view_->reset_after_open();
  file_name_ = file;
  chart_.set_points_added(false);
  // The file's points stay in the file: the journal keeps what identifies it.
  std::int64_t points = 0;
  // Counted after the swap, so these are the file's points.
  for (const Data_ptr& g : store_) points += g->count();
  // A recording file as well: the restore reads either kind again.
  session_.file_opened(
      session_.journal().active() ? describe_source(to_path(file), points) : std::nullopt, events);
}

// Value number 1 is written as R, 2 as T and any other as the number itself, so 3 gives " 3". The
// first node with this address and a description adds that description in brackets; without one
// the text ends after the value.
QString Graphs_page::legend_text(Series_id id) const {
  if (id.empty()) return Rs::Catch_empty_link;
  QString text = QString::fromStdU16String(Ksv::hex8(id.address)) +
                 (id.value_number == 1   ? QStringLiteral(" R")
                  : id.value_number == 2 ? QStringLiteral(" T")
                                         : QStringLiteral(" %1").arg(id.value_number));
  for (const Net_config::Node& n : session_.net_config().nodes())
    if (n.address == id.address && !n.description.empty())
      return text + QStringLiteral(" (") + QString::fromStdU16String(n.description) +
             QLatin1Char(')');
  return text;
}

void Graphs_page::export_values() { export_store(store_); }

void Graphs_page::export_range() {
  const auto range = range_panel_->range();
  if (!range) return;
  // The selected range's points, with their clock times, colours and visibility, in a store of
  // their own that no chart shows; then the export as of the whole store.
  In_memory_chart chart;
  Data_store part(chart, {});
  // Without the same offset the exported clock times would lose their local time.
  part.set_utc_offset_min(store_.utc_offset_min());
  for (const Data_ptr& g : store_) {
    // Each graph is added even if none of its points lie in the range, so the export has the same
    // graphs in the same order. The new one is the last of the store.
    part.add(g->id());
    const Data_ptr& copy = part.at(part.size() - 1);
    copy->set_color(g->color());
    copy->set_visible(g->visible());
    for (int i = 0; i < g->count(); ++i) {
      const double x = g->x(i);
      // Both ends belong to the range: from 0.2 to 0.5, points at exactly 0.2 and 0.5 are
      // exported.
      if (x < range->first || x > range->second) continue;
      // A point without a clock time is copied without one; a made-up time would look like a real
      // one in the file.
      if (const auto utc = g->utc_ms(i))
        copy->add_point(x, g->y(i), *utc);
      else
        copy->add_point(x, g->y(i));
    }
  }
  export_store(part);
}

// Shared by the export of everything and of a range. An export does not count as saving: neither
// the file name nor the unsaved flag is touched.
void Graphs_page::export_store(const Data_store& store) {
  Prompt_service::File_dialog d = file_dialog(Rs::Export_title);
  for (const Ksv::Export_format& f : Ksv::export_formats()) {
    if (!f.in_export_dialog) continue;
    d.filters.push_back(
        QString::fromUtf8(f.filter.data(), static_cast<qsizetype>(f.filter.size())));
    d.filter_suffixes.push_back(
        f.old_form ? QString()
                   : QString::fromUtf8(f.suffix.data(), static_cast<qsizetype>(f.suffix.size())));
  }
  d.filters.push_back(Rs::All_files_filter);
  d.filter_suffixes.push_back(QString());
  const bool txt = session_.settings().app.export2txt;
  // Refers to the filters in the order they were added above, so the order of the formats table
  // matters: the second one offered has to go with "txt" and the first with "xls".
  d.filter_index = txt ? 1 : 0;
  d.default_suffix = txt ? QStringLiteral("txt") : QStringLiteral("xls");
  const auto file = choose_file(d, true);
  if (!file) return;
  Ksv::Save_result saved;
  {
    const auto box = prompts_.progress(this, Rs::Export_title, QDir::toNativeSeparators(*file));
    // The name decides the form (any name the table does not know: the lab's old form). A
    // cancel keeps the old file.
    const std::filesystem::path path = to_path(*file);
    saved = Ksv::export_format_for(path).write(path, {store, session_.net_config(), {}},
                                               progress_of(*box));
  }
  if (saved.failed())
    prompts_.error(this, Rs::Export_failed + QString::fromStdString(saved.reason));
}

// Draws the report on the printer, with the chart painted by the callback given to paint_report. A
// dismissed print setup ends it without a message.
void Graphs_page::print_chart() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  if (!prompts_.print_setup(this, printer, last_dir())) return;
  // Set again because the setup may have changed the orientation.
  printer.setPageOrientation(QPageLayout::Landscape);
  QCPPainter painter;
  if (!painter.begin(&printer)) {
    prompts_.error(this, Rs::Print_failed);
    return;
  }
  painter.setMode(QCPPainter::pmVectorized);
  painter.setMode(QCPPainter::pmNoCaching);
  // Hairlines would be one printer dot wide: they become one screen pixel, scaled like the rest.
  painter.setMode(QCPPainter::pmNonCosmetic);
  // The chart is laid out at the screen's 96 dots per inch and scaled to the printer's
  // resolution, so fonts and lines have on paper the size they have on the screen.
  const double scale = printer.resolution() / 96.0;
  paint_report(printer, painter, report(), [&](QPainter& p, const QRectF& target) {
    // Moved before scaling, so the offset counts in printer dots. At 1200 dots per inch the scale
    // is 1200 / 96 = 12.5, and a target 12000 dots wide holds a chart laid out 960 pixels wide.
    p.translate(target.topLeft());
    p.scale(scale, scale);
    const Screen_pixel_fonts fonts(plot());
    // The report's table is the legend: the chart's own legend stays off the page.
    const bool legend = view_->legend();
    if (legend) {
      view_->set_legend(false);
      plot().replot();
    }
    // Paper is white whatever the screen's palette.
    view_->apply_colours(Chart_view::paper_colours());
    // Gives the chart its screen colours and legend back however the callback is left. It is
    // declared after fonts and so runs before the fonts are restored.
    const auto restore = qScopeGuard([&] {
      view_->apply_colours(Chart_view::screen_colours(view_->palette()));
      if (legend) view_->set_legend(true);
    });
    // The cast is valid only because paint_report passes on the painter it was given, which is the
    // QCPPainter made above.
    plot().toPainter(static_cast<QCPPainter*>(&p), static_cast<int>(target.width() / scale),
                     static_cast<int>(target.height() / scale));
  });
  painter.end();
}

namespace {

// Pads every part but the year to two digits, so the fifth day of the third month begins "05.03.".
QString local_time_text(std::int64_t utc_ms, std::int32_t offset) {
  const Ksv::Civil_time t = Ksv::civil_time(utc_ms, offset);
  return QStringLiteral("%1.%2.%3 %4:%5:%6")
      .arg(t.day, 2, 10, QLatin1Char('0'))
      .arg(t.month, 2, 10, QLatin1Char('0'))
      .arg(t.year)
      .arg(t.hour, 2, 10, QLatin1Char('0'))
      .arg(t.minute, 2, 10, QLatin1Char('0'))
      .arg(t.second, 2, 10, QLatin1Char('0'));
}

}  // namespace

Report Graphs_page::report() const {
  Report r;
  r.header << QStringLiteral("ksvmon %1 — отчёт о записи").arg(QStringLiteral(KSV_VERSION));
  r.header << QStringLiteral("Напечатано: ") +
                  QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
  std::optional<std::int64_t> first, last;
  // Looks at every point of all graphs, hidden ones included, because the graphs need not begin or
  // end together. Points without a clock time are passed over.
  for (const Data_ptr& g : store_) {
    for (int i = 0; i < g->count(); ++i)
      if (const auto t = g->utc_ms(i)) {
        if (!first || *t < *first) first = t;
        if (!last || *t > *last) last = t;
      }
  }
  const std::int32_t offset = store_.utc_offset_min().value_or(0);
  // first and last are set by the same points, so when first has a value last has one too.
  r.header << (first ? QStringLiteral("Запись: %1 — %2")
                           .arg(local_time_text(*first, offset), local_time_text(*last, offset))
                     : QStringLiteral("Запись: без времени измерений"));
  // The file is named only while it matches what is shown; with unsaved values its name would
  // mislead the reader.
  r.header << QStringLiteral("Файл: ") + (unsaved() || file_name_.isEmpty()
                                              ? QStringLiteral("несохранённая запись")
                                              : QDir::toNativeSeparators(file_name_));
  // The statistics cover the time span visible in the chart, while the header gives the span of
  // the whole record.
  const double from = view_->time_min(), to = view_->time_max();
  for (const Data_ptr& g : store_) {
    const Series_id id = g->id();
    if (!g->visible() || id.value_number == 0) continue;
    const std::uint32_t c = g->color();
    Report_row row;
    // The lowest byte is red and the third one blue: 0x0000FF gives pure red, 0xFF0000 pure blue.
    row.colour = QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    row.address = QString::fromStdU16String(Ksv::hex8(id.address));
    row.kind = id.value_number == 1 ? QStringLiteral("R") : QStringLiteral("T");
    for (const Net_config::Node& n : session_.net_config().nodes())
      if (n.address == id.address) row.description = QString::fromStdU16String(n.description);
    // The graph's last point, even if it lies outside the visible span; a graph without points
    // leaves the field unset.
    if (g->count() > 0) row.last = report_number(g->y(g->count() - 1));
    row.stats = series_stats(*g, from, to);
    r.rows.push_back(std::move(row));
  }
  return r;
}

void Graphs_page::copy_chart() {
  // A plot without a usable size, such as one not yet laid out, is copied at 800 by 500 pixels.
  const QSize size =
      plot().size().isValid() && plot().width() > 10 ? plot().size() : QSize(800, 500);
  QApplication::clipboard()->setPixmap(plot().toPixmap(size.width(), size.height()));
}

// The line knows only its coordinates; the clock time is in the graph, which is found by comparing
// the addresses of the lines. An index outside the line is ignored.
void Graphs_page::point_click(Chart_line& line, int index) {
  if (index < 0 || index >= line.count()) return;
  for (const Data_ptr& g : store_) {
    if (&g->line() != &line) continue;
    if (const auto utc = g->utc_ms(index)) {
      emit readout_changed(Readout::point_text(line.x(index), line.y(index), *utc,
                                               store_.utc_offset_min().value_or(0), QLocale()));
      return;
    }
    // No other graph has this line, so the search ends and the text is made without a clock time.
    break;
  }
  emit readout_changed(Readout::point_text(line.x(index), line.y(index), QLocale()));
}
