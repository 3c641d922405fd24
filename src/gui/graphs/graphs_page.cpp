#include "gui/graphs/graphs_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <filesystem>

#include "core/adapter/timer.h"
#include "core/data/csv_export.h"
#include "core/data/export_file.h"
#include "core/data/graph_file.h"
#include "core/fileio/atomic_file.h"
#include "core/log/log.h"
#include "core/netconfig/net_config.h"
#include "gui/chart/qcp_chart.h"
#include "gui/common/file_path.h"
#include "gui/common/prompt_service.h"
#include "gui/common/texts.h"
#include "gui/graphs/chart_view.h"
#include "gui/graphs/graph_icons.h"
#include "gui/graphs/graph_list.h"
#include "gui/graphs/readout.h"

namespace {

constexpr double ms_per_day = 86400000.0;

// A font in points is resolved at the resolution of the device painted on, and the painter's
// scale would then enlarge it once more: while the chart is printed its fonts are given in the
// pixels they have on the screen, which the painter scales with everything else.
class Screen_pixel_fonts {
 public:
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
  Screen_pixel_fonts(const Screen_pixel_fonts&) = delete;
  Screen_pixel_fonts& operator=(const Screen_pixel_fonts&) = delete;

 private:
  struct Saved {
    QCPAxis* axis;
    QFont tick, label, selected_tick, selected_label;
  };
  static QFont in_pixels(QFont font, const QWidget& screen) {
    if (font.pixelSize() <= 0)
      font.setPixelSize(std::max(1, qRound(font.pointSizeF() * screen.logicalDpiY() / 72.0)));
    return font;
  }
  std::vector<Saved> saved_;
};

}  // namespace

Graphs_page::Graphs_page(QWidget* parent, Prompt_service& prompts, Log& log, Timer_service& clock,
                         const Net_config& config, const App_settings& settings)
    : QWidget(parent),
      prompts_(prompts),
      log_(log),
      clock_(clock),
      config_(config),
      settings_(settings),
      own_limits_prompt_(prompts) {
  auto* plot = new Chart_plot(this);
  plot->setObjectName(QStringLiteral("Chart"));
  chart_ = std::make_unique<Qcp_chart>(*plot);
  store_ = std::make_unique<Data_store>(
      *chart_, [this](Chart_line& line, int index) { point_click(line, index); });
  list_ = new Graph_list(this, *store_, config_, prompts_);
  view_ = new Chart_view(this, plot, *chart_, *store_, &Graph_list::link_caption);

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
  // The banner above the chart: the shown alarms until they clear or are acknowledged.
  banner_box_ = new QWidget(this);
  banner_box_->setObjectName(QStringLiteral("AlarmBannerBox"));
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
  banner_box_->hide();
  auto* centre = new QVBoxLayout;
  centre->setContentsMargins(0, 0, 0, 0);
  centre->addWidget(banner_box_);
  centre->addWidget(view_, 1);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(list_);
  layout->addLayout(centre, 1);
  layout->addLayout(right);

  connect(record_btn_, &QPushButton::clicked, this, &Graphs_page::RecordBtnClick);
  connect(clear_btn_, &QPushButton::clicked, this, &Graphs_page::ClearBtnClick);
  connect(ack_btn_, &QPushButton::clicked, this, &Graphs_page::AckBtnClick);
  connect(list_, &Graph_list::graphs_changed, view_, &Chart_view::build_capture_menu);
  connect(list_, &Graph_list::deleting, view_, &Chart_view::adjust_capture_for_delete);
  list_->set_limits(&limits_);
  connect(list_, &Graph_list::limits_requested, this, &Graphs_page::LimitsActionExecute);
  connect(list_, &Graph_list::graphs_changed, this, &Graphs_page::update_limit_lines);
  // After the chart view has put every line on its value axis for this replot.
  connect(plot, &QCustomPlot::beforeReplot, this, &Graphs_page::follow_value_axes);
  connect(list_, &Graph_list::deleting, this, [this](int row) {
    // Limits belong to the graph: they go with it.
    const Data_ptr g = list_->graph_of_row(row);
    if (!g || g->id().empty()) return;
    if (limits_.shown(g->id())) emit alarm_changed(g->id(), QString());
    limits_.erase(g->id());
    stability_.erase(g->id());
    shown_.erase({g->id().address, g->id().value_number});
    update_banner();
  });
  connect(list_, &Graph_list::appearance_changed, this, [this] {
    update_limit_lines();
    view_->update_auto_ranges();
    chart_->request_replot();
  });
  connect(list_, &Graph_list::graphs_changed, this, &Graphs_page::graphs_edited);
  connect(list_, &Graph_list::appearance_changed, this, &Graphs_page::graphs_edited);
}

