#include "gui/graphs/graphs_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "core/adapter/timer.h"
#include "core/data/csv_export.h"
#include "core/data/export_file.h"
#include "core/data/graph_file.h"
#include "core/fileio/atomic_file.h"
#include "core/journal/journal_source.h"
#include "core/log/log.h"
#include "core/netconfig/net_config.h"
#include "core/text/text.h"
#include "gui/chart/qcp_chart.h"
#include "gui/common/file_path.h"
#include "gui/common/prompt_service.h"
#include "gui/common/texts.h"
#include "gui/graphs/chart_view.h"
#include "gui/graphs/graph_icons.h"
#include "gui/graphs/graph_list.h"
#include "gui/graphs/readout.h"

namespace {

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

Graphs_page::Graphs_page(QWidget* parent, Prompt_service& prompts, Session& session,
                         Qcp_chart& chart)
    : QWidget(parent),
      prompts_(prompts),
      session_(session),
      chart_(chart),
      store_(session.store()) {
  Chart_plot* plot = &chart_.plot();
  plot->setParent(this);
  store_.set_click_handler([this](Chart_line& line, int index) { point_click(line, index); });
  list_ = new Graph_list(this, store_, session_.net_config(), prompts_);
  view_ = new Chart_view(this, plot, chart_, store_, &Graph_list::link_caption);
  view_->set_legend_text([this](Series_id id) { return legend_text(id); });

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
  // The user gives the chart or the list more room by dragging the border between them.
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName(QStringLiteral("GraphSplitter"));
  splitter_->setChildrenCollapsible(false);
  splitter_->addWidget(list_);
  splitter_->addWidget(view_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(splitter_, 1);
  layout->addLayout(right);
  connect(splitter_, &QSplitter::splitterMoved, this, [this] {
    list_width_ = list_->width();
    emit settings_changed();
  });
  connect(list_, &Graph_list::columns_resized, this, &Graphs_page::settings_changed);

  connect(record_btn_, &QPushButton::clicked, this, &Graphs_page::RecordBtnClick);
  connect(clear_btn_, &QPushButton::clicked, this, &Graphs_page::ClearBtnClick);
  connect(list_, &Graph_list::graphs_changed, view_, &Chart_view::build_capture_menu);
  connect(list_, &Graph_list::deleting, view_, &Chart_view::adjust_capture_for_delete);
  list_->set_limits(&session_.limits());
  connect(list_, &Graph_list::limits_requested, this, &Graphs_page::LimitsActionExecute);
  connect(list_, &Graph_list::graphs_changed, this, &Graphs_page::update_limit_lines);
  // After the chart view has put every line on its value axis for this replot.
  connect(plot, &QCustomPlot::beforeReplot, this, &Graphs_page::follow_value_axes);
  connect(list_, &Graph_list::deleting, this, [this](int row) {
    // Limits belong to the graph: they go with it.
    const Data_ptr g = list_->graph_of_row(row);
    if (!g || g->id().empty()) return;
    session_.erase_limits(g->id());
  });
  connect(list_, &Graph_list::appearance_changed, this, [this] {
    update_limit_lines();
    view_->update_auto_ranges();
    chart_.request_replot();
  });
  connect(list_, &Graph_list::graphs_changed, this, [this] { session_.graphs_edited(); });
  connect(list_, &Graph_list::appearance_changed, this, [this] { session_.graphs_edited(); });
  chart_.set_break_gap(session_.line_break_days());
  session_.add_observer(observer_);
}

Graphs_page::~Graphs_page() {
  session_.remove_observer(observer_);
  store_.set_click_handler({});
  // The chart's widget belongs to the session's host: its lines outlive the page.
  chart_.plot().hide();
  chart_.plot().setParent(nullptr);
}

Data_store& Graphs_page::store() { return store_; }

QCustomPlot& Graphs_page::plot() { return chart_.plot(); }

void Graphs_page::start_up(const Chart_settings& chart) {
  list_->init_graph_list();
  list_->set_column_widths(chart.list_columns);
  list_width_ = chart.list_width;
  list_width_pending_ = list_width_ > 0;
  view_->start_up(chart);
  update_limit_lines();
  chart_.set_points_added(false);
  chart_.request_replot();
}

Chart_settings Graphs_page::chart_settings() const {
  Chart_settings c = view_->chart_settings();
  c.list_columns = list_->column_widths();
  c.list_width = list_width_;
  return c;
}

void Graphs_page::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!list_width_pending_) return;
  list_width_pending_ = false;
  // In pixels once the window's layout has given the splitter its size: before, sizes are only
  // proportions.
  QTimer::singleShot(0, this, [this] {
    const int total = splitter_->width() - splitter_->handleWidth();
    const int least = list_->minimumSizeHint().width();
    const int width =
        std::clamp(list_width_, least, std::max(total - view_->minimumSizeHint().width(), least));
    splitter_->setSizes({width, std::max(total - width, 1)});
  });
}
void Graphs_page::set_record_enabled(bool on) { record_btn_->setEnabled(on); }

