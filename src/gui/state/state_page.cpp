/*
 * Shows a table with one row for each configured address: its exchange counters, last values,
 * alarm colour and stability marks. The model copies only the list of addresses; the cells are
 * computed from the configuration, the statistics and the watches whenever the view asks. Its
 * refresh method finds out whether anything visible may have changed and notifies the view. The
 * page calls it at each showing and then by timer until it is hidden, and fits the columns until
 * the user has set widths.
 */
#include "gui/state/state_page.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPalette>
#include <QTableView>
#include <QVBoxLayout>
#include <chrono>
#include <iterator>

#include "core/data/graph_limits.h"
#include "core/netconfig/net_config.h"
#include "core/stats/exchange_stats.h"
#include "core/stats/stability.h"
#include "core/text/text.h"
#include "gui/common/contrast.h"
#include "gui/common/texts.h"

namespace {

// Headers and hints are indexed by column number, so a column added without its texts stops the
// build instead of reading past the arrays.
static_assert(std::size(Rs::State_headers) == Net_state_model::column_count);
static_assert(std::size(Rs::State_hints) == Net_state_model::column_count);

// Shows the two largest units and drops the rest: 59999 ms gives 59 s, 125 s gives 2 and 5, and
// 3725 s gives 1 hour and 2 minutes. There are no days, so 90000 s reads as 25 hours and 0
// minutes.
QString age_text(std::uint64_t ms) {
  const std::uint64_t s = ms / 1000;
  if (s < 60) return Rs::Age_seconds.arg(s);
  if (s < 3600) return Rs::Age_minutes.arg(s / 60).arg(s % 60);
  return Rs::Age_hours.arg(s / 3600).arg(s / 60 % 60);
}

}  // namespace

// The first refresh copies the addresses, so the rows are there before a view is attached.
Net_state_model::Net_state_model(const Net_config& config, const Exchange_stats& stats,
                                 const Timer_service& clock, QObject* parent)
    : QAbstractTableModel(parent), config_(config), stats_(stats), clock_(clock) {
  refresh();
}

// A valid parent is a cell, and cells of a flat table have no children, hence 0 here and in
// columnCount.
int Net_state_model::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int Net_state_model::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : column_count;
}

QVariant Net_state_model::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= column_count) return {};
  if (role == Qt::DisplayRole) return Rs::State_headers[section];
  if (role == Qt::ToolTipRole) return Rs::State_hints[section];
  return {};
}

// The address comes from the copied rows, and the counters may be absent for it. Colours, tooltip,
// alignment and the first three columns therefore work without counters; the remaining columns are
// reached only after the null check.
QVariant Net_state_model::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const auto row = static_cast<unsigned>(index.row());
  const std::uint32_t address = rows_[row];
  const Exchange_counters* c = stats_.find(address);
  if (role == Qt::BackgroundRole || role == Qt::ForegroundRole) {
    // An alarm takes precedence over silence. Both colour roles pass through this choice, so the
    // text colour is always picked for the background actually used.
    const bool alarm = alarm_shown(address), silent = c != nullptr && c->silent;
    if (!alarm && !silent) return {};  // the palette's
    const QColor background = alarm ? alarm_color() : silent_color();
    if (role == Qt::BackgroundRole) return background;
    // The fixed colours keep their values: the palette's text only where it reads on them.
    return readable_on(background, QGuiApplication::palette().color(QPalette::Text));
  }
  if (role == Qt::ToolTipRole && index.column() == col_stable && stability_ != nullptr) {
    QStringList lines;
    // Series 1 is R and series 2 is T, here and in the marks below. A series without figures gets
    // no line.
    for (const std::int32_t k : {1, 2})
      if (const auto f = stability_->figures(Series_id{address, k}))
        lines << QStringLiteral("%1: n %2, sd %3, slope %4/h")
                     .arg(k == 1 ? QLatin1Char('R') : QLatin1Char('T'))
                     .arg(f->n)
                     .arg(QString::fromStdString(Ksv::format_figure(f->sd)),
                          QString::fromStdString(Ksv::format_figure(f->slope_per_h)));
    return lines.join(QLatin1Char('\n'));
  }
  if (role == Qt::TextAlignmentRole)
    return index.column() >= col_replies ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                         : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case col_address:
      return QString::fromStdU16String(Ksv::hex8(address));
    case col_description:
      // The configuration may have become shorter since the rows were copied; until the next
      // refresh the surplus rows show an empty description.
      return row < config_.size() ? QString::fromStdU16String(config_.description(row)) : QString();
    case col_stable: {
      QStringList marks;
      for (const std::int32_t k : {1, 2})
        if (stability_ != nullptr && stability_->stable(Series_id{address, k}))
          marks << (k == 1 ? QStringLiteral("R ") : QStringLiteral("T ")) + Rs::Stable_mark;
      return marks.join(QLatin1Char(' '));
    }
    default:
      break;
  }
  // An address without counters says so once, in the share column, and its other counter cells
  // stay blank.
  if (c == nullptr) return index.column() == col_share ? Rs::No_polls : QString();
  switch (index.column()) {
    case col_replies:
      return c->replies;
    case col_timeouts:
      return c->timeouts;
    case col_invalid:
      return c->invalid;
    case col_status_errors:
      return c->status_errors;
    case col_resets:
      return c->resets;
    case col_r:
      // Without the flag a thermometer that has given no values would show 0.0000, which looks
      // like a reading.
      return c->has_values ? QString::asprintf("%.4f", static_cast<double>(c->r)) : QString();
    case col_t:
      return c->has_values ? QString::asprintf("%.4f", static_cast<double>(c->t)) : QString();
    case col_last_reply: {
      if (!c->has_reply) return QString();
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          c->last_reply_time.time_since_epoch())
                          .count();
      return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
    }
    case col_age: {
      if (!c->has_reply) return QString();
      const std::uint64_t now = clock_.now_ms();
      // The subtraction is unsigned: with a reply stamped 1200 and the clock at 1000 it would wrap
      // to a huge age, so such a case counts as 0.
      return age_text(now > c->last_reply_ms ? now - c->last_reply_ms : 0);
    }
    case col_share:
      if (c->ended_polls() == 0) return Rs::No_polls;
      // A decimal appears unless the share is exactly none or all: 3 of 4 gives 75.0, 4 of 4 gives
      // 100, while 9999 of 10000 rounds to 100.0 and so still differs from a full score. The
      // return above keeps the divisor from being zero.
      return QStringLiteral("%1 %").arg(
          QString::number(100.0 * c->answered / c->ended_polls(), 'f',
                          c->answered == c->ended_polls() || c->answered == 0 ? 0 : 1));
    default:
      return {};
  }
}

