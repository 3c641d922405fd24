#include "gui/mainwindow/settings_autosave.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

Settings_autosave::Settings_autosave(std::function<std::string()> snapshot,
                                     std::function<void()> write, QObject* parent)
    : QObject(parent), snapshot_(std::move(snapshot)), write_(std::move(write)) {}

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
}

void Settings_autosave::changed() {
  if (!started_ || pending_) return;
  pending_ = true;
  // After the handler that made the change has finished (a dialog's result applied).
  QTimer::singleShot(0, this, [this] {
    pending_ = false;
    check();
  });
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
