#pragma once
// The graph list: one row per graph of the store, in store order, where the user links, colours,
// shows, hides, adds and deletes graphs. Rows are numbered from 1 (row n is graph n - 1); row 0
// is the header. GUI thread only.

#include <QComboBox>
#include <QHeaderView>
#include <QStringList>
#include <QTableWidget>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/data/data_series.h"

class Graph_limits;
class Net_config;
class Prompt_service;
class QAction;
class QMenu;
class QPushButton;

// The link chooser; tells when its list closes, whether or not an entry was picked (a pick, Esc
// or a click outside). It tells after the close has been handled, so that a picked entry is
// already the current one.
class Link_combo : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;
  void showPopup() override;
 signals:
  void closed_up();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* popup_ = nullptr;
};

class Graph_list : public QWidget {
  Q_OBJECT

 public:
  enum Column {
    col_number = 0,
    col_link = 1,
    col_colour = 2,
    col_visible = 3,
    col_value = 4,
    col_stable = 5  // "✓" while the graph is stable; its figures in the tooltip
  };
  static constexpr int column_count = 6;
  // Selected-row highlight, RGB 232, 243, 255.
  static QColor highlight_color() { return QColor(232, 243, 255); }
  // The value cell of a graph outside its limits.
  static QColor alarm_color() { return QColor(255, 120, 120); }

  Graph_list(QWidget* parent, Data_store& store, const Net_config& config, Prompt_service& prompts);

  // " 0000001A-R  ", " 0000001A-T  ", or empty for an unlinked graph.
  static QString link_caption(Series_id id);

  void init_graph_list();
  void fill_graph_rows();
  void fill_link_choices();
  int link_choice_index(int row) const;
  const std::vector<Series_id>& link_choices() const { return link_choices_; }

  int selected_row() const { return selected_row_; }
  int row_count() const;  // graph rows, without the header
  // The text of a cell (row >= 1), empty for a cell that does not exist.
  QString cell_text(int col, int row) const;
  // Column 4 of a row, written by the polling cycle.
  void set_value_text(int row, const QString& text);
  // Column 5 of a row: the stability mark.
  void set_stability_text(int row, const QString& mark);
  // The tooltip of column 5, made when it is shown (not per point).
  void set_stability_tip(std::function<QString(Series_id)> tip) { stability_tip_ = std::move(tip); }
  QString cell_tip(int col, int row) const;
  // The limits whose alarms mark value cells red; null: none. Outlives the list.
  void set_limits(const Graph_limits* limits) { limits_ = limits; }
  // The graph of a row (row >= 1), or null.
  Data_ptr graph_of_row(int row) const;
  // "Добавить" and "Удалить" (disabled while recording).
  void set_editing_enabled(bool on);
  // Closes the link chooser, if open, without applying a link (its entries may be stale).
  void cancel_link_choice();
  // The columns' widths as the user dragged them, empty while they are the list's own; a list of
  // another length sets nothing.
  std::vector<std::int32_t> column_widths() const;
  void set_column_widths(const std::vector<std::int32_t>& widths);

  // Handlers. A press on cell (col, row) of the grid with this mouse button; the right button
  // on a linked graph opens the context menu with "Пределы…".
  void GridMouseDown(int col, int row, Qt::MouseButton button);
  QMenu& context_menu() { return *context_menu_; }
  QAction& limits_action() { return *limits_action_; }
  void cbLinkCloseUp();
  void AddBtnClick();
  void DelBtnClick();

  QTableWidget& grid() { return *grid_; }
  Link_combo& link_box() { return *link_box_; }
  QPushButton& add_button() { return *add_btn_; }
  QPushButton& del_button() { return *del_btn_; }
  // The viewport rectangle of a graph cell (row >= 1), for a click.
  QRect cell_rect(int col, int row) const;

  // Draws cell (col, row >= 1) into rect.
  void draw_cell(QPainter& p, const QRect& rect, int col, int row) const;
  void draw_header(QPainter& p, const QRect& rect, int col) const;

 signals:
  // After a graph was added, removed or relinked: the capture menu is rebuilt from this.
  void graphs_changed();
  // Before the selected graph is deleted (the row of the graph about to go).
  void deleting(int selected_row);
  // A graph was shown, hidden or recoloured.
  void appearance_changed();
  // "Пределы…" was chosen for the graph of this row.
  void limits_requested(int row);
  // The user dragged a column's border.
  void columns_resized();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Cell;
  // The cells of row `index` (0-based) for a graph with this id.
  void make_row(int index, Series_id id);
  // Every value and stability cell emptied.
  void blank_values();
  bool values_written_ = false;  // some value or stability cell may hold a text

  Data_store& store_;
  const Net_config& config_;
  Prompt_service& prompts_;
  QTableWidget* grid_ = nullptr;
  Link_combo* link_box_ = nullptr;
  QPushButton* add_btn_ = nullptr;
  QPushButton* del_btn_ = nullptr;
  QStringList hints_;
  QMenu* context_menu_ = nullptr;
  QAction* limits_action_ = nullptr;
  int menu_row_ = 0;
  const Graph_limits* limits_ = nullptr;
  std::function<QString(Series_id)> stability_tip_;

  int selected_row_ = 1;
  int edit_row_ = 0, edit_col_ = 0;
  bool link_open_ = false;
  std::vector<Series_id> link_choices_;
};

// The grid's header row: icons for columns 1 to 4, "#" over the row numbers.
class Graph_header : public QHeaderView {
  Q_OBJECT
 public:
  Graph_header(Graph_list& list, QWidget* parent);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;

 private:
  Graph_list& list_;
};
