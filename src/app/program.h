#pragma once
// The program put together: the adapters (the real ones and, when ksvmon.ini switches it on,
// the simulated network), the session on a program folder, the main window showing it, and its
// four dialogs. The entry
// shows the window and starts the adapters; the end-to-end test and the screenshot tool build
// the same program on their own clock and prompts.

#include <filesystem>
#include <memory>

class App_dialogs;
class Hid_controller_group;
class Hidapi_controller;
class Prompt_service;
class Remote_view;
class Session;
class Session_host;
class Sim_controller;
class TMainFrm;
class TNetFrm;
class TParamFrm;
class TSettingsFrm;
class TStatFrm;
class Timer_service;

class Program {
 public:
  struct Options {
    // The hidapi controller; off, only the simulated network (if enabled) is offered.
    bool real_adapters = true;
    // --metrics-file: takes the place of [Remote] MetricsFile.
    std::filesystem::path metrics_file;
  };

  // `prompts` and `timers` outlive the program.
  Program(const std::filesystem::path& dir, Prompt_service& prompts, Timer_service& timers,
          Options options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Shows the main window, starts the adapters and, as [Remote] says, the remote view.
  void start();

  Session& session();
  TMainFrm& window() { return *frm_; }
  TNetFrm& net_form() { return *net_; }
  TParamFrm& param_form() { return *params_; }
  TSettingsFrm& settings_form() { return *settings_; }
  TStatFrm& stat_form() { return *stats_; }
  // Null when [Simulator] Enabled is off.
  Sim_controller* simulator() { return sim_; }
  Remote_view& remote() { return *remote_; }

 private:
  // Declared in the order of construction; destroyed in reverse, the dialogs first.
  std::unique_ptr<Hid_controller_group> controller_;
  Hidapi_controller* hid_ = nullptr;
  Sim_controller* sim_ = nullptr;
  std::unique_ptr<Session_host> host_;  // the session, shown by the window
  std::unique_ptr<TMainFrm> frm_;
  std::unique_ptr<TNetFrm> net_;
  std::unique_ptr<TParamFrm> params_;
  std::unique_ptr<TSettingsFrm> settings_;
  std::unique_ptr<TStatFrm> stats_;
  std::unique_ptr<App_dialogs> dialogs_;
  std::unique_ptr<Remote_view> remote_;  // destroyed first: it reads the session
};
