#pragma once
// A measuring session: what a recording is, without a window. It owns the settings read at
// start, the event log, the link to the adapter (Net_adapter), the network configuration, the
// polling cycle, the data store (on the chart it is given: the window's, or an In_memory_chart
// without one), the journal of the recording, the graph limits, the exchange and reset
// statistics, the record clock and the recording's state: started and stopped by the user,
// paused while its adapter is away and resumed when the same adapter is back, started by itself
// on the first connection ([App] AutoRecord), cleared, restored from the journal.
//
// A measured value travels link → polling → Session::measured → store, journal, limits, and
// then the observers (the window's pages, a recorder's status, a remote view). Observers are
// told after the session's own state has changed, in the order they were added; they may send
// commands back. Single thread: the event loop's of the timer service.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/adapter/net_adapter.h"
#include "core/adapter/timer.h"
#include "core/alarms/alarm_command.h"
#include "core/alarms/alarm_event.h"
#include "core/data/chart_line.h"
#include "core/data/data_series.h"
#include "core/data/graph_limits.h"
#include "core/data/measurement.h"
#include "core/data/wall_clock.h"
#include "core/log/log.h"
#include "core/netconfig/net_config.h"
#include "core/polling/polling.h"
#include "core/session/session_journal.h"
#include "core/settings/app_settings.h"
#include "core/stats/exchange_stats.h"
#include "core/stats/rstats.h"
#include "core/stats/stability.h"

struct Recording_state {
  bool on = false;      // points are being recorded
  bool paused = false;  // not on: waiting for its lost adapter to come back
  bool operator==(const Recording_state&) const = default;
};

// What a session tells. Every function has an empty default, so an observer overrides only what
// it shows.
class Session_observer {
 public:
  virtual ~Session_observer() = default;
  // A measurement went into the store, the journal and the limits.
  virtual void values_stored(const Measurement&) {}
  virtual void recording_changed(const Recording_state&) {}
  // The exchange counters start again (a new recording, cleared values): silences are over.
  virtual void counters_restarted() {}
  // The values were cleared, or another set of graphs (a file, a restored journal) came in.
  virtual void graphs_replaced() {}
  // Connected to the adapter of this display name, or (empty name) to none.
  virtual void adapter_changed(const std::u16string& /*connected*/) {}
  // A graph's value crossed a level (raised, after its hold time) or came back inside
  // (cleared), at `value`.
  virtual void limit_changed(Series_id, const Graph_limits::Change&, double /*value*/) {}
  // The user acknowledged the shown levels of a graph (they stay raised).
  virtual void alarm_acknowledged(Series_id) {}
  // A graph became stable, or left it.
  virtual void stability_changed(Series_id, bool /*stable*/) {}
  // Every raise, clear, silence, answer again, stable and unstable, as the alarm command gets it.
  virtual void alarm_event(const Alarm_event&) {}
  // A thermometer went silent, or answered again after a silence.
  virtual void silence_changed(std::uint32_t /*address*/, bool /*silent*/) {}
  virtual void journal_changed(Journal_health) {}
  // log.txt stopped taking entries (with the system's reason) or takes them again.
  virtual void log_file_changed(bool /*writing*/, const std::u16string& /*reason*/) {}
  // One time-stamped log line, as log.txt gets it.
  virtual void log_line(const std::u16string&) {}
  // Polling stopped for a dialog that talks to a thermometer itself, and went on again.
  virtual void polling_paused_changed(bool /*paused*/) {}
  // The program options changed (Session::app_settings_changed): whoever keeps something
  // derived from them takes it again.
  virtual void settings_changed(const Start_settings&) {}
  // The time between two polls of one thermometer changed (see Session::poll_cycle_ms).
  virtual void poll_cycle_changed(std::uint64_t /*ms*/) {}
};

class Session {
 public:
  struct Deps {
    std::filesystem::path dir;  // the program folder: log.txt, journal.sqlite
    Timer_service& timers;      // polling, the link's reply timer, the record clock
    Chart& chart;               // where the store's lines are drawn; outlives the session
    std::string program_version;
    // Starts the alarm command's children; null: posix_spawn.
    Process_spawner* spawner = nullptr;
  };

  explicit Session(const Deps& deps);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Observers outlive the session or are removed before they go.
  void add_observer(Session_observer& o);
  void remove_observer(Session_observer& o);

  // The settings read at start: one object, which the parts (polling, the parameters dialog,
  // the pages) read by reference; the link keeps the timing it was given, in its own bounds.
  const Start_settings& settings() const { return settings_; }
  // Takes the settings read from ksvmon.ini (timing, net parameters, options).
  void apply_settings(const Start_settings& s);
  // The program options changed (the settings dialog edited app_settings()): the log and the
  // polling period follow, and the observers are told.
  void app_settings_changed();
  App_settings& app_settings() { return settings_.app; }

  // The parts, for the window, its dialogs and tests.
  Log& log() { return log_; }
  Net_adapter& link() { return link_; }
  Polling& polling() { return polling_; }
  RStats& stats() { return stats_; }
  Exchange_stats& exchange() { return polling_.exchange(); }
  Data_store& store() { return store_; }
  const Graph_limits& limits() const { return limits_; }
  Graph_limits& limits() { return limits_; }
  // The stability figures of every graph, kept up to date with each point.
  const Stability_watch& stability() const { return stability_; }
  Stability_watch& stability() { return stability_; }
  // [Alarms] Command, run for every alarm event.
  Alarm_command& alarm_command() { return alarm_command_; }
  const Net_config& net_config() const { return net_config_; }
  Session_journal& journal() { return journal_; }
  const std::filesystem::path& data_dir() const { return dir_; }
  Timer_service& timers() { return timers_; }