Graphs_page::~Graphs_page() {
  // The lines leave the plot while the plot (a child widget) still exists.
  store_.reset();
  chart_.reset();
}

Data_store& Graphs_page::store() { return *store_; }

QCustomPlot& Graphs_page::plot() { return chart_->plot(); }

void Graphs_page::start_up(const Chart_settings& chart) {
  list_->init_graph_list();
  view_->start_up(chart);
  update_limit_lines();
  chart_->set_points_added(false);
  chart_->request_replot();
}

Chart_settings Graphs_page::chart_settings() const { return view_->chart_settings(); }

void Graphs_page::set_record_enabled(bool on) { record_btn_->setEnabled(on); }

void Graphs_page::stop_recording() {
  if (recording_) set_recording(false);
}

bool Graphs_page::start_recording() {
  if (recording_) return true;
  if (config_.size() == 0 || !record_btn_->isEnabled()) return false;
  set_recording(true);
  return true;
}

void Graphs_page::show_restored() {
  list_->fill_graph_rows();
  view_->build_capture_menu();
  view_->reset_after_open();
  chart_->set_points_added(true);
  chart_->request_replot();
}

double Graphs_page::record_time() const {
  return static_cast<double>(clock_.now_ms()) / ms_per_day - record_offset_;
}

void Graphs_page::set_record_offset() {
  record_offset_ = static_cast<double>(clock_.now_ms()) / ms_per_day - view_->newest_time();
}

void Graphs_page::update_record_button() {
  record_btn_->setText(recording_ ? Rs::Stop : Rs::Record);
  record_btn_->setIcon(
      QIcon(Graph_icons::record_image(recording_ ? Graph_icons::stop : Graph_icons::record)));
  record_btn_->setToolTip(recording_ ? Rs::Stop_hint : Rs::Record_hint);
}

void Graphs_page::RecordBtnClick() {
  if (!recording_ && config_.size() == 0) {
    prompts_.error(this, Rs::No_net_config);
    return;
  }
  emit record_command();
  set_recording(!recording_);
}

void Graphs_page::set_recording(bool on) {
  list_->set_editing_enabled(!on);
  recording_ = on;
  update_record_button();
  if (on) {
    set_record_offset();
    log_.write(std::u16string(u"start record"));
  } else {
    log_.write(std::u16string(u"stop record"));
  }
  emit recording_changed(recording_);
}

void Graphs_page::ClearBtnClick() {
  if (prompts_.question(this, Rs::Clear_values_query) != Prompt_service::Answer::yes) return;
  store_->clear_values();
  reset_alarms();
  view_->reset_after_clear();
  set_record_offset();
  chart_->set_points_added(false);
  chart_->request_replot();
  emit values_cleared();
}

void Graphs_page::show_values(std::uint32_t address, const std::vector<float>& values) {
  if (values.size() < 2) return;
  for (std::int32_t k : {1, 2}) {
    const int index = store_->index_of(Series_id{address, k});
    if (index < 0) continue;
    list_->set_value_text(
        index + 1,
        QString::asprintf("%8.2f", static_cast<double>(values[static_cast<std::size_t>(k - 1)])));
  }
}

void Graphs_page::check_limits(std::uint32_t address, const std::vector<float>& values) {
  if (limits_.empty() || values.size() < 2) return;
  const std::uint64_t now = clock_.now_ms();
  for (std::int32_t k : {1, 2}) {
    const Series_id id{address, k};
    const double v = values[static_cast<std::size_t>(k - 1)];
    for (const Graph_limits::Change& c : limits_.check(id, v, now)) tell_change(id, c, v);
  }
}

void Graphs_page::update_stability(std::uint32_t address, const std::vector<float>& values,
                                   double t) {
  if (values.size() < 2) return;
  for (std::int32_t k : {1, 2}) {
    const Series_id id{address, k};
    if (store_->index_of(id) < 0) continue;
    const auto c = stability_.add(id, t, values[static_cast<std::size_t>(k - 1)]);
    if (c.kind == Stability_watch::Change::none) continue;
    const bool stable = c.kind == Stability_watch::Change::became_stable;
    const Stability_figures f = stability_.figures(id).value_or(Stability_figures{});
    const QByteArray caption = Graph_list::link_caption(id).trimmed().toUtf8();
    log_.write(Ksv::stability_log_line(stable, caption.toStdString(), f));
    Alarm_event e = event_of(id, stable ? Alarm_event::Kind::stable : Alarm_event::Kind::unstable);
    e.value = f.sd;
    emit alarm_event(e);
    list_->grid().viewport()->update();
  }
}

