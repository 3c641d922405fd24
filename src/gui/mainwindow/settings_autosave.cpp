#include "gui/mainwindow/settings_autosave.h"

#include <QCoreApplication>
#include <QEvent>

Settings_autosave::Settings_autosave(Timer_service& timers, std::function<std::string()> snapshot,
                                     std::function<void()> write)
    : snapshot_(std::move(snapshot)), write_(std::move(write)), delay_(timers) {
  delay_.set_interval(delay_ms);
  delay_.set_handler([this] {
    delay_.set_enabled(false);
    check();
  });
}

Settings_autosave::~Settings_autosave() { stop(); }

void Settings_autosave::start() {
  if (started_) return;
  written_ = snapshot_();
  started_ = true;
  QCoreApplication::instance()->installEventFilter(this);
}

void Settings_autosave::stop() {
  if (!started_) return;
  QCoreApplication::instance()->removeEventFilter(this);
  started_ = false;
  delay_.set_enabled(false);
}

void Settings_autosave::changed() {
  // Armed once: the first change of a burst starts the delay, the others ride on it.
  if (started_ && !delay_.enabled()) delay_.set_enabled(true);
}

void Settings_autosave::check() {
  if (!started_) return;
  std::string now = snapshot_();
  if (now == written_) return;
  // Taken as written even when the write fails: the failure is told once, not at every input.
  written_ = std::move(now);
  write_();
}

bool Settings_autosave::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Close:
      changed();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
