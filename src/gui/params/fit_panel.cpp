/*
 * Gathers calibration points in a table, runs the core fit over them and passes the four
 * coefficient texts to the dialog through a callback. Points are typed in or taken as averages of
 * the chart's selected range; a fit reads them back as text, so the table is their store. Editing
 * a point blanks its residual and the summary, while deleting points or fitting again blanks all
 * results. The texts and comment of the last successful fit are kept apart from the table, so that
 * comment_for can tell whether given field texts are still that fit's.
 */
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

// col_t and col_r also index the text pairs built in FitBtnClick, so they must stay 0 and 1.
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
  // Needs the widgets of build_ui; it gives the take button its disabled state and matching hint
  // until a chart is set.
  set_range_means(nullptr);
}

void Fit_panel::build_ui() {
  reference_box_ = new QComboBox(this);
  reference_box_->setObjectName(QStringLiteral("cbReference"));
  reference_box_->setToolTip(Rs::Fit_reference_hint);
  reference_box_->addItem(Rs::Fit_no_reference);

  fit_table_ = new QTableWidget(0, 3, this);
  fit_table_->setObjectName(QStringLiteral("FitTable"));
  fit_table_->setHorizontalHeaderLabels({Rs::Fit_t, Rs::Fit_r, Rs::Fit_residual});
  fit_table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  fit_table_->verticalHeader()->setDefaultSectionSize(20);
  fit_table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // A changed point makes its residual and the summary stale.
  connect(fit_table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Writing a residual fires itemChanged too; without this return the residuals of a fit would
    // be wiped as they are written.
    if (item->column() == col_residual) return;
    // add_row sets the residual cell last, so a row being built may not have it yet.
    if (QTableWidgetItem* res = fit_table_->item(item->row(), col_residual))
      res->setText(QString());
    // The label is created further down in build_ui; the table starts with no rows, so no change
    // can arrive before it exists.
    fit_result_->clear();
  });

  const auto tool = [this](const char* name, const QString& text, const QString& hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    return b;
  };
  add_point_button_ = tool("AddPointBtn", QStringLiteral("+"), Rs::Fit_add_hint);
  delete_point_button_ = tool("DelPointBtn", QStringLiteral("−"), Rs::Fit_delete_hint);
  take_range_button_ = new QPushButton(Rs::Fit_take, this);
  take_range_button_->setObjectName(QStringLiteral("TakeRangeBtn"));
  fit_button_ = new QPushButton(Rs::Fit_run, this);
  fit_button_->setObjectName(QStringLiteral("FitBtn"));
  fit_button_->setToolTip(Rs::Fit_run_hint);
  // Push buttons in a QDialog are auto-default, so Enter could otherwise press one of these.
  for (QPushButton* b : {take_range_button_, fit_button_}) b->setAutoDefault(false);
  connect(add_point_button_, &QToolButton::clicked, this, &Fit_panel::AddPointBtnClick);
  connect(delete_point_button_, &QToolButton::clicked, this, &Fit_panel::DelPointBtnClick);
  connect(take_range_button_, &QPushButton::clicked, this, &Fit_panel::TakeRangeBtnClick);
  connect(fit_button_, &QPushButton::clicked, this, &Fit_panel::FitBtnClick);

  fit_result_ = new QLabel(this);
  fit_result_->setObjectName(QStringLiteral("FitResult"));

  auto* ref = new QHBoxLayout;
  ref->addWidget(new QLabel(Rs::Fit_reference, this));
  ref->addWidget(reference_box_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add_point_button_);
  buttons->addWidget(delete_point_button_);
  buttons->addStretch(1);
  buttons->addWidget(take_range_button_);
  buttons->addWidget(fit_button_);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(6, 2, 6, 4);
  l->setSpacing(3);
  l->addLayout(ref);
  l->addWidget(fit_table_, 1);
  l->addLayout(buttons);
  l->addWidget(fit_result_);
}

void Fit_panel::set_range_means(const Range_means* chart) {
  chart_ = chart;
  take_range_button_->setEnabled(chart_ != nullptr);
  take_range_button_->setToolTip(chart_ != nullptr ? Rs::Fit_take_hint : Rs::Fit_take_unavailable);
  refresh_references();
}

void Fit_panel::refresh_references() {
  // The choice is remembered by address, not by index: if the second of two thermometers is chosen
  // and the first drops out, it is found again at index 1 instead of 2.
  const QVariant chosen = reference_box_->currentData();
  reference_box_->clear();
  // This entry carries no data, so its QVariant is invalid, which stands for "no reference" here
  // and in TakeRangeBtnClick.
  reference_box_->addItem(Rs::Fit_no_reference);
  if (chart_ == nullptr) return;
  for (const Range_means::Mean& m : Ksv::reference_graphs(*chart_))
    reference_box_->addItem(qs(m.caption), QVariant::fromValue(m.id.address));
  const int again = chosen.isValid() ? reference_box_->findData(chosen) : -1;
  // findData gives -1 for a reference that has gone; max turns that into 0, the "no reference"
  // entry.
  reference_box_->setCurrentIndex(std::max(again, 0));
}

