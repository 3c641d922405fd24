#pragma once
// What the remote view reads: the thermometers with their last values and exchange counters,
// the program's state flags, and the measured points after a wall-clock time. Implemented by
// whoever owns the measurements (the window program, the recorder); every call is made on the
// owner's event-loop thread, so an implementation reads its objects without locks. Calls are
// short: they copy what is asked for into the caller's containers, which are reused.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Remote_thermometer {
  std::uint32_t address = 0;
  std::string description;  // UTF-8
  bool has_values = false;  // r and t hold the last measured values
  double r = 0, t = 0;      // ohms, degrees Celsius
  bool has_reply = false;   // the two times below hold the last reply
  std::int64_t last_reply_utc_ms = 0;
  std::uint64_t age_ms = 0;  // since the last reply, on the monotonic clock
  std::uint64_t replies = 0, timeouts = 0;
  bool silent = false;  // missed polls in a row: shown as "no reply"
  bool alarm_r = false, alarm_t = false;
  // The stability window of R ([0]) and T ([1]).
  struct Stability {
    bool judged = false;  // bounds are set: `stable` is a verdict
    bool stable = false;
    bool has_figures = false;  // the window holds points: sd and slope below
    double sd = 0;             // the value's units
    double slope_per_s = 0;    // the value's units per second
  };
  std::array<Stability, 2> stability{};
  // Reset reports by cause, in the order of Remote_reset_causes.
  std::array<std::uint64_t, 6> resets{};
};

// The label values of the reset causes, in RStats' order.
inline constexpr std::array<const char*, 6> Remote_reset_causes = {
    "undefined", "external", "power", "watchdog", "software", "flash"};

struct Remote_status {
  std::int64_t now_utc_ms = 0;
  bool recording = false;
  bool adapter_connected = false;
  bool journal_ok = true;
};

struct Remote_point {
  std::int64_t utc_ms = 0;
  double value = 0;
};

// The points of one graph linked to a thermometer's value (1: R, 2: T).
struct Remote_series {
  std::uint32_t address = 0;
  std::int32_t value_number = 0;
  std::vector<Remote_point> points;
};

class Remote_source {
 public:
  virtual ~Remote_source() = default;
  // The thermometers of the network configuration, in its order.
  virtual void thermometers(std::vector<Remote_thermometer>& out) const = 0;
  virtual Remote_status status() const = 0;
  // The points measured after `since_utc_ms` of every linked graph, oldest first, at most
  // `max_points` in all; true when some were left out (the caller asks again from the last
  // time it got).
  virtual bool points_since(std::int64_t since_utc_ms, std::size_t max_points,
                            std::vector<Remote_series>& out) const = 0;
};
