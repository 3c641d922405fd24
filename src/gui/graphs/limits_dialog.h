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
  QLineEdit& low_edit() { return *edLow; }
  QLineEdit& high_edit() { return *edHigh; }
  QCheckBox& no_low() { return *cbNoLow; }
  QCheckBox& no_high() { return *cbNoHigh; }
  // The warning level.
  QLineEdit& warn_low_edit() { return *edWarnLow; }
  QLineEdit& warn_high_edit() { return *edWarnHigh; }
  QCheckBox& no_warn_low() { return *cbNoWarnLow; }
  QCheckBox& no_warn_high() { return *cbNoWarnHigh; }
  QLineEdit& hold_edit() { return *edHold; }
  QLineEdit& hysteresis_edit() { return *edHysteresis; }
  QLineEdit& window_edit() { return *edWindow; }
  QLineEdit& max_sd_edit() { return *edMaxSd; }
  QLineEdit& max_drift_edit() { return *edMaxDrift; }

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
  QLineEdit* edLow = nullptr;
  QLineEdit* edHigh = nullptr;
  QCheckBox* cbNoLow = nullptr;
  QCheckBox* cbNoHigh = nullptr;
  QLineEdit* edWarnLow = nullptr;
  QLineEdit* edWarnHigh = nullptr;
  QCheckBox* cbNoWarnLow = nullptr;
  QCheckBox* cbNoWarnHigh = nullptr;
  QLineEdit* edHold = nullptr;
  QLineEdit* edHysteresis = nullptr;
  QLineEdit* edWindow = nullptr;
  QLineEdit* edMaxSd = nullptr;
  QLineEdit* edMaxDrift = nullptr;
  Graph_watch result_;
};
