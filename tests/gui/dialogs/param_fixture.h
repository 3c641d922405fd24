/*
 * Gives each test a dialog whose requests travel through the adapter to simulated thermometers,
 * with time passing only when the test advances the clock. SetUp() starts the network, checks out
 * its device, links the adapter and fills the settings. The dialog is built by the first open(),
 * so settings and thermometers can still be changed before it. The link's handlers collect the
 * logged lines in traffic and, in main_replies, the replies that the dialog has not claimed for
 * itself.
 */
#pragma once
// The parameters dialog on a real Net_adapter over the simulated network, on the manual clock.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "core/adapter/net_adapter.h"
#include "core/protocol/ksv.h"
#include "core/stats/rstats.h"
#include "gui/common/prompt_service.h"
#include "gui/params/paramform.h"
#include "sim/sim_controller.h"
#include "support/manual_timer_service.h"
#include "support/quiet_sim_config.h"
#include "support/scripted_prompt_service.h"

class Param_dialog : public ::testing::Test {
 protected:
  static Sim_config quiet_config() { return quiet_sim_config(3); }

  void SetUp() override { SetUp(quiet_config()); }

  // A test that needs faults or resets calls TearDown() and then this overload with its own
  // configuration, before open().
  void SetUp(const Sim_config& config) {
    clock.set_now(1000000);
    sim = std::make_unique<Sim_controller>(config, clock);
    sim->start();
    clock.advance(1);
    Hid_device* device = sim->check_out(config.product, nullptr);
    // A failure here leaves SetUp() before link is made, which is why TearDown() checks link.
    ASSERT_NE(device, nullptr);
    link = std::make_unique<Net_adapter>(device, Net_adapter::Timing{250, 300}, clock);
    link->set_handlers({[this](int code, const std::string& text) {
                          main_replies.push_back(std::to_string(code) + " " + text);
                        },
                        [this](Ksv::Traffic_direction direction, const std::string& text) {
                          traffic.push_back(
                              (direction == Ksv::Traffic_direction::send ? "> " : "< ") + text);
                        }});
    settings.net_params.broadcast = 0x1A;
    settings.net_params.pass = 0x1234;
    settings.timing = {250, 300};
    settings.app.service = true;
    settings.app.ro1 = u"100";
    settings.app.ro2 = u"200";
  }

  void TearDown() override {
    // The dialog goes first because it works on link. The adapter then lets go of the device, so a
    // second SetUp() can replace sim while the old link still exists.
    dlg.reset();
    if (link) link->set_device(nullptr);
  }

  void open() {
    // Later calls show the same dialog again with what it has kept; for a new one a test calls
    // dlg.reset() first.
    if (!dlg) dlg = std::make_unique<TParamFrm>(nullptr, prompts, *link, stats, clock, settings);
    dlg->show();
  }

  template <class W>
  W* w(const char* name) const {
    // The search matches object name and type together, so a widget of another type is reported
    // like a missing one.
    W* widget = dlg->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QLineEdit* ed(int i) const { return w<QLineEdit>(("ed" + std::to_string(i)).c_str()); }
  QString text(const char* name) const { return w<QLineEdit>(name)->text(); }
  void set(const char* name, const QString& t) { w<QLineEdit>(name)->setText(t); }
  void tab(int i) { w<QTabWidget>("Tabs")->setCurrentIndex(i); }
  // For QPushButton only. QToolButton is not derived from it, so tests click those through QTest
  // directly.
  void click(const char* name) { QTest::mouseClick(w<QPushButton>(name), Qt::LeftButton); }
  QString status() const { return w<QLabel>("StatusText")->text(); }
  // Runs the clock long enough for any sequence to end.
  void run() { clock.advance(10000); }

  // The request lines that went out, as logged.
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    // The handler in SetUp() puts "> " before sent lines, so "> 1A 01" comes back as "1A 01" and
    // replies are left out.
    for (const auto& t : traffic)
      if (t.rfind("> ", 0) == 0) out.push_back(t.substr(2));
    return out;
  }
  Sim_thermometer& thermometer(std::size_t i = 0) { return sim->network().thermometers()[i]; }

  // Members are destroyed in reverse order, so the clock, declared first, outlives all that runs
  // on it.
  Manual_timer_service clock;
  std::unique_ptr<Sim_controller> sim;
  std::unique_ptr<Net_adapter> link;
  RStats stats;
  Scripted_prompt_service prompts;
  Start_settings settings;
  std::vector<std::string> traffic;
  std::vector<std::string> main_replies;
  std::unique_ptr<TParamFrm> dlg;
};
