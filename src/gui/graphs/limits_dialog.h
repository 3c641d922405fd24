#pragma once
// "Пределы": the alarm and the warning level of one graph (lower and upper limit each, a
// number or "Нет предела"), the hold time and the hysteresis, and the stability bounds (window
// in minutes, largest standard deviation, largest drift; empty bounds are not judged). Shown
// modally through Qt_limits_prompt; GUI thread only.

#include <QDialog>
#include <optional>

#include "gui/graphs/limits_prompt.h"

class QCheckBox;
class QLineEdit;
class Prompt_service;

class Limits_dialog : public QDialog {
 public:
  Limits_dialog(QWidget* parent, Prompt_service& prompts, const QString& caption,
                const Graph_watch& current);

  // Checks the fields; on success keeps the result and closes with OK, otherwise tells why.
  void OkBtnClick();
  const Graph_watch& result() const { return result_; }

  // The alarm level.
  QLineEdit& low_edit() { return *low_edit_; }
  QLineEdit& high_edit() { return *high_edit_; }
  QCheckBox& no_low() { return *no_low_box_; }
  QCheckBox& no_high() { return *no_high_box_; }
  // The warning level.
  QLineEdit& warn_low_edit() { return *warn_low_edit_; }
  QLineEdit& warn_high_edit() { return *warn_high_edit_; }
  QCheckBox& no_warn_low() { return *no_warn_low_box_; }
  QCheckBox& no_warn_high() { return *no_warn_high_box_; }
  QLineEdit& hold_edit() { return *hold_edit_; }
  QLineEdit& hysteresis_edit() { return *hysteresis_edit_; }
  QLineEdit& window_edit() { return *window_edit_; }
  QLineEdit& max_sd_edit() { return *max_sd_edit_; }
  QLineEdit& max_drift_edit() { return *max_drift_edit_; }

  // A limit as typed: "." or "," as the decimal point; false unless a finite number.
  static bool parse_limit(const QString& text, double& out);

 private:
  struct Level_row {
    QLineEdit*& low;
    QLineEdit*& high;
    QCheckBox*& no_low;
    QCheckBox*& no_high;
  };
  bool read_level(const Level_row& row, Limit_pair& out);
  // A number in [min, max] as typed; empty gives nothing when `empty_ok`.
  bool read_number(QLineEdit* ed, double min, double max, bool empty_ok,
                   std::optional<double>& out);

  Prompt_service& prompts_;
  QLineEdit* low_edit_ = nullptr;
  QLineEdit* high_edit_ = nullptr;
  QCheckBox* no_low_box_ = nullptr;
  QCheckBox* no_high_box_ = nullptr;
  QLineEdit* warn_low_edit_ = nullptr;
  QLineEdit* warn_high_edit_ = nullptr;
  QCheckBox* no_warn_low_box_ = nullptr;
  QCheckBox* no_warn_high_box_ = nullptr;
  QLineEdit* hold_edit_ = nullptr;
  QLineEdit* hysteresis_edit_ = nullptr;
  QLineEdit* window_edit_ = nullptr;
  QLineEdit* max_sd_edit_ = nullptr;
  QLineEdit* max_drift_edit_ = nullptr;
  Graph_watch result_;
};
