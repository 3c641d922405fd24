#pragma once
// "Статистика сбросов": a snapshot of the reset counters per thermometer, taken at every showing
// and after "Очистить". Polling goes on while it is open; new reports show at the next showing.

#include <QDialog>

class QPushButton;
class QTableWidget;
class RStats;

class TStatFrm : public QDialog {
 public:
  TStatFrm(QWidget* parent, RStats& stats);

  void ClearBtnClick();
  // Fills the grid from the counters.
  void refresh();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  RStats& stats_;
  QTableWidget* grid_ = nullptr;
  QPushButton* clear_button_ = nullptr;
  QPushButton* close_button_ = nullptr;
};