void Graphs_page::show_restored() {
  list_->fill_graph_rows();
  view_->build_capture_menu();
  view_->reset_after_open();
  chart_.set_points_added(true);
  chart_.request_replot();
}

void Graphs_page::show_followed() {
  chart_.set_points_added(true);
  follow_latest();
  chart_.request_replot();
}

void Graphs_page::update_record_button() {
  const bool on = session_.recording();
  record_btn_->setText(on ? Rs::Stop : Rs::Record);
  record_btn_->setIcon(
      QIcon(Graph_icons::record_image(on ? Graph_icons::stop : Graph_icons::record)));
  record_btn_->setToolTip(on ? Rs::Stop_hint : Rs::Record_hint);
}

void Graphs_page::RecordBtnClick() {
  if (session_.recording()) {
    session_.stop_recording();
    return;
  }
  if (!session_.start_recording()) prompts_.error(this, Rs::No_net_config);
}

void Graphs_page::show_recording(const Recording_state& s) {
  list_->set_editing_enabled(!s.on);
  update_record_button();
  // Told once per change of the flag: a pause that ends in a stop says nothing more.
  if (s.on != shown_on_) {
    shown_on_ = s.on;
    emit recording_changed(s.on);
  }
}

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

void Graphs_page::show_values(const Measurement& m) {
  for (const Measurement::Value& v : m.values()) {
    const int index = store_.index_of(v.id);
    if (index < 0) continue;
    list_->set_value_text(index + 1, QString::asprintf("%8.2f", static_cast<double>(v.value)));
  }
}

void Graphs_page::show_values(std::uint32_t address, const std::vector<float>& values) {
  if (const std::optional<Measurement> m = measurement_of(address, values)) show_values(*m);
}

void Graphs_page::Session_view::limit_changed(Series_id, const Graph_limits::Change&, double) {
  page_.list_->grid().viewport()->update();
}

void Graphs_page::Session_view::poll_cycle_changed(std::uint64_t) {
  page_.chart_.set_break_gap(page_.session_.line_break_days());
}

void Graphs_page::set_limits(Series_id id, const Limit_pair& limits) {
  session_.set_limits(id, limits);
  emit settings_changed();
  update_limit_lines();
}

void Graphs_page::LimitsActionExecute(int row) {
  const Data_ptr g = list_->graph_of_row(row);
  if (!g || g->id().empty()) return;
  const Series_id id = g->id();
  const auto answer =
      prompts_.limits(this, Graph_list::link_caption(id).trimmed(), session_.limits().get(id));
  if (answer) set_limits(id, *answer);
}

void Graphs_page::update_limit_lines() {
  QCustomPlot& p = plot();
  for (QCPItemStraightLine* l : limit_lines_) p.removeItem(l);
  limit_lines_.clear();
  limit_graphs_.clear();
  for (const Data_ptr& g : store_) {
    if (g->id().empty() || !g->visible()) continue;
    const Limit_pair l = session_.limits().get(g->id());
    QPen pen(Qcp_chart::to_qcolor(g->color()), 1, Qt::DashLine);
    for (const std::optional<double>& y : {l.low, l.high}) {
      if (!y) continue;
      auto* line = new QCPItemStraightLine(&p);
      line->setLayer(chart_.plot().limits_layer());
      line->setSelectable(false);
      line->setPen(pen);
      line->point1->setCoords(0, *y);
      line->point2->setCoords(1, *y);
      limit_lines_.push_back(line);
      limit_graphs_.push_back(g);
    }
  }
  follow_value_axes();
  chart_.request_replot();
}

