#pragma once
// The page "Графики": the graph list on the left, the chart in the centre with its time bar, the
// scale, frame, capture and recording controls on the right. It shows the session's data store
// (on the chart it is given, whose widget it lays out) and sends the session the user's
// recording commands; it observes the session for the recording state, the values and the
// limits. The main window owns the toolbar actions and calls the commands below; everything
// runs on the GUI thread.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/data/data_series.h"
#include "core/data/graph_limits.h"
#include "core/data/wall_clock.h"
#include "core/session/session.h"
#include "core/settings/app_settings.h"
#include "gui/common/prompt_service.h"
#include "gui/graphs/limits_prompt.h"
#include "gui/graphs/print_report.h"

class Chart_view;
class Graph_list;
class Log;
class Net_config;
class Prompt_service;
class QCPItemRect;
class QCPItemStraightLine;
class Range_panel;
class QCustomPlot;
class QLabel;
class QPushButton;
class QSplitter;
class QVBoxLayout;
class Qcp_chart;
class Timer_service;

class Graphs_page : public QWidget {
  Q_OBJECT

 public:
  // The session and the chart (the one its store draws on) outlive the page.
  Graphs_page(QWidget* parent, Prompt_service& prompts, Session& session, Qcp_chart& chart);
  ~Graphs_page() override;

  Data_store& store();
  Session& session() { return session_; }

  // After the main window has read lgc.txt into store() (and added the unlinked graph if it was
  // empty): fills the list, applies MaxY, the scale position and the frame, sets the initial
  // time window, captures nothing and builds the capture menu. Points read so far count as saved.
  void start_up(const Chart_settings& chart);
  // Scale position, frame index and MaxY in use, for the close handler.
  Chart_settings chart_settings() const;

  bool recording() const { return session_.recording(); }
  // "Запись" is enabled only while an adapter is connected.
  void set_record_enabled(bool on);
  // What "Стоп" does, when a recording is on; nothing otherwise.
  void stop_recording() { session_.stop_recording(); }
  // The store was filled from the journal: the list and the chart show it, and its points count
  // as unsaved.
  void show_restored();
  // Points came into the store's graphs from elsewhere (a followed journal): drawn, followed.
  void show_followed();
  // The session's record time, for tests.
  double record_time() const { return session_.record_time(); }

  // The value column ("%8.2f") of the graphs the measurement's values belong to.
  void show_values(const Measurement& m);
  // A value as that column shows it.
  static QString value_cell_text(float value);
  // The same for a reply's values (nothing with fewer than two).
  void show_values(std::uint32_t address, const std::vector<float>& values);
  // The tooltip of a graph's stability cell: the verdict and the window's figures.
  QString stability_tip(Series_id id) const;
  // Sets the alarm level of a graph (none on both sides and no warning removes its limits),
  // redraws its limit lines.
  void set_limits(Series_id id, const Limit_pair& limits);
  // Sets everything "Пределы…" edits: the levels, hold, hysteresis and stability bounds.
  void set_watch(Series_id id, const Graph_watch& watch);
  Graph_watch watch(Series_id id) const;
  // "Подтвердить": the shown alarms leave the banner (they stay raised; one that clears and
  // comes back is shown again).
  void AckBtnClick();
  // The banner above the chart: every shown alarm with its graph, value and since when.
  QLabel& alarm_banner() { return *banner_; }
  QWidget& alarm_banner_box() { return *banner_box_; }
  QPushButton& ack_button() { return *ack_btn_; }
  // "Статистика участка" (the chart's context menu): the figures of the visible time range, or
  // of `range` when given, in the panel under the chart, the range shaded on the chart.
  void RangeActionExecute(std::optional<std::pair<double, double>> range = std::nullopt);
  Range_panel& range_panel() { return *range_panel_; }
  QCPItemRect* range_band() const { return range_band_; }
  // The prompt "Пределы…" uses (null: the real dialog).
  void set_limits_prompt(Limits_prompt* prompt);
  Graph_limits& limits() { return session_.limits(); }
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
  // "Сохранить запись…": the recording as a recording file, whatever its name, with its events.
  void save_recording();
  void print_chart();
  void copy_chart();
  void export_values();
  // "Экспорт участка…": the points of the range panel's range only, in any export format.
  void export_range();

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
  // A setting kept in ksvmon.ini changed (limits, the folder of the last file).
  void settings_changed();
  // The session's recording went on or off.
  void recording_changed(bool on);
  // Text for the third status bar panel (the clicked point).
  void readout_changed(const QString& text);

