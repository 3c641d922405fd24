/*
 * Runs an external program for alarm events while limiting how many run at once. run() starts a
 * child, queues the event, or drops it with a log line when the queue is full too. poll(), called
 * from the timer, logs ended children, kills overdue ones and then fills the freed places from the
 * queue. Both finish in update_timer(), so the timer's state follows whether anything runs or
 * waits.
 */
#include "core/alarms/alarm_command.h"

#include <algorithm>
#include <cstdio>

#include "core/log/log.h"

extern char** environ;

namespace {

std::vector<std::string> own_environment() {
  std::vector<std::string> out;
  // environ itself can be null, for example after clearenv(), hence the test before the first
  // dereference.
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) out.emplace_back(*e);
  return out;
}

std::string what_of(const Alarm_event& e) {
  char address[16];
  std::snprintf(address, sizeof address, "%08X", e.address);
  std::string out = std::string(Ksv::event_name(e.kind)) + ' ' + address;
  if (!e.value_kind.empty()) out += '-' + e.value_kind;
  return out;
}

}  // namespace

std::vector<std::string> child_environment(const std::vector<std::string>& parent,
                                           const std::vector<std::string>& event) {
  std::vector<std::string> out;
  out.reserve(parent.size() + event.size());
  // rfind at position 0 can only match at the start, so this is a prefix test: "KSV_LIMIT=20" is
  // left out, "MY_KSV_X=1" stays. Without it an inherited variable could stand beside the event's
  // own of the same name.
  for (const std::string& v : parent)
    if (v.rfind("KSV_", 0) != 0) out.push_back(v);
  out.insert(out.end(), event.begin(), event.end());
  return out;
}

Alarm_command::Alarm_command(Timer_service& clock, Log& log, Process_spawner& spawner)
    : clock_(clock), log_(log), spawner_(spawner), timer_(clock) {
  timer_.set_interval(poll_ms);
  timer_.set_handler([this] { poll(); });
}

// The handler captures this, so the timer is stopped before the members that poll() uses are
// destroyed.
Alarm_command::~Alarm_command() { timer_.set_enabled(false); }

void Alarm_command::set_command(std::string program) {
  program_ = std::move(program);
  failure_told_ = false;
}

void Alarm_command::run(const Alarm_event& e) {
  if (program_.empty()) return;
  // poll() refills free places before it returns, so events wait only while the places are full,
  // and a new event started here cannot overtake a queued one.
  if (children_.size() < max_running) {
    start(e);
  } else if (queue_.size() < max_waiting) {
    queue_.push_back(e);
  } else {
    log_.write("alarm command: too many events waiting, " + what_of(e) + " dropped");
  }
  update_timer();
}

void Alarm_command::start(const Alarm_event& e) {
  std::string error;
  std::unique_ptr<Child_process> child;
  // A relative name would depend on the folder the program was started in.
  if (program_.front() != '/')
    error = "not an absolute path";
  else
    child = spawner_.spawn(program_,
                           child_environment(own_environment(), Ksv::alarm_environment(e)), error);
  // The event is not put back in the queue. Only the first failure in a row is logged.
  if (!child) {
    if (!failure_told_) log_.write("alarm command not started: " + program_ + ": " + error);
    failure_told_ = true;
    return;
  }
  failure_told_ = false;
  children_.push_back({std::move(child), what_of(e), clock_.now_ms()});
}

void Alarm_command::poll() {
  const std::uint64_t now = clock_.now_ms();
  for (auto it = children_.begin(); it != children_.end();) {
    Running& r = *it;
    std::optional<int> status = r.child->poll();
    std::string line;
    // The status is asked first, so a child that ended just as its time ran out is logged with its
    // exit status, not killed.
    if (!status && now - r.started_ms >= time_limit_ms) {
      r.child->kill();
      line = "alarm command (" + r.what + "): killed after 30 s";
    } else if (status) {
      line = "alarm command (" + r.what + "): exit status " + std::to_string(*status);
    } else {
      ++it;
      continue;
    }
    // Read before the erase below, which destroys the child object.
    const std::string err = r.child->first_error_line();
    if (!err.empty()) line += ", stderr: " + err;
    log_.write(line);
    it = children_.erase(it);
  }
  // A failed start adds no child, so the loop goes on to the next event; it still ends, as each
  // round removes one.
  while (children_.size() < max_running && !queue_.empty()) {
    // A copy, because pop_front() destroys the element before start() uses it.
    const Alarm_event e = queue_.front();
    queue_.pop_front();
    start(e);
  }
  update_timer();
}

void Alarm_command::update_timer() {
  const bool busy = !children_.empty() || !queue_.empty();
  if (busy != timer_.enabled()) timer_.set_enabled(busy);
}