void Graphs_page::follow_value_axes() {
  // A limit is drawn against the axis its graph is drawn against (T may have the left one).
  for (std::size_t i = 0; i < limit_lines_.size(); ++i) {
    QCPAxis* axis = &chart_.value_axis();
    if (const Data_ptr g = limit_graphs_[i].lock())
      if (const auto* line = dynamic_cast<const Qcp_line*>(&g->line()))
        axis = line->graph()->valueAxis();
    for (QCPItemPosition* pos : {limit_lines_[i]->point1, limit_lines_[i]->point2})
      if (pos->valueAxis() != axis) pos->setAxes(&chart_.time_axis(), axis);
  }
}

void Graphs_page::follow_latest() { view_->follow_latest(); }

void Graphs_page::graph_config_changed() { list_->cancel_link_choice(); }

bool Graphs_page::unsaved() const { return chart_.points_added(); }

void Graphs_page::mark_saved() { chart_.set_points_added(false); }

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
  if (file) {
    last_dir_ = QFileInfo(*file).absolutePath();
    emit settings_changed();
  }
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
    if (!Ksv::save_graph_file(to_path(*file), store_, progress_of(*box))) return false;
  } catch (const Ksv::File_error& e) {
    prompts_.error(this, Rs::Save_graphs_failed + QString::fromUtf8(e.what()));
    return false;
  }
  chart_.set_points_added(false);
  session_.values_saved();
  return true;
}

void Graphs_page::save_graphs() { save_to_file(); }

void Graphs_page::open_graphs() {
  if (!confirm_discard()) return;
  const auto file = choose_file(graph_file_dialog(Rs::Open_graphs_title), false);
  if (!file) return;
  const QString name = QDir::toNativeSeparators(*file);
  const bool was_unsaved = chart_.points_added();
  Ksv::Graph_load_result result;
  bool swapped = false;
  {
    const Replot_hold hold(chart_);
    Data_store loaded(store_.chart(), store_.click_handler());
    {
      const auto box = prompts_.progress(this, Rs::Open_graphs_title, name);
      result = Ksv::load_graph_file(to_path(*file), loaded, progress_of(*box));
    }
    if (result.opened && result.good) {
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
  update_limit_lines();
  view_->reset_after_open();
  chart_.set_points_added(false);
  // The file's points stay in the file: the journal keeps what identifies it.
  std::int64_t points = 0;
  for (const Data_ptr& g : store_) points += g->count();
  session_.file_opened(session_.journal().active() ? describe_source(to_path(*file), points)
                                                   : std::nullopt);
}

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

void Graphs_page::export_values() {
  Prompt_service::File_dialog d = file_dialog(Rs::Export_title);
  d.filters = {Rs::Excel_file_filter, Rs::Text_file_filter, Rs::Csv_file_filter,
               Rs::All_files_filter};
  const bool txt = session_.settings().app.export2txt;
  d.filter_index = txt ? 1 : 0;
  d.default_suffix = txt ? QStringLiteral("txt") : QStringLiteral("xls");
  d.filter_suffixes = {QString(), QString(), QStringLiteral("csv"), QString()};
  const auto file = choose_file(d, true);
  if (!file) return;
  try {
    const auto box = prompts_.progress(this, Rs::Export_title, QDir::toNativeSeparators(*file));
    // The name decides the form: .csv the timestamped table, anything else the lab's old form.
    // A cancel keeps the old file.
    const std::filesystem::path path = to_path(*file);
    if (Ksv::is_csv_file_name(path))
      Ksv::save_csv_file(path, store_, session_.net_config(), progress_of(*box));
    else
      Ksv::save_export_file(path, store_, progress_of(*box));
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
  for (const Data_ptr& g : store_) {
    if (&g->line() != &line) continue;
    if (const auto utc = g->utc_ms(index)) {
      emit readout_changed(Readout::point_text(line.x(index), line.y(index), *utc,
                                               store_.utc_offset_min().value_or(0), QLocale()));
      return;
    }
    break;
  }
  emit readout_changed(Readout::point_text(line.x(index), line.y(index), QLocale()));
}
