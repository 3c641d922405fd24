#include "gui/params/fit_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "core/calibration/fit_points.h"
#include "core/calibration/fit_text.h"
#include "core/params/calibration.h"
#include "core/text/text.h"
#include "gui/common/decimal_text.h"
#include "gui/common/prompt_service.h"
#include "gui/common/texts.h"

namespace {

enum Column : int { col_t = 0, col_r = 1, col_residual = 2 };

QString qs(const std::u16string& s) { return QString::fromStdU16String(s); }

}  // namespace

Fit_panel::Fit_panel(QWidget* parent, Prompt_service& prompts, Address address, Fill_fields fill)
    : QGroupBox(Rs::Fit_panel, parent),
      prompts_(prompts),
      address_(std::move(address)),
      fill_(std::move(fill)) {
  setObjectName(QStringLiteral("FitPnl"));
  build_ui();
  set_range_means(nullptr);
}

void Fit_panel::build_ui() {
  cbReference = new QComboBox(this);
  cbReference->setObjectName(QStringLiteral("cbReference"));
  cbReference->setToolTip(Rs::Fit_reference_hint);
  cbReference->addItem(Rs::Fit_no_reference);

  FitTable = new QTableWidget(0, 3, this);
  FitTable->setObjectName(QStringLiteral("FitTable"));
  FitTable->setHorizontalHeaderLabels({Rs::Fit_t, Rs::Fit_r, Rs::Fit_residual});
  FitTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  FitTable->verticalHeader()->setDefaultSectionSize(20);
  FitTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  // A changed point makes its residual and the summary stale.
  connect(FitTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() == col_residual) return;
    if (QTableWidgetItem* res = FitTable->item(item->row(), col_residual)) res->setText(QString());
    FitResult->clear();
  });

  const auto tool = [this](const char* name, const QString& text, const QString& hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    return b;
  };
  AddPointBtn = tool("AddPointBtn", QStringLiteral("+"), Rs::Fit_add_hint);
  DelPointBtn = tool("DelPointBtn", QStringLiteral("−"), Rs::Fit_delete_hint);
  TakeRangeBtn = new QPushButton(Rs::Fit_take, this);
  TakeRangeBtn->setObjectName(QStringLiteral("TakeRangeBtn"));
  FitBtn = new QPushButton(Rs::Fit_run, this);
  FitBtn->setObjectName(QStringLiteral("FitBtn"));
  FitBtn->setToolTip(Rs::Fit_run_hint);
  for (QPushButton* b : {TakeRangeBtn, FitBtn}) b->setAutoDefault(false);
  connect(AddPointBtn, &QToolButton::clicked, this, &Fit_panel::AddPointBtnClick);
  connect(DelPointBtn, &QToolButton::clicked, this, &Fit_panel::DelPointBtnClick);
  connect(TakeRangeBtn, &QPushButton::clicked, this, &Fit_panel::TakeRangeBtnClick);
  connect(FitBtn, &QPushButton::clicked, this, &Fit_panel::FitBtnClick);

  FitResult = new QLabel(this);
  FitResult->setObjectName(QStringLiteral("FitResult"));

  auto* ref = new QHBoxLayout;
  ref->addWidget(new QLabel(Rs::Fit_reference, this));
  ref->addWidget(cbReference, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(AddPointBtn);
  buttons->addWidget(DelPointBtn);
  buttons->addStretch(1);
  buttons->addWidget(TakeRangeBtn);
  buttons->addWidget(FitBtn);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(6, 2, 6, 4);
  l->setSpacing(3);
  l->addLayout(ref);
  l->addWidget(FitTable, 1);
  l->addLayout(buttons);
  l->addWidget(FitResult);
}

void Fit_panel::set_range_means(const Range_means* chart) {
  chart_ = chart;
  TakeRangeBtn->setEnabled(chart_ != nullptr);
  TakeRangeBtn->setToolTip(chart_ != nullptr ? Rs::Fit_take_hint : Rs::Fit_take_unavailable);
  refresh_references();
}

void Fit_panel::refresh_references() {
  const QVariant chosen = cbReference->currentData();
  cbReference->clear();
  cbReference->addItem(Rs::Fit_no_reference);
  if (chart_ == nullptr) return;
  for (const Range_means::Mean& m : Ksv::reference_graphs(*chart_))
    cbReference->addItem(qs(m.caption), QVariant::fromValue(m.id.address));
  const int again = chosen.isValid() ? cbReference->findData(chosen) : -1;
  cbReference->setCurrentIndex(std::max(again, 0));
}

