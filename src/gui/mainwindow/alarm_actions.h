#pragma once
// What the window does with an alarm event: runs [Alarms] Command (core's Alarm_command, the
// same runner the recorder service uses), shows a desktop notification (freedesktop
// notifications over the session bus, when there is one) and beeps, as the settings say. GUI
// thread only.

#include <memory>

#include "core/alarms/alarm_command.h"
#include "core/alarms/alarm_event.h"

struct App_settings;
class Log;
class Timer_service;

class Alarm_actions {
 public:
  // `settings` outlives this; `spawner` null: the real posix_spawn.
  Alarm_actions(const App_settings& settings, Log& log, Timer_service& clock,
                Process_spawner* spawner = nullptr);
  ~Alarm_actions();

  // The settings changed (the settings dialog): the command is taken again.
  void settings_changed();
  void tell(const Alarm_event& e);
  Alarm_command& command() { return command_; }
  // Notifications sent so far.
  int notifications() const { return notifications_; }

 private:
  void notify(const Alarm_event& e);

  const App_settings& settings_;
  Posix_spawner own_spawner_;
  Alarm_command command_;
  int notifications_ = 0;
};