 private:
  // The constructor's parts: the column of buttons right of the chart, the alarm banner, the
  // chart with its banner and range panel, and the graph list's signals.
  QVBoxLayout* build_buttons_column();
  void build_banner();
  QWidget* build_chart_box();
  void connect_list();
  // A graph's name in the chart's legend: "0000001A R (описание)".
  QString legend_text(Series_id id) const;
  bool save_to_file();
  // Writes the store to `file` (a recording file when `recording`, else a graph data file) and
  // counts it saved; an error is told. False when not written.
  bool write_graphs(const QString& file, const QString& title, bool recording);
  Prompt_service::File_dialog file_dialog(const QString& title) const;
  Prompt_service::File_dialog graph_file_dialog(const QString& title, bool save) const;
  std::optional<QString> choose_file(const Prompt_service::File_dialog& d, bool save);
  void open_graph_file(const QString& file);
  // What the printed page shows besides the chart.
  Report report() const;
  QString file_name_;  // saved to or opened last
  void point_click(Chart_line& line, int index);
  void update_record_button();
  void update_limit_lines();
  void show_measurement(const Measurement& m);
  void show_recording(const Recording_state& s);

  // What the page shows of the session.
  class Session_view final : public Session_observer {
   public:
    explicit Session_view(Graphs_page& page) : page_(page) {}
    void values_stored(const Measurement& m) override { page_.show_measurement(m); }
    void recording_changed(const Recording_state& s) override { page_.show_recording(s); }
    void limit_changed(Series_id, const Graph_limits::Change&, double) override;
    void alarm_acknowledged(Series_id) override;
    void stability_changed(Series_id, bool) override;
    void poll_cycle_changed(std::uint64_t ms) override;

   private:
    Graphs_page& page_;
  };
  void follow_value_axes();
  void showEvent(QShowEvent* event) override;
  void show_alarm(Series_id id, const Graph_limits::Change& c, double value);
  void update_banner();

  Prompt_service& prompts_;
  Session& session_;
  Qcp_chart& chart_;
  Data_store& store_;
  Graph_list* list_ = nullptr;
  Chart_view* view_ = nullptr;
  QSplitter* splitter_ = nullptr;
  int list_width_ = 0;               // the list's room as the user dragged it; 0: its own
  bool list_width_pending_ = false;  // applied once the splitter has its size
  QPushButton* record_btn_ = nullptr;
  QPushButton* clear_btn_ = nullptr;
  QWidget* banner_box_ = nullptr;
  QLabel* banner_ = nullptr;
  QPushButton* ack_btn_ = nullptr;
  Range_panel* range_panel_ = nullptr;
  QCPItemRect* range_band_ = nullptr;
  std::optional<double> shift_drag_from_;  // a Shift-drag's start on the time axis (days)
  void select_ranges_by_shift_drag();
  void export_store(const Data_store& store);
  void update_range_band();
  Qt_limits_prompt own_limits_prompt_;
  Limits_prompt* limits_prompt_ = &own_limits_prompt_;
  // The banner's alarms: the text shown of each graph and since when (UTC milliseconds).
  struct Shown {
    QString text;
    std::int64_t since_utc_ms;
  };
  std::map<std::pair<std::uint32_t, std::int32_t>, Shown> shown_;

  std::vector<QCPItemStraightLine*> limit_lines_;
  std::vector<std::weak_ptr<Data_series>> limit_graphs_;  // the graph of each limit line

  QString last_dir_;
  bool shown_on_ = false;  // the recording flag last told by recording_changed
  Session_view observer_{*this};
};
