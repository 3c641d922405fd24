#pragma once
// "Статистика участка": the statistics of a selected time range for every shown graph (from,
// to, n, mean, standard deviation, min, max, slope per hour), under the chart, with
// "Копировать" (tab-separated text to the clipboard). Its means are what the calibration
// calculator can take as Rx1 or Rx2 (Range_means). GUI thread only.

#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "core/data/data_series.h"
#include "core/stats/range_stats.h"

class QPushButton;
class QTableWidget;

class Range_panel : public QWidget, public Range_means {
  Q_OBJECT

 public:
  enum Column { col_graph, col_from, col_to, col_n, col_mean, col_sd, col_min, col_max, col_slope };
  static constexpr int column_count = 9;

  // `store` outlives the panel.
  Range_panel(QWidget* parent, const Data_store& store);

  // Shows the figures of [from, to] (days of record time), or hides the panel without a range.
  void set_range(std::optional<std::pair<double, double>> range);
  std::optional<std::pair<double, double>> range() const { return range_; }
  // The figures again (points added, graphs shown or hidden).
  void update_figures();

  // Range_means
  std::vector<Mean> range_means() const override;

  QTableWidget& table() { return *table_; }
  QPushButton& copy_button() { return *copy_btn_; }
  QPushButton& export_button() { return *export_btn_; }
  // "Копировать": the table as tab-separated text.
  void CopyBtnClick();
  QString text() const;

 signals:
  // The range was set or cleared (the chart draws its band).
  void range_changed();
  // "Экспорт участка…": the range's points to a file.
  void export_requested();

 private:
  std::vector<Ksv::Range_row> rows() const;

  const Data_store& store_;
  std::optional<std::pair<double, double>> range_;
  QTableWidget* table_ = nullptr;
  QPushButton* copy_btn_ = nullptr;
  QPushButton* close_btn_ = nullptr;
  QPushButton* export_btn_ = nullptr;
};
