#pragma once
// The chart of the graph page and the controls that steer its axes: the value scale (a slider
// of ten scales or automatic), the time window (a frame that follows the newest point, a scroll
// bar over the record, or the whole record) and the capture of one graph that the value axis
// follows. Times are days of elapsed record time. GUI thread only.

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QHash>
#include <QPoint>
#include <QSharedPointer>
#include <QString>
#include <array>
#include <functional>

#include "core/data/data_series.h"
#include "core/settings/app_settings.h"

class QAction;
class QActionGroup;
class Elapsed_time_ticker;
class QCheckBox;
class QCustomPlot;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;
class QSlider;
class QTimer;
class Qcp_chart;

class Chart_view : public QFrame {
  Q_OBJECT

 public:
  static constexpr int scale_count = 10;
  static constexpr int frame_count = 5;
  // Caption and divisor of a scale position 0..9.
  static QString scale_label(int position);
  static double scale_divisor(int position);
  // Menu caption and length in days of a frame index 0..4.
  static QString frame_caption(int index);
  static double frame_days(int index);

  // A graph's name in the capture menu ("" for an unlinked graph).
  using Caption_of = std::function<QString(Series_id)>;

  // The chart draws on `plot`, a child of this view. The store lives as long as the view. The
  // capture menu names the graphs by `caption_of`, so the view needs nothing of the graph list.
  Chart_view(QWidget* parent, QCustomPlot* plot, Qcp_chart& chart, Data_store& store,
             Caption_of caption_of);
  // The legend names the graphs by `text` ("0000001A R (описание)"); without it, by the
  // capture menu's caption.
  void set_legend_text(Caption_of text) { legend_text_ = std::move(text); }

  // The chart's own colours: on the screen the palette's (its Base behind, its Text for the axes,
  // tick labels and legend, the grid between the two), on paper black on white. The graphs keep
  // their own colours.
  struct Colours {
    QColor background, text, grid;
  };
  static Colours screen_colours(const QPalette& palette);
  static Colours paper_colours();
  void apply_colours(const Colours& colours);

  // Start-up: MaxY, scale position (clamped to 0..9), frame (an index outside 0..4 reads as 1),
  // the initial time window, no capture and the capture menu.
  void start_up(const Chart_settings& settings);
  Chart_settings chart_settings() const;

  // Handlers.
  void TrackBarChange();
  void cbYAutoClick();
  void FrameBtnClick();
  void FramePopupItemClick(int index);
  void cbXAutoClick();
  void ScrollBarChange(int position);
  void CatchBtnClick();
  void capture_item_click(int tag);
  void reset_capture();
  void build_capture_menu();
  void follow_latest();
  void ChartClick();
  // The chart's context menu: "Время от начала записи" / "Время суток", and
  // "Температура на левой оси".
  void ChartContextPopup(const QPoint& pos);
  void set_clock_axis(bool on);
  void set_t_axis(bool on);
  // The legend of the shown graphs under the plotting area, in copies and printouts too.
  void set_legend(bool on);
  bool legend() const { return legend_; }
  // At most this many shown graphs are named in the legend; past it the legend says how many.
  static constexpr int legend_max = 32;

  // The graph of `row` is about to be deleted while `row` is selected in the graph list.
  void adjust_capture_for_delete(int selected_row);
  // Clearing the values: the start-up window, the scroll bar at 100, the "Авто" setting again.
  void reset_after_clear();
  // A graph file was swapped in: the window ends at the newest point, no capture, follow.
  void reset_after_open();
  // Re-applies the automatic axes (the whole record, "Авто" without capture) to the data.
  void update_auto_ranges();

  double newest_time() const { return store_.newest_time(); }
  int capture() const { return capture_; }
  QString capture_caption() const;
  int frame_index() const { return frame_index_; }
  double frame_length() const { return frame_length_; }
  double window_left() const { return window_left_; }
  double window_right() const { return window_right_; }
  int last_scroll_pos() const { return last_scroll_pos_; }
  double max_y() const { return max_y_; }
  bool time_auto() const { return time_auto_; }
  bool value_auto() const { return value_auto_; }
  bool clock_axis() const { return clock_; }
  bool t_axis() const { return t_axis_; }
  // Current range of the left (T) axis.
  double t_min() const;
  double t_max() const;
  // Current axis ranges.
  double time_min() const;
  double time_max() const;
  double value_min() const;
  double value_max() const;
  void set_value_range(double lower, double upper);
  void set_time_range(double lower, double upper);