Alarm_event Graphs_page::event_of(Series_id id, Alarm_event::Kind kind) const {
  Alarm_event e;
  e.kind = kind;
  e.address = id.address;
  for (const Net_config::Node& n : config_.nodes())
    if (n.address == id.address) e.description = n.description;
  // One character pushed: assigning a literal here makes GCC 12 warn falsely (-Wrestrict).
  e.value_kind.push_back(id.value_number == 1 ? 'R' : 'T');
  e.utc_ms = wall_clock_().utc_ms;
  return e;
}

void Graphs_page::tell_change(Series_id id, const Graph_limits::Change& change, double value) {
  const QString caption = Graph_list::link_caption(id).trimmed();
  const bool alarm = change.level == Graph_limits::Level::alarm;
  const QString name = alarm ? QStringLiteral("alarm") : QStringLiteral("warning");
  // The value as the thermometer sent it (single precision), the limit as it was set.
  const QString v = QString::fromStdString(Ksv::format_number(static_cast<float>(value)));
  Alarm_event e = event_of(id, change.kind == Graph_limits::Change::raised
                                   ? (alarm ? Alarm_event::Kind::alarm : Alarm_event::Kind::warning)
                                   : Alarm_event::Kind::cleared);
  e.value = static_cast<float>(value);
  e.limit = change.limit;
  if (change.kind == Graph_limits::Change::raised) {
    log_.write((name + QStringLiteral(": ") + caption + QLatin1Char(' ') + v +
                (change.side == Graph_limits::Side::below ? QStringLiteral(" < ")
                                                          : QStringLiteral(" > ")) +
                QString::fromStdString(Ksv::format_number(change.limit)))
                   .toStdU16String());
  } else {
    log_.write((name + QStringLiteral(" cleared: ") + caption).toStdU16String());
  }
  // What is shown follows the highest level raised and not acknowledged.
  const auto key = std::make_pair(id.address, id.value_number);
  const std::optional<Graph_limits::Level> shown = limits_.shown(id);
  if (!shown) {
    shown_.erase(key);
    emit alarm_changed(id, QString());
  } else {
    const QString text =
        (*shown == Graph_limits::Level::alarm ? Rs::Alarm_prefix : Rs::Warning_prefix) + caption +
        QLatin1Char(' ') + v;
    const auto it = shown_.find(key);
    const bool raised = change.kind == Graph_limits::Change::raised;
    shown_[key] = {text, raised || it == shown_.end() ? e.utc_ms : it->second.since_utc_ms};
    emit alarm_changed(id, text);
  }
  emit alarm_event(e);
  update_banner();
  list_->grid().viewport()->update();
}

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

void Graphs_page::AckBtnClick() {
  std::vector<Series_id> ids;
  for (const auto& [key, s] : shown_) ids.push_back(Series_id{key.first, key.second});
  for (const Series_id id : ids) {
    if (!limits_.acknowledge(id)) continue;
    log_.write((QStringLiteral("alarm acknowledged: ") + Graph_list::link_caption(id).trimmed())
                   .toStdU16String());
    emit alarm_changed(id, QString());
    emit acknowledged(id);
  }
  shown_.clear();
  update_banner();
  list_->grid().viewport()->update();
}

void Graphs_page::set_limits_prompt(Limits_prompt* prompt) {
  limits_prompt_ = prompt != nullptr ? prompt : &own_limits_prompt_;
}

void Graphs_page::set_limits(Series_id id, const Limit_pair& limits) {
  Graph_watch w = watch(id);
  w.limits.alarm = limits;
  set_watch(id, w);
}

Graph_watch Graphs_page::watch(Series_id id) const {
  return Graph_watch{limits_.config(id), stability_.config(id)};
}

void Graphs_page::set_watch(Series_id id, const Graph_watch& w) {
  stability_.set_config(id, w.stability);
  // The newest point is judged at once: a value already outside starts its hold now.
  const Data_ptr g = store_->find(id);
  const bool has_last = g && g->count() > 0;
  const double last = has_last ? g->y(g->count() - 1) : 0.0;
  const std::uint64_t now = clock_.now_ms();
  Graph_limits::Changes changes = limits_.set_config(id, w.limits, now);
  if (changes.empty() && has_last && !w.limits.none()) changes = limits_.check(id, last, now);
  for (const Graph_limits::Change& c : changes) tell_change(id, c, last);
  update_limit_lines();
}

void Graphs_page::reset_alarms() {
  for (const auto& [id, l] : limits_.all())
    if (limits_.shown(id)) emit alarm_changed(id, QString());
  limits_.reset_alarms();
  stability_.clear();
  shown_.clear();
  update_banner();
  list_->grid().viewport()->update();
}