  // The network configuration in use; the polling period follows.
  void set_net_config(const Net_config& config);
  // The time between two polls of one thermometer: the polling period times the thermometers.
  std::uint64_t poll_cycle_ms() const;
  // Where two neighbouring points of a graph are further apart than this, the thermometer was
  // not heard for three poll cycles (an outage, a pause): the chart breaks the line there.
  double line_break_days() const;

  // Adapter: the link was attached to the adapter of this name, or is about to be detached.
  void adapter_connected(const std::u16string& name);
  void adapter_disconnecting();
  bool adapter_connected() const { return !adapter_.empty(); }
  const std::u16string& adapter_name() const { return adapter_; }

  // Recording. start_recording is the user's "Запись" (and [App] AutoRecord): false without a
  // network configuration. stop_recording is "Стоп". Both end a pause for a lost adapter: the
  // user decided.
  Recording_state recording_state() const { return {recording_, paused_}; }
  bool recording() const { return recording_; }
  bool start_recording();
  void stop_recording();
  // [App] AutoRecord: the first connection starts a recording.
  // Armed while the adapter is connected already (it came during the restore), the recording
  // starts at once.
  void arm_auto_record(bool on);
  // "Очистка": the points go, the record time starts at 0, a new journal recording begins.
  void clear_values();
  // Another set of graphs came into the store: a file opened, its points as they are (they
  // stay in the file, which `source` describes; none: not described), with the events it
  // brings (a recording file's).
  void file_opened(const std::optional<Journal_source>& source,
                   const std::vector<Journal_event>& events = {});
  void values_saved();
  // The open recording's events (pause, resume, alarms …), oldest first, for its recording file.
  const std::vector<Journal_event>& recording_events() { return journal_.store_journal().events(); }
  // Graphs were added, deleted, linked, recoloured, shown or hidden.
  void graphs_edited();
  // Fills the store from the journal's recording `rec` (see journal().restore); the progress
  // may cancel (then the store is as it was).
  Session_journal::Restored restore(const Journal_recording& rec,
                                    const Ksv::Progress& progress = {});

  // X of a new point: elapsed days on the monotonic clock minus the record offset.
  double record_time() const;
  Wall_time wall_time() const { return wall_clock_(); }
  void set_wall_clock(Wall_clock clock) { wall_clock_ = std::move(clock); }

  // Limits: set (judging the newest point at once: a value beyond a new level starts its hold),
  // erased with a deleted graph, alarms reset.
  void set_limits(Series_id id, const Limit_pair& limits);
  void set_limit_config(Series_id id, const Limit_config& config);
  void set_stability(Series_id id, const Stability_config& config);
  // "Подтвердить": the shown levels of every graph are acknowledged (logged, journaled, told).
  void acknowledge_alarms();
  void erase_limits(Series_id id);
  void reset_alarms();

  // A dialog holds the polling while it is open, and it goes on after: the parameters dialog,
  // which talks to the thermometers itself (told, when a recording was polling), or the settings
  // dialog (not told: it changes what the polling runs on).
  enum class Polling_hold { parameters, settings };
  void pause_polling(Polling_hold hold = Polling_hold::parameters);
  void resume_polling();
  bool polling_paused() const { return polling_paused_; }

  // A request line typed by the user; the link's outcome.
  Ksv::Exchange_status send_command(const std::string& request);

  // A measurement parsed by the polling: stamped with the record and wall-clock time, stored,
  // journaled, judged against the limits, told.
  void measured(Measurement& m);

  // The end: no more polling; the journal commits, keeping the recording restorable when
  // `keep_open`.
  void finish(bool keep_open);

 private:
  class Log_fan_out;
  template <typename F>
  void tell(F&& f);
  void set_recording(bool on);
  void restart_counters();
  void set_record_offset();
  void update_polling();
  void tell_recording();
  void update_poll_cycle();
  void check_limits(const Measurement& m);
  void tell_limit(Series_id id, const Graph_limits::Change& c, double value);
  void update_stability(const Measurement& m);
  void tell_stability(Series_id id, bool stable);
  Alarm_event event_of(std::uint32_t address, Alarm_event::Kind kind) const;
  void tell_event(const Alarm_event& e);

  std::filesystem::path dir_;
  Timer_service& timers_;
  std::vector<Session_observer*> observers_;
  Start_settings settings_;
  std::unique_ptr<Log_fan_out> log_view_;
  Log log_;
  Net_config net_config_;
  Net_adapter link_;
  RStats stats_;
  Polling polling_;
  Graph_limits limits_;
  Stability_watch stability_;
  Posix_spawner own_spawner_;
  Alarm_command alarm_command_;
  Wall_clock wall_clock_ = system_wall_time;
  // Declared after what its lines and its journal read; destroyed before the journal.
  Session_journal journal_;
  Data_store store_;

  std::u16string adapter_;  // display name of the connected adapter; empty: none
  bool recording_ = false;
  bool paused_ = false;  // a recording cut off by a lost adapter waits for it
  std::u16string resume_adapter_;
  bool auto_record_armed_ = false;
  bool polling_paused_ = false;
  bool pause_told_ = false;  // the pause came while polling ran, and was told
  bool finished_ = false;
  double record_offset_ = 0.0;       // days
  std::uint64_t poll_cycle_ms_ = 0;  // as last told
};
