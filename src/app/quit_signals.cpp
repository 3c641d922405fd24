#include "app/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace {

// The pipe of the one live object: written by the handler, read by the notifier.
int pipe_fds[2] = {-1, -1};
constexpr int handled[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void on_signal(int number) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  // A full pipe already holds a request to end: losing this one changes nothing.
  [[maybe_unused]] const ssize_t n = ::write(pipe_fds[1], &byte, 1);
  errno = saved;
}

}  // namespace

Quit_signals::Quit_signals(QObject* parent) : QObject(parent) {
  if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipe_fds[0] = pipe_fds[1] = -1;
    return;
  }
  notifier_ = new QSocketNotifier(pipe_fds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &Quit_signals::readable);
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : handled) ::sigaction(s, &sa, nullptr);
}

Quit_signals::~Quit_signals() {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  for (int s : handled) ::sigaction(s, &sa, nullptr);
  delete notifier_;
  for (int& fd : pipe_fds) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void Quit_signals::readable() {
  unsigned char byte = 0;
  int last = 0;
  while (::read(pipe_fds[0], &byte, 1) == 1) last = byte;
  if (last == 0) return;
  last_ = last;
  emit received(last);
}
