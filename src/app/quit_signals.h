#pragma once
// SIGTERM, SIGINT and SIGHUP (a shutdown, a logout, Ctrl+C, a closed terminal) as a Qt signal on
// the GUI thread, through a self-pipe: the handler only writes the signal's number into a pipe
// (async-signal-safe), and a QSocketNotifier on its other end tells the event loop. One object
// per process; the handlers go back to the default when it goes.

#include <QObject>

class QSocketNotifier;

class Quit_signals : public QObject {
  Q_OBJECT

 public:
  explicit Quit_signals(QObject* parent = nullptr);
  ~Quit_signals() override;
  Quit_signals(const Quit_signals&) = delete;
  Quit_signals& operator=(const Quit_signals&) = delete;

  // The last signal that arrived, 0 when none: one that came before anybody listened (during
  // the start-up's questions) is not lost.
  int last_received() const { return last_; }

 signals:
  void received(int signal_number);

 private:
  void readable();

  QSocketNotifier* notifier_ = nullptr;
  int last_ = 0;
};