void Graphs_page::LimitsActionExecute(int row) {
  const Data_ptr g = list_->graph_of_row(row);
  if (!g || g->id().empty()) return;
  const Series_id id = g->id();
  const auto answer =
      limits_prompt_->limits(this, Graph_list::link_caption(id).trimmed(), watch(id));
  if (answer) set_watch(id, *answer);
}

void Graphs_page::update_limit_lines() {
  QCustomPlot& p = plot();
  for (QCPItemStraightLine* l : limit_lines_) p.removeItem(l);
  limit_lines_.clear();
  limit_graphs_.clear();
  for (const Data_ptr& g : *store_) {
    if (g->id().empty() || !g->visible()) continue;
    const Limit_config c = limits_.config(g->id());
    QPen pen(Qcp_chart::to_qcolor(g->color()), 1, Qt::DashLine);
    QPen warn_pen(pen.color(), 1, Qt::DotLine);
    for (const auto& [y, line_pen] :
         {std::pair{c.alarm.low, pen}, std::pair{c.alarm.high, pen},
          std::pair{c.warning.low, warn_pen}, std::pair{c.warning.high, warn_pen}}) {
      if (!y) continue;
      auto* line = new QCPItemStraightLine(&p);
      line->setLayer(chart_->plot().limits_layer());
      line->setSelectable(false);
      line->setPen(line_pen);
      line->point1->setCoords(0, *y);
      line->point2->setCoords(1, *y);
      limit_lines_.push_back(line);
      limit_graphs_.push_back(g);
    }
  }
  follow_value_axes();
  chart_->request_replot();
}

void Graphs_page::follow_value_axes() {
  // A limit is drawn against the axis its graph is drawn against (T may have the left one).
  for (std::size_t i = 0; i < limit_lines_.size(); ++i) {
    QCPAxis* axis = &chart_->value_axis();
    if (const Data_ptr g = limit_graphs_[i].lock())
      if (const auto* line = dynamic_cast<const Qcp_line*>(&g->line()))
        axis = line->graph()->valueAxis();
    for (QCPItemPosition* pos : {limit_lines_[i]->point1, limit_lines_[i]->point2})
      if (pos->valueAxis() != axis) pos->setAxes(&chart_->time_axis(), axis);
  }
}

void Graphs_page::follow_latest() { view_->follow_latest(); }

void Graphs_page::graph_config_changed() { list_->cancel_link_choice(); }

bool Graphs_page::unsaved() const { return chart_->points_added(); }

void Graphs_page::mark_saved() { chart_->set_points_added(false); }

bool Graphs_page::confirm_discard() {
  if (!unsaved()) return true;
  switch (prompts_.question(this, Rs::Values_not_saved, true)) {
    case Prompt_service::Answer::yes:
      return save_to_file();
    case Prompt_service::Answer::no:
      return true;
    default:
      return false;
  }
}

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

std::optional<QString> Graphs_page::choose_file(const Prompt_service::File_dialog& d, bool save) {
  auto file = save ? prompts_.save_file(this, d) : prompts_.open_file(this, d);
  if (file) last_dir_ = QFileInfo(*file).absolutePath();
  return file;
}

Prompt_service::File_dialog Graphs_page::graph_file_dialog(const QString& title) const {
  Prompt_service::File_dialog d = file_dialog(title);
  d.filters = {Rs::Graph_file_filter, Rs::All_files_filter};
  d.filter_index = 0;
  d.default_suffix = QStringLiteral("ngd");
  return d;
}

namespace {

// The core's progress told to a progress dialog.
Ksv::Progress progress_of(Prompt_service::Progress_box& box) {
  return [&box](std::uint64_t done, std::uint64_t total) { return box.update(done, total); };
}

class Replot_hold {
 public:
  explicit Replot_hold(Qcp_chart& chart) : chart_(chart) { chart_.hold_replots(); }
  ~Replot_hold() { chart_.release_replots(); }
  Replot_hold(const Replot_hold&) = delete;
  Replot_hold& operator=(const Replot_hold&) = delete;

 private:
  Qcp_chart& chart_;
};

}  // namespace

bool Graphs_page::save_to_file() {
  const auto file = choose_file(graph_file_dialog(Rs::Save_graphs_title), true);
  if (!file) return false;
  try {
    const auto box =
        prompts_.progress(this, Rs::Save_graphs_title, QDir::toNativeSeparators(*file));
    // Cancelled: the old file stays, and so does the unsaved state.
    if (!Ksv::save_graph_file(to_path(*file), *store_, progress_of(*box))) return false;
  } catch (const Ksv::File_error& e) {
    prompts_.error(this, Rs::Save_graphs_failed + QString::fromUtf8(e.what()));
    return false;
  }
  chart_->set_points_added(false);
  emit values_saved();
  return true;
}