  // The controls, for the page's layout and for tests.
  QCustomPlot& plot() { return *plot_; }
  QLabel& scale_caption() { return *scale_caption_; }
  QCheckBox& value_auto_box() { return *value_auto_box_; }
  QSlider& scale_slider() { return *scale_slider_; }
  QPushButton& frame_button() { return *frame_button_; }
  QPushButton& capture_button() { return *capture_button_; }
  QLabel& capture_panel() { return *capture_panel_; }
  QCheckBox& time_auto_box() { return *time_auto_box_; }
  QScrollBar& scroll_bar() { return *scroll_bar_; }
  QMenu& frame_menu() { return *frame_menu_; }
  QMenu& capture_menu() {
    fill_capture_menu();
    return *capture_menu_;
  }
  QMenu& chart_menu() { return *chart_menu_; }

 protected:
  // A palette change (a desktop theme switched, or the page's palette set) recolours the chart.
  void changeEvent(QEvent* event) override;

 private:
  void set_up_plot();
  void scroll_time(double amount);
  // The graphs linked to value 2 go to the left axis while it is on, all others to the right.
  void update_value_axes();
  void show_left_axis(bool on);
  // The captured graph is a T graph followed by the left axis, not by the right one.
  bool capture_on_left() const;
  // The menu's items are made when it is used: one per graph, with 100,000 graphs at start
  // they cost seconds (each insertion into a menu and an action group is linear).
  void fill_capture_menu();
  double margin() const { return frame_length_ / 60.0; }

  QCustomPlot* plot_;
  Qcp_chart& chart_;
  Data_store& store_;
  Caption_of caption_of_;
  Caption_of legend_text_;
  bool legend_ = true;  // [Chart] Legend
  QAction* legend_item_ = nullptr;
  // Puts the shown graphs into the legend under the plotting area (none: no legend there).
  void sync_legend();
  // The width of `text` in `font`, measured once: the legend's names and the widest time label
  // are asked for before every replot, and shaping text costs more than the rest of it.
  int text_width(const QFont& font, const QString& text);
  QFont measured_font_;
  QHash<QString, int> measured_;
  // The constructor's parts: the scale caption, "Авто", the slider, "Фрейм" and "Захват"; the
  // frame, capture and chart menus.
  void build_value_controls();
  void build_menus();

  QLabel* scale_caption_ = nullptr;
  QCheckBox* value_auto_box_ = nullptr;
  QSlider* scale_slider_ = nullptr;
  QPushButton* frame_button_ = nullptr;
  QPushButton* capture_button_ = nullptr;
  QLabel* capture_panel_ = nullptr;
  QCheckBox* time_auto_box_ = nullptr;
  QScrollBar* scroll_bar_ = nullptr;
  QMenu* frame_menu_ = nullptr;
  QMenu* capture_menu_ = nullptr;
  QMenu* chart_menu_ = nullptr;
  QAction* elapsed_item_ = nullptr;
  QAction* clock_item_ = nullptr;
  QAction* t_axis_item_ = nullptr;
  QSharedPointer<Elapsed_time_ticker> elapsed_ticker_;
  QSharedPointer<Elapsed_time_ticker> clock_ticker_;
  QActionGroup* frame_group_ = nullptr;
  QActionGroup* capture_group_ = nullptr;
  bool capture_menu_stale_ = true;
  QTimer* hover_timer_ = nullptr;
  QPoint hover_pos_;

  double max_y_ = 2000.0;
  double min_y_ = -2000.0;
  int frame_index_ = 1;
  double frame_length_ = 15.0 / 1440.0;
  double window_left_ = 0.0;
  double window_right_ = 0.0;
  int last_scroll_pos_ = 100;
  int capture_ = 0;
  bool time_auto_ = false;   // the whole record
  bool value_auto_ = false;  // automatic value axis over all shown graphs
  // The automatic ranges were fitted since they were switched on: they now move in steps.
  bool value_fitted_ = false;
  bool t_fitted_ = false;
  bool clock_ = false;   // time-of-day labels
  bool t_axis_ = false;  // T graphs on the left axis
};
