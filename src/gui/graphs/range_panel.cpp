/*
 * Shows statistics of the visible graphs over a selected time range and offers their means to
 * other code. range_ is the one piece of selection state: set_range changes it, shows or hides the
 * panel, refills the table and then signals. The figures are not cached; rows() and range_means()
 * compute them from the store on each call. When points or visibility change, update_figures has
 * to be called for the table to follow.
 */
#include "gui/graphs/range_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/data/graph_limits.h"
#include "gui/common/texts.h"

Range_panel::Range_panel(QWidget* parent, const Data_store& store)
    : QWidget(parent), store_(store) {
  setObjectName(QStringLiteral("RangePanel"));
  table_ = new QTableWidget(0, column_count, this);
  table_->setObjectName(QStringLiteral("RangeGrid"));
  table_->setHorizontalHeaderLabels(Rs::Range_headers);
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  copy_btn_ = new QPushButton(Rs::Copy_range, this);
  copy_btn_->setObjectName(QStringLiteral("CopyRangeBtn"));
  export_btn_ = new QPushButton(Rs::Export_range, this);
  export_btn_->setObjectName(QStringLiteral("ExportRangeBtn"));
  // Forwards the click as the panel's own signal; writing the file is left to whoever is
  // connected.
  connect(export_btn_, &QPushButton::clicked, this, &Range_panel::export_requested);
  close_btn_ = new QPushButton(Rs::Close_range, this);
  close_btn_->setObjectName(QStringLiteral("CloseRangeBtn"));
  connect(copy_btn_, &QPushButton::clicked, this, &Range_panel::CopyBtnClick);
  // Closing goes through set_range, so the range is cleared and range_changed goes out, rather
  // than the widget just being hidden.
  connect(close_btn_, &QPushButton::clicked, this, [this] { set_range(std::nullopt); });
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(copy_btn_);
  buttons->addWidget(export_btn_);
  buttons->addWidget(close_btn_);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(table_, 1);
  layout->addLayout(buttons);
  setMaximumHeight(160);
  hide();
}

void Range_panel::set_range(std::optional<std::pair<double, double>> range) {
  // A range given backwards is accepted: (5, 2) becomes (2, 5).
  if (range && range->first > range->second) std::swap(range->first, range->second);
  range_ = range;
  setVisible(range_.has_value());
  update_figures();
  // Comes last, so that slots find the new range and figures in place. It is emitted even if the
  // range is unchanged, so a directly connected slot must not call set_range unconditionally.
  emit range_changed();
}

std::vector<Ksv::Range_row> Range_panel::rows() const {
  std::vector<Ksv::Range_row> out;
  if (!range_) return out;
  for (const Data_ptr& g : store_) {
    if (g->id().empty() || !g->visible()) continue;
    const Range_stats s = range_stats(g->line(), range_->first, range_->second);
    // A graph with no points in the range gets no row, rather than figures computed from nothing.
    if (s.n == 0) continue;
    out.push_back({Ksv::series_caption(g->id()), s});
  }
  return out;
}

void Range_panel::update_figures() {
  const std::vector<Ksv::Range_row> rs = rows();
  // Without a range there are no rows, and this empties the table.
  table_->setRowCount(static_cast<int>(rs.size()));
  const auto num = [](double v) { return QString::fromStdString(Ksv::format_number(v)); };
  const auto time = [](double v) { return QString::fromStdString(Ksv::elapsed_text(v)); };
  for (int r = 0; r < static_cast<int>(rs.size()); ++r) {
    const Range_stats& s = rs[static_cast<std::size_t>(r)].stats;
    // The order must follow the Column enum and the header texts.
    const QString cells[column_count] = {
        QString::fromStdString(rs[static_cast<std::size_t>(r)].caption),
        time(s.from),
        time(s.to),
        QString::number(s.n),
        num(s.mean),
        num(s.sd),
        num(s.min),
        num(s.max),
        num(s.slope_per_h)};
    // The table takes ownership of the new item and deletes the one it replaces.
    for (int c = 0; c < column_count; ++c) table_->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
}

// Applies the same conditions as rows(), so the means offered belong to the graphs listed in the
// panel. Keep the two filters in step.
std::vector<Range_means::Mean> Range_panel::range_means() const {
  std::vector<Mean> out;
  if (!range_) return out;
  for (const Data_ptr& g : store_) {
    if (g->id().empty() || !g->visible()) continue;
    const Range_stats s = range_stats(g->line(), range_->first, range_->second);
    if (s.n == 0) continue;
    const std::string caption = Ksv::series_caption(g->id());
    out.push_back({g->id(), std::u16string(caption.begin(), caption.end()), s.mean, s.n});
  }
  return out;
}

// Built from the store, not from the table cells, so it includes points added since the last
// update_figures.
QString Range_panel::text() const { return QString::fromStdString(Ksv::range_stats_text(rows())); }

void Range_panel::CopyBtnClick() { QApplication::clipboard()->setText(text()); }
