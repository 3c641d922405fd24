#pragma once
// The main window: it shows a session (core/session) and sends it the user's commands. It owns
// the recognised adapters and lays out the toolbar, the pages "Графики", "Лог" and "Состояние"
// and the status bar. Construction runs the whole start-up; closing saves the settings, lnc.txt
// and lgc.txt.

#include <QMainWindow>
#include <filesystem>
#include <memory>

#include "core/adapter/hid_device.h"
#include "core/fileio/save_result.h"
#include "core/session/session.h"
#include "core/settings/ini_file.h"
#include "gui/mainwindow/alarm_actions.h"

class Adapters_menu;
class Journal_follower;
class Timer;
class Graphs_page;
class Log_page;
class Main_dialogs;
class State_page;
class Prompt_service;
class Qcp_chart;
class QAction;
class QDialog;
class QLabel;
class QMenu;
class QTabWidget;
class QToolBar;
class Session_host;
class Settings_autosave;
class Data_store;
namespace Ksv {
class Background_writer;
}
class Timer_service;

class TMainFrm : public QMainWindow, private Session_observer {
  Q_OBJECT

 public:
  struct Deps {
    Prompt_service& prompts;
    Session_host& host;          // the session shown and its chart; outlives the window
    Hid_controller& controller;  // outlives the window; see start_adapters
  };

  explicit TMainFrm(const Deps& deps);
  ~TMainFrm() override;

  // Starts the HID controller: its first scan runs from the event loop. Called once, after the
  // dialogs were created. Not while following another program's recording: the adapters are
  // that program's then.
  void start_adapters();
  // Waits until the settings changed so far are written, and takes in how it went.
  void wait_for_settings();
  // The folder's journal belongs to another running program (the recorder service, another
  // copy): its recording is shown as it grows, read-only; nothing is recorded, no adapter is
  // opened, and the folder's files are not written at close.
  bool following() const { return follower_ != nullptr; }
  // The dialogs, created by the entry after the window; null: their buttons show nothing.
  void set_dialogs(Main_dialogs* dialogs) { dialogs_ = dialogs; }

  // What the dialogs work on.
  Session& session() { return session_; }
  Net_adapter& link() { return session_.link(); }
  RStats& stats() { return session_.stats(); }
  App_settings& app_settings() { return session_.app_settings(); }
  const Net_config& net_config() const { return session_.net_config(); }
  Log& log() { return session_.log(); }

  // Parts, for the entry and for tests.
  Graphs_page& graphs() { return *graphs_; }
  Log_page& log_page() { return *log_page_; }
  State_page& state_page() { return *state_page_; }
  // The program folder the window's files are kept in (not the executable's folder).
  const std::filesystem::path& data_dir() const { return session_.data_dir(); }
  Adapters_menu& adapters() { return *adapters_; }
  Polling& polling() { return session_.polling(); }
  Session_journal& journal() { return session_.journal(); }
  QMenu& adapters_popup() { return *adapters_popup_; }
  QToolBar& toolbar() { return *toolbar_; }
  QTabWidget& pages() { return *pages_; }
  // 0 adapter, 1 network configuration, 2 read-out, 3 the log file's failure, 4 the journal's
  // failure, 5 a recording paused for a lost adapter, 6 alerts: silence and alarms, 7 polling
  // paused by the parameters dialog (3 to 7 hidden while there is nothing to say).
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

  // "Обнаружена несохранённая запись от … (N точек).\nВосстановить её?"
  static QString restore_question(const Journal_recording& recording);

