#pragma once
// The page "Состояние": one row per thermometer of the network configuration with its exchange
// counters since the recording started or the values were cleared. The model reads the core's
// counters when asked; nothing happens per reply. While the page is shown it refreshes at most
// four times a second, and only when a counter changed or a shown age moved on. GUI thread only.

#include <QAbstractTableModel>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "core/adapter/timer.h"

class Exchange_stats;
class Graph_limits;
class Stability_watch;
class Net_config;
class QTableView;

class Net_state_model : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column {
    col_address,
    col_description,
    col_replies,
    col_timeouts,
    col_invalid,
    col_status_errors,
    col_resets,
    col_r,
    col_t,
    col_last_reply,
    col_age,
    col_share,
    col_stable,  // "R ✓", "T ✓" for the lines now stable
    column_count
  };
  // Background of a silent thermometer's row.
  static QColor silent_color() { return QColor(255, 190, 190); }
  // Background of a row with an alarm shown (raised and not acknowledged) on R or T.
  static QColor alarm_color() { return QColor(235, 90, 90); }
  // The limits and stability of the graphs; null: not shown. They outlive the model.
  void set_watch(const Graph_limits* limits, const Stability_watch* stability);

  Net_state_model(const Net_config& config, const Exchange_stats& stats, const Timer_service& clock,
                  QObject* parent);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Takes in a changed configuration (rows) and changed counters (cells); does nothing when
  // neither changed nor a shown age moved on. True when the view was told of a change.
  bool refresh();

 private:
  const Net_config& config_;
  const Exchange_stats& stats_;
  const Timer_service& clock_;
  std::vector<std::uint32_t> rows_;  // the addresses shown, in configuration order
  std::uint64_t generation_ = ~0ull;
  std::uint64_t second_ = ~0ull;  // the clock's second at the last refresh, for the ages
  const Graph_limits* limits_ = nullptr;
  const Stability_watch* stability_ = nullptr;
  std::uint64_t watch_state_ = 0;  // the alarms and marks shown at the last refresh
  std::uint64_t watch_signature() const;
  bool alarm_shown(std::uint32_t address) const;
};

class State_page : public QWidget {
  Q_OBJECT

 public:
  static constexpr unsigned refresh_ms = 250;

  State_page(QWidget* parent, const Net_config& config, const Exchange_stats& stats,
             Timer_service& clock);

  Net_state_model& model() { return *model_; }
  QTableView& view() { return *view_; }
  // The column widths as the user dragged them; empty while they follow the contents. A list
  // of another length sets nothing.
  std::vector<std::int32_t> column_widths() const;
  void set_column_widths(const std::vector<std::int32_t>& widths);

 signals:
  // The user dragged a column's border.
  void columns_resized();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  Net_state_model* model_ = nullptr;
  QTableView* view_ = nullptr;
  Timer refresh_timer_;
  bool dragged_ = false;  // the widths are the user's: no longer fitted to the contents
  void fit_columns();
};
