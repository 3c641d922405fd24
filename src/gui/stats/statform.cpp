/*
 * Builds a fixed-size dialog with a table of reset counters, one row per thermometer, with the
 * reset causes between the address and the total. The constructor lays out widgets and headers
 * once and ends with a first fill; after that refresh() copies the entries out of the shared
 * RStats and rebuilds the cells. Showing the dialog and clearing the counters both lead there, so
 * the table is a snapshot that does not follow the counters in between.
 */
#include "gui/stats/statform.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/protocol/ksv.h"
#include "core/stats/rstats.h"
#include "core/text/text.h"
#include "gui/common/dialog_font.h"
#include "gui/common/filled_header.h"
#include "gui/common/screen_fit.h"
#include "gui/common/texts.h"

namespace {
constexpr int columns = 8;
}

TStatFrm::TStatFrm(QWidget* parent, RStats& stats) : QDialog(parent), stats_(stats) {
  setWindowTitle(Rs::Reset_stats);
  set_close_only_border(this);

  grid_ = new QTableWidget(1, columns, this);
  grid_->setObjectName(QStringLiteral("Grid"));
  const QFont f = dialog_font(12);
  grid_->setFont(f);
  // The columns are narrower than the grid: past the last one the header shows background.
  grid_->setHorizontalHeader(new Filled_header(Qt::Horizontal, grid_));
  grid_->horizontalHeader()->setSectionsClickable(true);
  grid_->horizontalHeader()->setHighlightSections(true);
  grid_->horizontalHeader()->setFont(f);
  grid_->verticalHeader()->hide();
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->verticalHeader()->setDefaultSectionSize(20);
  grid_->setFixedHeight(225);
  // Headers with their hints; the header view shows a column's hint under the pointer.
  for (int c = 0; c < columns; ++c) {
    QString title, hint;
    if (c == 0) {
      title = Rs::Thermometer;
      hint = Rs::Thermometer_hint;
    } else if (c == 7) {
      title = Rs::Total;
      hint = Rs::Total_hint;
    } else {
      // Column c stands for cause c - 1, so columns 1 to 6 ask for causes 0 to 5. The list of
      // counts in refresh() has to keep the same order, or numbers end up under the wrong header.
      title = QString::fromLatin1(Ksv::reset_cause_name(static_cast<unsigned>(c - 1)));
      hint = QString::fromStdU16String(Ksv::reset_cause_hint(static_cast<unsigned>(c - 1)));
    }
    auto* item = new QTableWidgetItem(title);
    item->setToolTip(hint);
    grid_->setHorizontalHeaderItem(c, item);
    // The widths add up to 128 + 7 * 64 = 576, less than the dialog's 608.
    grid_->setColumnWidth(c, c == 0 ? 128 : 64);
  }

  clear_button_ = new QPushButton(Rs::Clear, this);
  clear_button_->setObjectName(QStringLiteral("ClearBtn"));
  close_button_ = new QPushButton(Rs::Close, this);
  close_button_->setObjectName(QStringLiteral("CloseBtn"));
  for (QPushButton* b : {clear_button_, close_button_}) {
    b->setMinimumWidth(90);
    // Push buttons in a QDialog are auto-default otherwise, and Enter could then press the one
    // that clears the counters.
    b->setAutoDefault(false);
  }
  connect(clear_button_, &QPushButton::clicked, this, &TStatFrm::ClearBtnClick);
  connect(close_button_, &QPushButton::clicked, this, &TStatFrm::accept);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(10, 0, 10, 0);
  buttons->addWidget(clear_button_);
  buttons->addStretch(1);
  buttons->addWidget(close_button_);

  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(0, 0, 0, 0);
  main->addWidget(grid_);
  main->addStretch(1);
  main->addLayout(buttons);
  main->addStretch(1);
  fix_dialog_size(this, QSize(608, 282));
  Screen_fit::install(*this);
  refresh();
}

void TStatFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored; the snapshot, selection and focus then stay as they were.
  if (!event->spontaneous()) {
    refresh();
    // The grid is for reading: start on the close button, so no cell shows as current.
    grid_->setCurrentIndex(QModelIndex());
    close_button_->setFocus();
  }
}

void TStatFrm::ClearBtnClick() {
  stats_.clear();
  refresh();
}

void TStatFrm::refresh() {
  const std::vector<RStats::Entry> entries = stats_.entries();
  const auto cell = [](const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
  };
  // Deletes the old cell items but keeps the header items and their hints, which clear() would
  // remove too.
  grid_->clearContents();
  if (entries.empty()) {
    grid_->setRowCount(1);
    for (int c = 0; c < columns; ++c) grid_->setItem(0, c, cell(QString()));
    return;
  }
  grid_->setRowCount(static_cast<int>(entries.size()));
  for (int r = 0; r < static_cast<int>(entries.size()); ++r) {
    const RStats::Entry& e = entries[static_cast<std::size_t>(r)];
    grid_->setItem(r, 0, cell(QString::fromStdU16String(Ksv::hex8(e.address))));
    // counts[0] goes to column 1 and counts[6], the total, to column 7.
    const std::uint32_t counts[7] = {e.undef, e.ext, e.pwr, e.wdt, e.soft, e.flash, e.total};
    for (int c = 0; c < 7; ++c) grid_->setItem(r, c + 1, cell(QString::number(counts[c])));
  }
}
