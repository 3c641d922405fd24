#pragma once
// The main window's dialogs, created once after it and shown modally as often as needed.

#include <functional>

#include "gui/mainwindow/main_dialogs.h"
#include "gui/netconfig/netform.h"
#include "gui/params/paramform.h"
#include "gui/settings/settingsform.h"
#include "gui/stats/statform.h"

class App_dialogs : public Main_dialogs {
 public:
  App_dialogs(TNetFrm& net, TParamFrm& params, TSettingsFrm& settings, TStatFrm& stats)
      : net_(net), params_(params), settings_(settings), stats_(stats) {}

  std::optional<Net_config> edit_net_config(const Net_config& current) override {
    net_.set_config(current);
    if (net_.exec() != QDialog::Accepted) return std::nullopt;
    return net_.config();
  }
  void edit_params() override { params_.exec(); }
  bool edit_settings() override {
    if (settings_.exec() != QDialog::Accepted) return false;
    if (settings_changed) settings_changed();
    return true;
  }
  void show_stats() override { stats_.exec(); }
  std::u16string ro1_text() const override { return params_.ro1_text().toStdU16String(); }
  std::u16string ro2_text() const override { return params_.ro2_text().toStdU16String(); }

  // After OK in the settings dialog (the remote view takes its new settings).
  std::function<void()> settings_changed;

 private:
  TNetFrm& net_;
  TParamFrm& params_;
  TSettingsFrm& settings_;
  TStatFrm& stats_;
};
