#pragma once
// What the window adds to an alarm event (the session runs [Alarms] Command itself, with or
// without a window): a desktop notification (freedesktop notifications over the session bus,
// when there is one) and a beep, as [Alarms] Notify and Sound say. GUI thread only.

#include "core/alarms/alarm_event.h"

struct App_settings;

class Alarm_actions {
 public:
  // `settings` outlives this.
  explicit Alarm_actions(const App_settings& settings) : settings_(settings) {}

  void tell(const Alarm_event& e);
  // Notifications handed to the session bus so far.
  int notifications() const { return notifications_; }

 private:
  void notify(const Alarm_event& e);

  const App_settings& settings_;
  int notifications_ = 0;
};