void Fit_panel::add_row(const QString& t, const QString& r) {
  const int row = FitTable->rowCount();
  FitTable->insertRow(row);
  FitTable->setItem(row, col_t, new QTableWidgetItem(t));
  FitTable->setItem(row, col_r, new QTableWidgetItem(r));
  auto* res = new QTableWidgetItem;
  res->setFlags(res->flags() & ~Qt::ItemIsEditable);
  FitTable->setItem(row, col_residual, res);
}

void Fit_panel::clear_result() {
  for (int row = 0; row < FitTable->rowCount(); ++row)
    if (QTableWidgetItem* res = FitTable->item(row, col_residual)) res->setText(QString());
  FitResult->clear();
  FitResult->setToolTip(QString());
}

void Fit_panel::AddPointBtnClick() {
  add_row(QString(), QString());
  FitTable->setCurrentCell(FitTable->rowCount() - 1, col_t);
}

void Fit_panel::DelPointBtnClick() {
  std::set<int> rows;
  for (const QTableWidgetItem* item : FitTable->selectedItems()) rows.insert(item->row());
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) FitTable->removeRow(*it);
  clear_result();
}

void Fit_panel::TakeRangeBtnClick() {
  if (chart_ == nullptr) return;
  const std::optional<std::uint32_t> address = address_();
  if (!address) {
    prompts_.error(this, Rs::Bad_address);
    return;
  }
  const QVariant ref = cbReference->currentData();
  const Ksv::Range_point p = Ksv::take_range_point(
      *chart_, *address, ref.isValid() ? std::optional(ref.value<std::uint32_t>()) : std::nullopt);
  if (!p.ok()) {
    prompts_.error(this, qs(p.error));
    return;
  }
  add_row(p.t ? qs(Ksv::fit_number(*p.t, 4)) : QString(), qs(Ksv::fit_number(p.r, 6)));
}

void Fit_panel::FitBtnClick() {
  // Empty rows go first, so that a point's number in a message is its row.
  for (int row = FitTable->rowCount() - 1; row >= 0; --row) {
    const auto blank = [&](int col) {
      const QTableWidgetItem* item = FitTable->item(row, col);
      return item == nullptr || item->text().trimmed().isEmpty();
    };
    if (blank(col_t) && blank(col_r)) FitTable->removeRow(row);
  }
  std::vector<std::array<std::u16string, 2>> texts;
  for (int row = 0; row < FitTable->rowCount(); ++row) {
    std::array<std::u16string, 2> t;
    for (int col : {col_t, col_r})
      if (const QTableWidgetItem* item = FitTable->item(row, col))
        t[col] = decimal_text(item->text()).toStdU16String();
    texts.push_back(std::move(t));
  }
  clear_result();
  const Ksv::Fit_rows rows = Ksv::parse_fit_rows(texts);
  if (!rows.ok()) {
    prompts_.error(this, qs(rows.error));
    return;
  }
  const Ksv::Cvd_fit f = Ksv::fit_cvd(rows.points);
  if (!f.ok()) {
    prompts_.error(this, qs(f.error));
    return;
  }
  for (int row = 0; row < FitTable->rowCount(); ++row)
    FitTable->item(row, col_residual)
        ->setText(qs(Ksv::fit_number(f.residual_mk[static_cast<std::size_t>(row)], 2)));
  FitResult->setText(
      Rs::Fit_result.arg(qs(Ksv::fit_number(f.rms_mk, 2)), qs(Ksv::fit_number(f.max_mk, 2))));
  FitResult->setToolTip(
      f.u ? Rs::Fit_uncertainties.arg(qs(Ksv::fit_number_e(f.u->ro)), qs(Ksv::fit_number_e(f.u->a)),
                                      qs(Ksv::fit_number_e(f.u->b)), qs(Ksv::fit_number_e(f.u->c)))
          : Rs::Fit_no_uncertainties);
  const std::array<QString, 4> fields = {qs(Ksv::coeff_text(f.k.ro)), qs(Ksv::coeff_text(f.k.a)),
                                         qs(Ksv::coeff_text(f.k.b)), qs(Ksv::coeff_text(f.k.c))};
  fitted_ = fields;
  comment_ = Ksv::fit_comment(rows.points, f);
  fill_(fields);
}

std::string Fit_panel::comment_for(const std::array<QString, 4>& fields) const {
  if (!fitted_) return {};
  for (int i = 0; i < 4; ++i)
    if (fields[i].trimmed() != (*fitted_)[i]) return {};
  return comment_;
}