// Either pointer may be null, which turns off its colour or marks. Nothing is emitted here; the
// next refresh notices a difference through watch_signature.
void Net_state_model::set_watch(const Graph_limits* limits, const Stability_watch* stability) {
  limits_ = limits;
  stability_ = stability;
}

bool Net_state_model::alarm_shown(std::uint32_t address) const {
  return limits_ != nullptr && (limits_->shown(Series_id{address, 1}).has_value() ||
                                limits_->shown(Series_id{address, 2}).has_value());
}

// Packs each row's alarm, stable R and stable T into bits 1, 2 and 4 and adds the row number times
// 8, so the two never overlap: row 2 with an alarm and a stable T gives 5 + 16 = 21. Folding the
// rows together lets refresh compare one number instead of keeping every row's state.
std::uint64_t Net_state_model::watch_signature() const {
  std::uint64_t sig = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const std::uint64_t bits =
        (alarm_shown(rows_[i]) ? 1u : 0u) |
        (stability_ != nullptr && stability_->stable(Series_id{rows_[i], 1}) ? 2u : 0u) |
        (stability_ != nullptr && stability_->stable(Series_id{rows_[i], 2}) ? 4u : 0u);
    sig = sig * 0x100000001b3ull ^ (bits + i * 8);
  }
  return sig;
}

// Returns true when the view was notified. Changed addresses, or a changed order of them, need a
// model reset; anything else is reported as changed data, which keeps the selection.
bool Net_state_model::refresh() {
  bool same_rows = rows_.size() == config_.size();
  for (unsigned i = 0; same_rows && i < config_.size(); ++i)
    same_rows = rows_[i] == config_.address(i);
  if (!same_rows) {
    beginResetModel();
    rows_.clear();
    for (unsigned i = 0; i < config_.size(); ++i) rows_.push_back(config_.address(i));
    endResetModel();
    generation_ = stats_.generation();
    second_ = clock_.now_ms() / 1000;
    return true;
  }
  // The age column moves on without any exchange, so a new whole second counts as a change by
  // itself.
  const std::uint64_t second = clock_.now_ms() / 1000;
  const std::uint64_t watch = watch_signature();
  if (stats_.generation() == generation_ && second == second_ && watch == watch_state_)
    return false;
  watch_state_ = watch;
  generation_ = stats_.generation();
  second_ = second;
  // Without rows there is no last cell to name in the signal.
  if (rows_.empty()) return false;
  // The descriptions may have changed with the same addresses, so every cell is told.
  emit dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, column_count - 1));
  return true;
}

State_page::State_page(QWidget* parent, const Net_config& config, const Exchange_stats& stats,
                       Timer_service& clock)
    : QWidget(parent), refresh_timer_(clock) {
  model_ = new Net_state_model(config, stats, clock, this);
  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("StateView"));
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->verticalHeader()->setVisible(false);
  // Fitted to the contents until the user drags a border: then the widths are the user's (a
  // long description at a large scale is widened so).
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // The header emits this signal for widths set by code as well. fit_columns and set_column_widths
  // therefore block it, or the first automatic fit would pass for the user's drag and end the
  // fitting.
  connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
    dragged_ = true;
    emit columns_resized();
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  refresh_timer_.set_interval(refresh_ms);
  // Refreshing comes first, so the columns are fitted to the new texts. The timer is only prepared
  // here; showEvent starts it.
  refresh_timer_.set_handler([this] {
    model_->refresh();
    fit_columns();
  });
}

// Refreshes at once, since the data may have aged while the page was hidden and the first timer
// tick is still an interval away.
void State_page::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  model_->refresh();
  fit_columns();
  refresh_timer_.set_enabled(true);
}

void State_page::fit_columns() {
  if (dragged_) return;
  const QSignalBlocker quiet(view_->horizontalHeader());
  view_->resizeColumnsToContents();
}

// An empty list means that the widths are still automatic. Passed to set_column_widths it is
// ignored, so that state survives saving and restoring.
std::vector<std::int32_t> State_page::column_widths() const {
  if (!dragged_) return {};
  std::vector<std::int32_t> out;
  for (int c = 0; c < Net_state_model::column_count; ++c) out.push_back(view_->columnWidth(c));
  return out;
}

// A list made for another number of columns is ignored whole. Accepted widths count as the user's
// own, so later refreshes leave them alone.
void State_page::set_column_widths(const std::vector<std::int32_t>& widths) {
  if (widths.size() != static_cast<std::size_t>(Net_state_model::column_count)) return;
  const QSignalBlocker quiet(view_->horizontalHeader());
  for (int c = 0; c < Net_state_model::column_count; ++c) view_->setColumnWidth(c, widths[c]);
  dragged_ = true;
}

void State_page::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Nobody looks: no refreshes at all.
  refresh_timer_.set_enabled(false);
}
