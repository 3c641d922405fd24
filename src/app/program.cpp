/*
 * Builds the program's objects on the timers and prompts it is given, starts them and takes them
 * apart. The constructor goes from the adapter controllers through the session host and the main
 * window to the dialogs and the remote view, each step using objects made before it. start then
 * shows the window and brings up the adapters.
 */
#include "app/program.h"

#include "app/app_dialogs.h"
#include "core/adapter/hid_controllers.h"
#include "core/session/session.h"
#include "core/session/startup_files.h"
#include "core/settings/ini_file.h"
#include "gui/graphs/graphs_page.h"
#include "gui/graphs/range_panel.h"
#include "gui/mainwindow/mainform.h"
#include "gui/mainwindow/session_host.h"
#include "hid/hidapi_controller.h"
#include "net/remote_view.h"
#include "sim/sim_config.h"
#include "sim/sim_controller.h"

namespace {

// An unreadable ksvmon.ini gives no simulator, as it gives the window its defaults.
Sim_config simulator_settings(const std::filesystem::path& dir) {
  return read_sim_config(Ksv::read_settings_file(dir).ini);
}

}  // namespace

Program::Program(const std::filesystem::path& dir, Prompt_service& prompts, Timer_service& timers,
                 Options options)
    : controller_(std::make_unique<Hid_controller_group>()) {
  // The real adapters, joined by the simulated network when ksvmon.ini switches it on.
  if (options.real_adapters) hid_ = &controller_->add(std::make_unique<Hidapi_controller>());
  const Sim_config sim = simulator_settings(dir);
  if (sim.enabled) sim_ = &controller_->add(std::make_unique<Sim_controller>(sim, timers));

  host_ = std::make_unique<Session_host>(dir, timers);
  frm_ = std::make_unique<TMainFrm>(TMainFrm::Deps{prompts, *host_, *controller_});
  TMainFrm& frm = *frm_;
  // hid_ stays null when real adapters are switched off. The messages go to the window's log, so
  // the callback can be set only once the window exists.
  if (hid_ != nullptr)
    hid_->on_message = [&frm](const std::u16string& text) { frm.log().write(text); };

  net_ = std::make_unique<TNetFrm>(&frm, prompts);
  net_->set_net_nodes(frm.app_settings().net_nodes);
  params_ = std::make_unique<TParamFrm>(&frm, prompts, session().link(), session().stats(), timers,
                                        session().settings());
  params_->set_write_record(&frm.log(), dir / "calibration.csv");
  // "Взять из участка" averages over the range selected on the chart.
  params_->set_range_means(&frm.graphs().range_panel());
  settings_ = std::make_unique<TSettingsFrm>(&frm, frm.app_settings(), prompts);
  stats_ = std::make_unique<TStatFrm>(&frm, frm.stats());
  dialogs_ = std::make_unique<App_dialogs>(*net_, *params_, *settings_, *stats_);
  frm.set_dialogs(dialogs_.get());
  remote_ = std::make_unique<Remote_view>(host_->session(), options.metrics_file);
  // Later changes of the settings reach the remote view through this callback; start applies the
  // initial ones.
  dialogs_->settings_changed = [this] { remote_->apply(session().app_settings().remote); };
}

Session& Program::session() { return host_->session(); }

void Program::start() {
  frm_->show();
  frm_->start_adapters();
  remote_->apply(session().app_settings().remote);
}

// Cuts the links between the objects before the members are destroyed: the window must not keep a
// pointer to the dialogs, and on_message holds a reference to the window.
Program::~Program() {
  remote_.reset();
  frm_->set_dialogs(nullptr);
  if (hid_ != nullptr) hid_->on_message = nullptr;
}
