#pragma once
// "Пределы": the lower and upper limit of one graph, each a number or "Нет предела". Shown
// modally through the prompt service; GUI thread only.

#include <QDialog>
#include <optional>

#include "core/data/graph_limits.h"

class QCheckBox;
class QLineEdit;
class Prompt_service;

class Limits_dialog : public QDialog {
 public:
  Limits_dialog(QWidget* parent, Prompt_service& prompts, const QString& caption,
                const Limit_pair& current);

  // Checks the fields; on success keeps the result and closes with OK, otherwise tells why.
  void OkBtnClick();
  const Limit_pair& result() const { return result_; }

  QLineEdit& low_edit() { return *edLow; }
  QLineEdit& high_edit() { return *edHigh; }
  QCheckBox& no_low() { return *cbNoLow; }
  QCheckBox& no_high() { return *cbNoHigh; }

  // A limit as typed: "." or "," as the decimal point; false unless a finite number.
  static bool parse_limit(const QString& text, double& out);

 private:
  Prompt_service& prompts_;
  QLineEdit* edLow = nullptr;
  QLineEdit* edHigh = nullptr;
  QCheckBox* cbNoLow = nullptr;
  QCheckBox* cbNoHigh = nullptr;
  Limit_pair result_;
};
