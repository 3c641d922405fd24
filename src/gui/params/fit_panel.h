#pragma once
// "Подбор коэффициентов": the parameters dialog's panel that fits the T coefficients Ro, A, B, C
// to calibration points. The points are typed into the table or taken from the chart's selected
// range ("Взять из участка"); "Подобрать" hands the four coefficients in the text form
// 0.000000E+00 to the dialog's fields and shows each point's residual. The panel writes nothing
// to a thermometer: that stays the dialog's "Записать".

#include <QGroupBox>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/stats/range_stats.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;
class Prompt_service;

class Fit_panel : public QGroupBox {
 public:
  // The thermometer's address as the dialog's edAddr holds it (nothing: not a valid address).
  using Address = std::function<std::optional<std::uint32_t>()>;
  // Puts the four coefficient texts into ed1..ed4.
  using Fill_fields = std::function<void(const std::array<QString, 4>&)>;

  Fit_panel(QWidget* parent, Prompt_service& prompts, Address address, Fill_fields fill);

  // The chart whose selected range "Взять из участка" averages over (null: none, and the button
  // is disabled); it outlives the panel or is set to null first.
  void set_range_means(const Range_means* chart);
  // Lists the thermometers whose T graph has points in the selected range as references again,
  // keeping the choice where it still is.
  void refresh_references();
  // The fit behind these field texts for calibration.csv: the comment of the last fit when the
  // texts are still those it filled in, else the empty text.
  std::string comment_for(const std::array<QString, 4>& fields) const;

  void FitBtnClick();
  void TakeRangeBtnClick();
  void AddPointBtnClick();
  void DelPointBtnClick();

 private:
  void build_ui();
  void add_row(const QString& t, const QString& r);
  void clear_result();

  Prompt_service& prompts_;
  Address address_;
  Fill_fields fill_;
  const Range_means* chart_ = nullptr;
  // The texts the last fit put into the fields, and its record.
  std::optional<std::array<QString, 4>> fitted_;
  std::string comment_;

  QComboBox* reference_box_ = nullptr;
  QTableWidget* fit_table_ = nullptr;
  QToolButton* add_point_button_ = nullptr;
  QToolButton* delete_point_button_ = nullptr;
  QPushButton* take_range_button_ = nullptr;
  QPushButton* fit_button_ = nullptr;
  QLabel* fit_result_ = nullptr;
};
