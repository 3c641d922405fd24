#pragma once
// The alarm command: `[Alarms] Command`, a program run for every event (a raise, a clear, a
// thermometer silent or back, a line stable or not). No shell: the program gets no arguments
// but its own name, the event only in KSV_* environment variables (alarm_event.h), the rest of
// the caller's environment (without its own KSV_* variables), /dev/null as input and output,
// and a pipe as its standard error. At most four run at once (later events wait, in order, at
// most 64); one still running after 30 s on the injected clock is killed with its process
// group. Its end is logged with the exit status and the first line of its standard error; a
// command that cannot be started is logged once until it is set again or starts. GUI thread.
//
// Children still running when the runner goes are left to finish on their own.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/adapter/timer.h"
#include "core/alarms/alarm_event.h"

class Log;

// One started child.
class Child_process {
 public:
  virtual ~Child_process() = default;
  // Without waiting: the exit status once the child has ended (killed by a signal: 128 + the
  // signal's number), otherwise nothing.
  virtual std::optional<int> poll() = 0;
  // Kills the child and its process group and waits for it.
  virtual void kill() = 0;
  // The first line of its standard error so far (reading what waits in the pipe), without the
  // line end, at most 200 bytes.
  virtual std::string first_error_line() = 0;
};

// Starts children (real: posix_spawn; tests: a double).
class Process_spawner {
 public:
  virtual ~Process_spawner() = default;
  // `program` with the environment `env` ("NAME=value" each, complete); null with the reason in
  // `error` when it cannot be started.
  virtual std::unique_ptr<Child_process> spawn(const std::string& program,
                                               const std::vector<std::string>& env,
                                               std::string& error) = 0;
};

// posix_spawn with a new process group, default signal dispositions, no PATH search.
class Posix_spawner : public Process_spawner {
 public:
  std::unique_ptr<Child_process> spawn(const std::string& program,
                                       const std::vector<std::string>& env,
                                       std::string& error) override;
};

class Alarm_command {
 public:
  static constexpr std::size_t max_running = 4;
  static constexpr std::size_t max_waiting = 64;
  static constexpr std::uint64_t time_limit_ms = 30000;
  static constexpr unsigned poll_ms = 100;

  Alarm_command(Timer_service& clock, Log& log, Process_spawner& spawner);
  ~Alarm_command();
  Alarm_command(const Alarm_command&) = delete;
  Alarm_command& operator=(const Alarm_command&) = delete;

  // The program (an absolute path); empty: no command.
  void set_command(std::string program);
  const std::string& command() const { return program_; }
  // Runs the command for `e`, or queues it while four are running. Nothing without a command.
  void run(const Alarm_event& e);
  std::size_t running() const { return children_.size(); }
  std::size_t waiting() const { return queue_.size(); }
  // Looks at the running children: logs and forgets the ended ones, kills the overdue ones,
  // starts waiting events. The runner's own timer calls it every poll_ms while there are any.
  void poll();

 private:
  struct Running {
    std::unique_ptr<Child_process> child;
    std::string what;  // "alarm 0000001A-T", for the log
    std::uint64_t started_ms;
  };
  void start(const Alarm_event& e);
  void update_timer();

  Timer_service& clock_;
  Log& log_;
  Process_spawner& spawner_;
  Timer timer_;
  std::string program_;
  bool failure_told_ = false;
  std::vector<Running> children_;
  std::deque<Alarm_event> queue_;
};

// The caller's environment `parent` (NAME=value strings) without KSV_* and with `event` added.
std::vector<std::string> child_environment(const std::vector<std::string>& parent,
                                           const std::vector<std::string>& event);
