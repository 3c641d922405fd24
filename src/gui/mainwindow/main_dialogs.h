#pragma once
// The four dialogs as the main window uses them. The program entry implements this with the
// real dialogs, which it creates after the main window; tests answer with their own.

#include <optional>
#include <string>

#include "core/netconfig/net_config.h"

class Main_dialogs {
 public:
  virtual ~Main_dialogs() = default;
  // Shows the network configuration dialog on a copy of `current`; the accepted configuration,
  // or nothing when cancelled.
  virtual std::optional<Net_config> edit_net_config(const Net_config& current) = 0;
  // The thermometer parameters dialog, modal.
  virtual void edit_params() = 0;
  // The program settings dialog, modal; true after OK (it has then changed App_settings).
  virtual bool edit_settings() = 0;
  // The reset statistics dialog, modal.
  virtual void show_stats() = 0;
  // The texts of the parameters dialog's two reference resistance fields, saved at close.
  virtual std::u16string ro1_text() const = 0;
  virtual std::u16string ro2_text() const = 0;
};
