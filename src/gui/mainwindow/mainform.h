#pragma once
// The main window: the composition root. It owns the settings, the event log, the adapter link
// with the recognised adapters, the network configuration, the reset statistics and the
// polling cycle, and lays out the toolbar, the pages "Графики" and "Лог" and the status bar.
// Construction runs the whole start-up; closing saves the settings, lnc.txt and lgc.txt.

#include <QMainWindow>
#include <filesystem>
#include <memory>

#include "core/adapter/hid_device.h"
#include "core/adapter/net_adapter.h"
#include "core/log/log.h"
#include "core/netconfig/net_config.h"
#include "core/polling/polling.h"
#include "core/settings/app_settings.h"
#include "core/stats/rstats.h"

class Adapters_menu;
class Graphs_page;
class Log_page;
class Main_dialogs;
class State_page;
class Prompt_service;
class QAction;
class QDialog;
class QLabel;
class QMenu;
class QTabWidget;
class QToolBar;
class Recording_journal;
class Timer_service;

class TMainFrm : public QMainWindow {
  Q_OBJECT

 public:
  struct Deps {
    std::filesystem::path dir;  // where ksvmon.ini, lnc.txt, lgc.txt and the log live
    Prompt_service& prompts;
    Timer_service& timers;       // DataTimer, the link's reply timer, the record clock
    Hid_controller& controller;  // outlives the window; see start_adapters
  };

  explicit TMainFrm(const Deps& deps);
  ~TMainFrm() override;

  // Starts the HID controller: its first scan runs from the event loop. Called once, after the
  // dialogs were created.
  void start_adapters();
  // The dialogs, created by the entry after the window; null: their buttons show nothing.
  void set_dialogs(Main_dialogs* dialogs) { dialogs_ = dialogs; }

  // What the dialogs work on.
  Net_adapter& link() { return link_; }
  RStats& stats() { return stats_; }
  App_settings& app_settings() { return app_settings_; }
  const Timing_settings& timing() const { return timing_; }
  const Net_params& net_params() const { return net_params_; }
  const Net_config& net_config() const { return net_config_; }
  Log& log() { return log_; }

  // Parts, for the entry and for tests.
  Graphs_page& graphs() { return *graphs_; }
  Log_page& log_page() { return *log_page_; }
  State_page& state_page() { return *state_page_; }
  const std::filesystem::path& program_dir() const { return dir_; }
  Adapters_menu& adapters() { return *adapters_; }
  Polling& polling() { return polling_; }
  Recording_journal& journal() { return *journal_; }
  QMenu& adapters_popup() { return *DevPopup; }
  QToolBar& toolbar() { return *ToolBar; }
  QTabWidget& pages() { return *PageControl; }
  // 0 adapter, 1 network configuration, 2 read-out, 3 the log file's failure, 4 the journal's
  // failure, 5 a recording paused for a lost adapter, 6 alerts: silence and alarms (3 to 6 hidden
  // while there is nothing to say).
  QLabel& status_panel(int index);
  QAction& action(const char* name);

  // The toolbar commands that open dialogs.
  void NetBtnClick();
  void ParamBtnClick();
  void SettingsBtnClick();
  void StatBtnClick();
  void CopyActionExecute();

  // The end of the desktop session or a termination signal: closes as the close command does
  // (settings, lnc.txt, lgc.txt, the journal committed) without asking anything; the journal
  // keeps unsaved points for the next start.
  void end_session();

  // Takes `config` as the network configuration in use and shows it.
  void apply_net_config(const Net_config& config);
  void show_connected();
  void show_disconnected();
  // Asks whether an unlisted KALVOS adapter is accepted; yes adds its product name to
  // [Adapters] in ksvmon.ini at once (the next free key).
  bool accept_adapter(const std::u16string& display_name, const std::u16string& product);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void create_controls();
  void create_toolbar();
  void FormCreate();
  void start_journal();
  void FormClose();
  void keep_on_screen();
  void recording_changed(bool on);
  void edComandSend(const QString& text);
  void dispatch_values(std::uint32_t address, const std::vector<float>& values);
  void silence_changed(std::uint32_t address, bool silent);
  // The alert panel shows the newest alert still on; an empty text ends the alert of `key`.
  void set_alert(const QString& key, const QString& text);
  void show_alert();
  void clear_silence_alerts();
  void restart_counters();
  void connect_journal();
  void set_record_pause(bool paused);

  std::filesystem::path dir_;
  Prompt_service& prompts_;
  Timer_service& timers_;
  Hid_controller& controller_;
  Main_dialogs* dialogs_ = nullptr;
  bool closed_ = false;
  bool quiet_ = false;  // closing for the session's end or a signal: no questions
  // A recording cut off by a lost adapter, to start again when that adapter is back.
  bool resume_pending_ = false;
  std::u16string resume_adapter_;
  // [App] AutoRecord: the first connection after start-up starts a recording.
  bool auto_record_armed_ = false;

  // Settings; declared first so that they outlive everything that reads them.
  Start_settings start_;
  App_settings app_settings_;
  Timing_settings timing_;
  Net_params net_params_;

  // Members in the reverse order of their destruction.
  Log log_;
  std::unique_ptr<Adapters_menu> adapters_;  // adapter name map and product names
  Net_config net_config_;
  // lnc.txt existed but could not be read: it is not overwritten at close unless the user sets a
  // configuration, so the thermometer list it holds is not lost.
  bool keep_net_file_ = false;
  std::unique_ptr<Graphs_page> graphs_;  // data store and link choices
  Net_adapter link_;
  RStats stats_;
  Polling polling_;
  // Destroyed first: its last commit reads nothing of the others.
  std::unique_ptr<Recording_journal> journal_;

  // Controls (owned by the window).
  QToolBar* ToolBar = nullptr;
  QMenu* DevPopup = nullptr;
  QTabWidget* PageControl = nullptr;
  Log_page* log_page_ = nullptr;
  State_page* state_page_ = nullptr;
  std::vector<std::pair<QString, QString>> alerts_;  // key, text; the newest last
  QLabel* stAdapter = nullptr;
  QLabel* stNet = nullptr;
  QLabel* stReadout = nullptr;
  QLabel* stLog = nullptr;
  QLabel* stJournal = nullptr;
  QLabel* stRecord = nullptr;
  QLabel* stAlert = nullptr;
  QDialog* help_ = nullptr;  // made at the first F1
  bool resuming_ = false;    // a recording cut off by a lost adapter is starting again
};