void Fit_panel::add_row(const QString& t, const QString& r) {
  const int row = fit_table_->rowCount();
  fit_table_->insertRow(row);
  fit_table_->setItem(row, col_t, new QTableWidgetItem(t));
  fit_table_->setItem(row, col_r, new QTableWidgetItem(r));
  auto* res = new QTableWidgetItem;
  // Residuals are results, so the user cannot type into them.
  res->setFlags(res->flags() & ~Qt::ItemIsEditable);
  fit_table_->setItem(row, col_residual, res);
}

void Fit_panel::clear_result() {
  for (int row = 0; row < fit_table_->rowCount(); ++row)
    if (QTableWidgetItem* res = fit_table_->item(row, col_residual)) res->setText(QString());
  fit_result_->clear();
  fit_result_->setToolTip(QString());
}

void Fit_panel::AddPointBtnClick() {
  add_row(QString(), QString());
  fit_table_->setCurrentCell(fit_table_->rowCount() - 1, col_t);
}

void Fit_panel::DelPointBtnClick() {
  // selectedItems returns one item per cell, so the set reduces a selected row to one number.
  std::set<int> rows;
  for (const QTableWidgetItem* item : fit_table_->selectedItems()) rows.insert(item->row());
  // Removal runs from the highest row down, since removing a row shifts those below it. With rows
  // 1 and 3 selected, removing 1 first would make 3 point at the former row 4.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) fit_table_->removeRow(*it);
  // The remaining residuals came from a fit that included the deleted points.
  clear_result();
}

void Fit_panel::TakeRangeBtnClick() {
  if (chart_ == nullptr) return;
  const std::optional<std::uint32_t> address = address_();
  if (!address) {
    prompts_.error(this, Rs::Bad_address);
    return;
  }
  const QVariant ref = reference_box_->currentData();
  const Ksv::Range_point p = Ksv::take_range_point(
      *chart_, *address, ref.isValid() ? std::optional(ref.value<std::uint32_t>()) : std::nullopt);
  if (!p.ok()) {
    prompts_.error(this, qs(p.error));
    return;
  }
  // A point without a temperature leaves that cell empty for the user to fill in.
  add_row(p.t ? qs(Ksv::fit_number(*p.t, 4)) : QString(), qs(Ksv::fit_number(p.r, 6)));
}

void Fit_panel::FitBtnClick() {
  // Empty rows go first, so that a point's number in a message is its row.
  for (int row = fit_table_->rowCount() - 1; row >= 0; --row) {
    const auto blank = [&](int col) {
      const QTableWidgetItem* item = fit_table_->item(row, col);
      return item == nullptr || item->text().trimmed().isEmpty();
    };
    if (blank(col_t) && blank(col_r)) fit_table_->removeRow(row);
  }
  std::vector<std::array<std::u16string, 2>> texts;
  for (int row = 0; row < fit_table_->rowCount(); ++row) {
    std::array<std::u16string, 2> t;
    for (int col : {col_t, col_r})
      if (const QTableWidgetItem* item = fit_table_->item(row, col))
        t[col] = decimal_text(item->text()).toStdU16String();
    texts.push_back(std::move(t));
  }
  // Cleared before parsing, so a failed fit leaves no old figures beside the new points. fitted_
  // and comment_ stay, as the dialog's fields are not touched on failure either.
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
  // Residuals are matched to rows by position, which relies on the blank rows having been removed
  // and on one point per remaining row.
  for (int row = 0; row < fit_table_->rowCount(); ++row)
    fit_table_->item(row, col_residual)
        ->setText(qs(Ksv::fit_number(f.residual_mk[static_cast<std::size_t>(row)], 2)));
  fit_result_->setText(
      Rs::Fit_result.arg(qs(Ksv::fit_number(f.rms_mk, 2)), qs(Ksv::fit_number(f.max_mk, 2))));
  fit_result_->setToolTip(
      f.u ? Rs::Fit_uncertainties.arg(qs(Ksv::fit_number_e(f.u->ro)), qs(Ksv::fit_number_e(f.u->a)),
                                      qs(Ksv::fit_number_e(f.u->b)), qs(Ksv::fit_number_e(f.u->c)))
          : Rs::Fit_no_uncertainties);
  // The same strings go to the fields and into fitted_, so comment_for can compare text with text
  // and needs no number parsing.
  const std::array<QString, 4> fields = {qs(Ksv::coeff_text(f.k.ro)), qs(Ksv::coeff_text(f.k.a)),
                                         qs(Ksv::coeff_text(f.k.b)), qs(Ksv::coeff_text(f.k.c))};
  fitted_ = fields;
  comment_ = Ksv::fit_comment(rows.points, f);
  fill_(fields);
}

// The comparison is textual apart from outer spaces: a field changed from 1.000000E+00 to 1.0 no
// longer matches, though the number is the same. One differing field is enough to drop the
// comment.
std::string Fit_panel::comment_for(const std::array<QString, 4>& fields) const {
  if (!fitted_) return {};
  for (int i = 0; i < 4; ++i)
    if (fields[i].trimmed() != (*fitted_)[i]) return {};
  return comment_;
}
