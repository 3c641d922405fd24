#pragma once
// The page "Графики": the graph list on the left, the chart in the centre with its time bar, the
// scale, frame, capture and recording controls on the right. It owns the main data store (on
// the page's QCustomPlot chart), the recording flag and the record time offset. The main window
// owns the toolbar actions and calls the commands below; everything runs on the GUI thread.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/data/data_series.h"
#include "core/data/graph_limits.h"
#include "core/data/wall_clock.h"
#include "core/settings/app_settings.h"
#include "gui/common/prompt_service.h"
#include "gui/graphs/print_report.h"

class Chart_view;
class Graph_list;
class Log;
class Net_config;
class Prompt_service;
class QCPItemStraightLine;
class QCustomPlot;
class QPushButton;
class Qcp_chart;
class Timer_service;

class Graphs_page : public QWidget {
  Q_OBJECT

 public:
  // `config` and `settings` are the main window's members and outlive the page.
  Graphs_page(QWidget* parent, Prompt_service& prompts, Log& log, Timer_service& clock,
              const Net_config& config, const App_settings& settings);
  ~Graphs_page() override;

  Data_store& store();

  // After the main window has read lgc.txt into store() (and added the unlinked graph if it was
  // empty): fills the list, applies MaxY, the scale position and the frame, sets the initial
  // time window, captures nothing and builds the capture menu. Points read so far count as saved.
  void start_up(const Chart_settings& chart);
  // Scale position, frame index and MaxY in use, for the close handler.
  Chart_settings chart_settings() const;

  bool recording() const { return recording_; }
  // "Запись" is enabled only while an adapter is connected.
  void set_record_enabled(bool on);
  // What "Стоп" does, when a recording is on; nothing otherwise. Not a command of the user.
  void stop_recording();
  // What "Запись" does, when no recording is on, but started by the program itself (after a
  // lost adapter came back, or at start-up): false, and no box, without a network
  // configuration.
  bool start_recording();
  // The store was filled from the journal: the list and the chart show it, and its points count
  // as unsaved.
  void show_restored();
  // X of a new point: elapsed days on the monotonic clock minus the record time offset.
  double record_time() const;
  // When a new point is measured, on the wall clock (the system's unless replaced, e.g. by
  // tests); kept beside the point for the CSV export, the clock axis and the read-out.
  Wall_time wall_time() const { return wall_clock_(); }
  void set_wall_clock(Wall_clock clock) { wall_clock_ = std::move(clock); }

  // The value column ("%8.2f") of the graphs linked to (address, 1) and (address, 2).
  void show_values(std::uint32_t address, const std::vector<float>& values);
  // Judges the values of (address, 1) and (address, 2) against their graphs' limits: a crossing
  // is logged once ("alarm: ..."), marks the value cell red and is told by alarm_changed; the
  // return inside is logged ("alarm cleared: ...") and told too. Nothing to do without limits.
  void check_limits(std::uint32_t address, const std::vector<float>& values);
  // Sets the limits of a graph (none on both sides removes them), redraws its limit lines.
  void set_limits(Series_id id, const Limit_pair& limits);
  Graph_limits& limits() { return limits_; }
  // Every alarm is forgotten (a new recording, cleared values): cells and status are cleared.
  void reset_alarms();
  // The dashed lines drawn for the limits of the shown graphs, for tests.
  const std::vector<QCPItemStraightLine*>& limit_lines() const { return limit_lines_; }
  // The handler of "Пределы…" on a row.
  void LimitsActionExecute(int row);

  // Keeps the view on the newest data; the replot it asks for is queued and coalesced.
  void follow_latest();
  // The network configuration changed: the link choices are rebuilt from it on the next use.
  void graph_config_changed();

  // The folder the open, save and export dialogs start in: the folder of the last file chosen
  // ([PrevSettings] Dir), or the user's documents folder while there is none.
  void set_last_dir(const QString& dir) { last_dir_ = dir; }
  QString last_dir() const { return last_dir_; }

  // Toolbar commands.
  void open_graphs();
  // Opens this file as "Открыть" does after its dialog (the command line's file), asking first
  // whether unsaved points may go.
  void open_file(const QString& file);
  void save_graphs();
  void print_chart();
  void copy_chart();
  void export_values();

  // When points were added since the last save, open or clear: asks whether to save them
  // (Yes saves through the save dialog). False means: do not close.
  bool confirm_discard();
  // Treats the points in the store as saved (e.g. after the close handler wrote lgc.txt).
  void mark_saved();
  // Points were added since the last save, open, clear or mark_saved.
  bool unsaved() const;

  // The parts of the page, for the main window's layout needs and for tests.
  Graph_list& graph_list() { return *list_; }
  Chart_view& chart_view() { return *view_; }
  QCustomPlot& plot();
  QPushButton& record_button() { return *record_btn_; }
  QPushButton& clear_button() { return *clear_btn_; }

  // The handlers of the page's own buttons.
  void RecordBtnClick();
  void ClearBtnClick();

 signals:
  // Main window: DataTimer on/off; disable "Сеть", "Открыть", "Сохранить", "Экспорт" while on.
  void recording_changed(bool on);
  // Text for the third status bar panel (the clicked point).
  void readout_changed(const QString& text);
  // The alarm of a graph: "Тревога: <caption> <value>", or empty when it is over.
  void alarm_changed(Series_id id, const QString& text);
  // The user pressed "Запись" or "Стоп".
  void record_command();
  // Graphs were added, deleted, linked, recoloured, shown or hidden.
  void graphs_edited();
  // The values were cleared ("Очистка"), a graph file was opened into the store, or the store
  // was saved to a graph file.
  void values_cleared();
  void file_opened();
  void values_saved();

 private:
  bool save_to_file();
  Prompt_service::File_dialog file_dialog(const QString& title) const;
  Prompt_service::File_dialog graph_file_dialog(const QString& title, bool save) const;
  std::optional<QString> choose_file(const Prompt_service::File_dialog& d, bool save);
  void open_graph_file(const QString& file);
  // What the printed page shows besides the chart.
  Report report() const;
  QString file_name_;  // saved to or opened last
  void point_click(Chart_line& line, int index);
  void set_record_offset();
  void set_recording(bool on);
  void update_record_button();
  void tell_change(Series_id id, const Graph_limits::Change& change, double value);
  void update_limit_lines();
  void follow_value_axes();

  Prompt_service& prompts_;
  Log& log_;
  Timer_service& clock_;
  const Net_config& config_;
  const App_settings& settings_;

  // Declared before the store: the store's lines leave the chart while it still exists.
  std::unique_ptr<Qcp_chart> chart_;
  std::unique_ptr<Data_store> store_;
  Graph_list* list_ = nullptr;
  Chart_view* view_ = nullptr;
  QPushButton* record_btn_ = nullptr;
  QPushButton* clear_btn_ = nullptr;

  Graph_limits limits_;
  std::vector<QCPItemStraightLine*> limit_lines_;
  std::vector<std::weak_ptr<Data_series>> limit_graphs_;  // the graph of each limit line

  bool recording_ = false;
  double record_offset_ = 0.0;  // days
  Wall_clock wall_clock_ = system_wall_time;
  QString last_dir_;
};