  // Takes `config` as the network configuration in use and shows it.
  void apply_net_config(const Net_config& config);
  // Asks whether an unlisted KALVOS adapter is accepted; yes adds its product name to
  // [Adapters] in ksvmon.ini at once (the next free key).
  bool accept_adapter(const std::u16string& display_name, const std::u16string& product);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void create_controls();
  void create_toolbar();
  // Its parts: "Сохранить запись…" in the drop-down of "Сохранить"; "Адаптеры" with its menu;
  // the keys that no button shows (find, quit, help).
  void add_save_recording(QAction& save);
  void add_adapters_button();
  void add_window_shortcuts();
  // The alert panel's red, made lighter where the palette's status bar is dark.
  void set_alert_colour();
  void FormCreate();
  void load_graph_config(Data_store& store);
  // Takes the folder's journal; true when another copy holds it (then this window follows).
  bool start_journal();
  // From the event loop, the window shown: the unsaved recording a crash left, offered.
  void offer_restore();
  // A first start with no thermometers in the network configuration: asks, once for the
  // program folder ([App] NetConfigOffered), whether to open the network configuration dialog.
  void offer_net_config();
  void start_following();
  void follow();
  void FormClose();
  // The keys written at close, as they are now; the text they give in an empty file; and the
  // write of ksvmon.ini (a file that cannot be read is not written over: a failure, the read's
  // reason).
  Close_settings close_settings() const;
  std::string settings_snapshot() const;
  // Puts them into the file's text (read again: keys the user changed meanwhile and keys the
  // program does not write are kept).
  void put_settings(Ini_file& ini) const;
  Ksv::Save_result write_settings_file();
  // A setting changed: written at once on the writer's thread (the window does not wait on the
  // disk), a failure logged once.
  void autosave_settings();
  void settings_write_done(const std::string& error);
  void keep_on_screen();
  // Fitted again once the frame differs from the one fitted with: a window manager frames the
  // window some time after it was shown.
  void fit_new_frame();
  void edComandSend(const QString& text);
  // The alert panel shows the newest alert still on; an empty text ends the alert of `key`.
  void set_alert(const QString& key, const QString& text);
  void show_alert();
  void clear_silence_alerts();
  void show_adapter(bool connected);
  void show_polling_pause(bool paused);

  // Session_observer
  void recording_changed(const Recording_state& s) override;
  void counters_restarted() override;
  void adapter_changed(const std::u16string& connected) override;
  void limit_changed(Series_id id, const Graph_limits::Change& c, double value) override;
  void silence_changed(std::uint32_t address, bool silent) override;
  void alarm_acknowledged(Series_id id) override;
  void alarm_event(const Alarm_event& e) override;
  void journal_changed(Journal_health h) override;
  void log_file_changed(bool writing, const std::u16string& reason) override;
  void log_line(const std::u16string& line) override;
  void polling_paused_changed(bool paused) override;

  Prompt_service& prompts_;
  Session_host& host_;
  Session& session_;
  Hid_controller& controller_;
  Main_dialogs* dialogs_ = nullptr;
  bool closed_ = false;
  bool fit_after_resize_ = false;  // un-maximized: the restored size is kept on the screen
  QSize fitted_frame_;             // the frame the window was last kept on the screen with
  bool quiet_ = false;             // closing for the session's end or a signal: no questions

  std::unique_ptr<Adapters_menu> adapters_;               // adapter name map and product names
  Alarm_actions alarm_actions_{session_.app_settings()};  // notification and sound
  // lnc.txt existed but could not be read: it is not overwritten at close unless the user sets a
  // configuration, so the thermometer list it holds is not lost.
  bool keep_net_file_ = false;
  // lgc.txt was damaged and could not be moved aside: not written over at close.
  bool keep_graph_file_ = false;
  std::unique_ptr<Graphs_page> graphs_;
  std::unique_ptr<Journal_follower> follower_;
  std::unique_ptr<Timer> follow_timer_;
  // Reads the settings of the others; destroyed before them.
  std::unique_ptr<Settings_autosave> autosave_;
  std::string autosave_error_;
  // Writes the changed settings; ended first in the destructor (it reports to this window).
  std::unique_ptr<Ksv::Background_writer> settings_writer_;

  // Controls (owned by the window).
  QToolBar* toolbar_ = nullptr;
  QMenu* adapters_popup_ = nullptr;
  QTabWidget* pages_ = nullptr;
  Log_page* log_page_ = nullptr;
  State_page* state_page_ = nullptr;
  std::vector<std::pair<QString, QString>> alerts_;  // key, text; the newest last
  QLabel* adapter_label_ = nullptr;
  QLabel* net_label_ = nullptr;
  QLabel* readout_label_ = nullptr;
  QLabel* log_label_ = nullptr;
  QLabel* journal_label_ = nullptr;
  QLabel* record_label_ = nullptr;
  QLabel* alert_label_ = nullptr;
  QLabel* poll_label_ = nullptr;
  QDialog* help_ = nullptr;  // made at the first F1
};
