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

  Grid = new QTableWidget(1, columns, this);
  Grid->setObjectName(QStringLiteral("Grid"));
  const QFont f = dialog_font(12);
  Grid->setFont(f);
  // The columns are narrower than the grid: past the last one the header shows background.
  Grid->setHorizontalHeader(new Filled_header(Qt::Horizontal, Grid));
  Grid->horizontalHeader()->setSectionsClickable(true);
  Grid->horizontalHeader()->setHighlightSections(true);
  Grid->horizontalHeader()->setFont(f);
  Grid->verticalHeader()->hide();
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->verticalHeader()->setDefaultSectionSize(20);
  Grid->setFixedHeight(225);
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
      title = QString::fromLatin1(Ksv::reset_cause_name(static_cast<unsigned>(c - 1)));
      hint = QString::fromStdU16String(Ksv::reset_cause_hint(static_cast<unsigned>(c - 1)));
    }
    auto* item = new QTableWidgetItem(title);
    item->setToolTip(hint);
    Grid->setHorizontalHeaderItem(c, item);
    Grid->setColumnWidth(c, c == 0 ? 128 : 64);
  }

  ClearBtn = new QPushButton(Rs::Clear, this);
  ClearBtn->setObjectName(QStringLiteral("ClearBtn"));
  CloseBtn = new QPushButton(Rs::Close, this);
  CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
  for (QPushButton* b : {ClearBtn, CloseBtn}) {
    b->setMinimumWidth(90);
    b->setAutoDefault(false);
  }
  connect(ClearBtn, &QPushButton::clicked, this, &TStatFrm::ClearBtnClick);
  connect(CloseBtn, &QPushButton::clicked, this, &TStatFrm::accept);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(10, 0, 10, 0);
  buttons->addWidget(ClearBtn);
  buttons->addStretch(1);
  buttons->addWidget(CloseBtn);

  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(0, 0, 0, 0);
  main->addWidget(Grid);
  main->addStretch(1);
  main->addLayout(buttons);
  main->addStretch(1);
  fix_dialog_size(this, QSize(608, 282));
  Screen_fit::install(*this);
  refresh();
}

void TStatFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) {
    refresh();
    // The grid is for reading: start on the close button, so no cell shows as current.
    Grid->setCurrentIndex(QModelIndex());
    CloseBtn->setFocus();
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
  Grid->clearContents();
  if (entries.empty()) {
    Grid->setRowCount(1);
    for (int c = 0; c < columns; ++c) Grid->setItem(0, c, cell(QString()));
    return;
  }
  Grid->setRowCount(static_cast<int>(entries.size()));
  for (int r = 0; r < static_cast<int>(entries.size()); ++r) {
    const RStats::Entry& e = entries[static_cast<std::size_t>(r)];
    Grid->setItem(r, 0, cell(QString::fromStdU16String(Ksv::hex8(e.address))));
    const std::uint32_t counts[7] = {e.undef, e.ext, e.pwr, e.wdt, e.soft, e.flash, e.total};
    for (int c = 0; c < 7; ++c) Grid->setItem(r, c + 1, cell(QString::number(counts[c])));
  }
}
