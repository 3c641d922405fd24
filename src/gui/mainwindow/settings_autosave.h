#pragma once
// Writes ksvmon.ini as soon as a setting the user changed differs from what was last written,
// so that a crash or a kill keeps it (the close writes the same keys once more). Every user
// input the application sees (a mouse button or a key released, the wheel, a window closed)
// and every change told through changed() arms one check `delay_ms` later on the timer service;
// the inputs meanwhile (typing into a field) give that one check, and a check writes only when
// the keys' text changed, so a burst costs one atomic write. GUI thread only.

#include <QObject>
#include <functional>
#include <string>

#include "core/adapter/timer.h"

class Settings_autosave : public QObject {
 public:
  // `snapshot`: the text of the keys as they would be written now (cheap, no disk).
  // `write`: writes them into the file (reads it again, keeps the other lines, atomic).
  static constexpr unsigned delay_ms = 250;
  Settings_autosave(Timer_service& timers, std::function<std::string()> snapshot,
                    std::function<void()> write);
  ~Settings_autosave() override;

  // Takes what the file holds now as written (after start-up) and starts watching.
  void start();
  // Stops watching (the close writes the file itself).
  void stop();
  // A setting may have changed without user input (a scripted prompt, a file chosen).
  void changed();
  // The check, at once.
  void check();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<std::string()> snapshot_;
  std::function<void()> write_;
  Timer delay_;
  std::string written_;
  bool started_ = false;
};
