#pragma once
// ksvmon-recorder: the session without a window, for a system service. It takes its folder
// (the folder's lock first: a second copy ends at once), reads ksvmon.ini, lnc.txt and lgc.txt,
// continues the unsaved recording of the journal or starts one on the first connection, connects
// to the adapter by itself, pauses and resumes with it, and ends in order on SIGTERM, SIGINT
// and SIGHUP. It tells the service manager when it is ready, its status and the watchdog's pings
// (from the event loop that polls), and writes its notable events to stderr with priorities
// when that is the system journal. Qt Core only: no display.

#include <functional>

class Session;

namespace Recorder_exit {
inline constexpr int ok = 0;              // ended in order on a signal; --help, --version
inline constexpr int failure = 1;         // an error it could not go on after
inline constexpr int usage = 2;           // bad arguments
inline constexpr int cannot_create = 73;  // the folder cannot be made or written
inline constexpr int in_use = 75;         // another running copy holds the folder
inline constexpr int config = 78;         // the settings cannot be read
}  // namespace Recorder_exit

// For tests only: called with the session once it is built, before the adapters start.
struct Recorder_seams {
  std::function<void(Session&)> attach;
};

// The whole program: arguments, process set-up, event loop. Returns the exit status.
int run_recorder(int argc, char** argv, const Recorder_seams& seams = {});