void Graphs_page::save_graphs() { save_to_file(); }

void Graphs_page::open_graphs() {
  if (!confirm_discard()) return;
  const auto file = choose_file(graph_file_dialog(Rs::Open_graphs_title), false);
  if (!file) return;
  const QString name = QDir::toNativeSeparators(*file);
  const bool was_unsaved = chart_->points_added();
  Ksv::Graph_load_result result;
  bool swapped = false;
  {
    const Replot_hold hold(*chart_);
    Data_store loaded(store_->chart(), store_->click_handler());
    {
      const auto box = prompts_.progress(this, Rs::Open_graphs_title, name);
      result = Ksv::load_graph_file(to_path(*file), loaded, progress_of(*box));
    }
    if (result.opened && result.good) {
      store_->swap(loaded);
      swapped = true;
    }
  }  // the graphs not shown now leave the chart here, then the chart is drawn once
  if (!swapped) {
    // An unreadable or cancelled file leaves the shown graphs as they were.
    chart_->set_points_added(was_unsaved);
    if (!result.cancelled)
      prompts_.error(this, (result.opened ? Rs::Not_a_graph_file : Rs::Open_graphs_failed) + name);
    return;
  }
  list_->fill_graph_rows();
  view_->build_capture_menu();
  // The alarms told of the values shown before end with them.
  reset_alarms();
  update_limit_lines();
  view_->reset_after_open();
  chart_->set_points_added(false);
  emit file_opened();
}

void Graphs_page::export_values() {
  Prompt_service::File_dialog d = file_dialog(Rs::Export_title);
  d.filters = {Rs::Excel_file_filter, Rs::Text_file_filter, Rs::Csv_file_filter,
               Rs::All_files_filter};
  d.filter_index = settings_.export2txt ? 1 : 0;
  d.default_suffix = settings_.export2txt ? QStringLiteral("txt") : QStringLiteral("xls");
  d.filter_suffixes = {QString(), QString(), QStringLiteral("csv"), QString()};
  const auto file = choose_file(d, true);
  if (!file) return;
  try {
    const auto box = prompts_.progress(this, Rs::Export_title, QDir::toNativeSeparators(*file));
    // The name decides the form: .csv the timestamped table, anything else the lab's old form.
    // A cancel keeps the old file.
    const std::filesystem::path path = to_path(*file);
    if (Ksv::is_csv_file_name(path))
      Ksv::save_csv_file(path, *store_, config_, progress_of(*box));
    else
      Ksv::save_export_file(path, *store_, progress_of(*box));
  } catch (const Ksv::File_error& e) {
    prompts_.error(this, Rs::Export_failed + QString::fromUtf8(e.what()));
  }
}

void Graphs_page::print_chart() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  if (!prompts_.print_setup(this, printer)) return;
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
  // The chart's print margins: 15 % left and right, 33 % top and bottom of the page. The chart
  // is laid out at the screen's 96 dots per inch and scaled to the printer's resolution, so
  // fonts and lines have on paper the size they have on the screen.
  const double page_w = printer.width(), page_h = printer.height();
  const QRectF target(page_w * 0.15, page_h * 0.33, page_w * 0.70, page_h * 0.34);
  const double scale = printer.resolution() / 96.0;
  painter.translate(target.topLeft());
  painter.scale(scale, scale);
  {
    const Screen_pixel_fonts fonts(plot());
    plot().toPainter(&painter, static_cast<int>(target.width() / scale),
                     static_cast<int>(target.height() / scale));
  }
  painter.end();
}

void Graphs_page::copy_chart() {
  const QSize size =
      plot().size().isValid() && plot().width() > 10 ? plot().size() : QSize(800, 500);
  QApplication::clipboard()->setPixmap(plot().toPixmap(size.width(), size.height()));
}

void Graphs_page::point_click(Chart_line& line, int index) {
  if (index < 0 || index >= line.count()) return;
  for (const Data_ptr& g : *store_) {
    if (&g->line() != &line) continue;
    if (const auto utc = g->utc_ms(index)) {
      emit readout_changed(Readout::point_text(line.x(index), line.y(index), *utc,
                                               store_->utc_offset_min().value_or(0), QLocale()));
      return;
    }
    break;
  }
  emit readout_changed(Readout::point_text(line.x(index), line.y(index), QLocale()));
}
