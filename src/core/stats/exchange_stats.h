#pragma once
// Exchange counters per thermometer address, since the recording started or the values were
// cleared: polls sent, replies, time-outs, invalid replies, status errors, reset reports, the
// last values and the time of the last reply, and the run of polls missed in a row that makes a
// thermometer silent. Fed by the polling cycle on the GUI thread; every update is O(1) on
// average, so a reply costs no more with many thermometers. No locking.

#include <chrono>
#include <cstdint>
#include <unordered_map>

struct Exchange_counters {
  std::uint32_t polls = 0;          // requests 01 of the rotation that went out
  std::uint32_t answered = 0;       // of those, answered by a well-formed reply from this address
  std::uint32_t replies = 0;        // well-formed replies from this address, whatever asked
  std::uint32_t timeouts = 0;       // polls that ended without a reply (time-out or read error)
  std::uint32_t invalid = 0;        // polls answered by a line that does not parse
  std::uint32_t status_errors = 0;  // replies with a status of 2 and above
  std::uint32_t resets = 0;         // replies with status 1 (reset reports)
  std::uint32_t missed_in_row = 0;  // polls without a reply since the last reply
  bool silent = false;              // missed_in_row reached Exchange_stats::silence_polls
  bool awaiting = false;            // the last poll is still waiting for its end
  bool has_values = false;          // r and t hold the values of a measured-values reply
  float r = 0, t = 0;
  bool has_reply = false;           // the two times below hold the last reply
  std::uint64_t last_reply_ms = 0;  // on the monotonic clock of the timer service
  std::chrono::system_clock::time_point last_reply_time;  // wall clock, for showing

  // Polls that have ended (answered, missed or answered by a line that does not parse): the
  // share of answered polls is taken of these, so it follows from the counters shown.
  std::uint32_t ended_polls() const { return polls - (awaiting ? 1 : 0); }
};

class Exchange_stats {
 public:
  // A thermometer that missed this many polls in a row is silent.
  static constexpr std::uint32_t silence_polls = 3;

  void clear();
  // The counters of an address, or null when nothing was counted for it.
  const Exchange_counters* find(std::uint32_t address) const;
  // Changes with every update, so a view refreshes only when something changed.
  std::uint64_t generation() const { return generation_; }

  void polled(std::uint32_t address);
  // A poll ended without a reply. True when this miss makes the thermometer silent.
  bool missed(std::uint32_t address);
  // A poll was answered by a line that does not parse (no silence, no reply either).
  void invalid(std::uint32_t address);
  // A well-formed reply from `address` with this status byte; `answers_poll` when it ends the
  // poll sent to that address. True when it ends a silence.
  bool replied(std::uint32_t address, std::uint8_t status, bool answers_poll, std::uint64_t now_ms,
               std::chrono::system_clock::time_point now);
  void values(std::uint32_t address, float r, float t);

 private:
  Exchange_counters& at(std::uint32_t address);

  std::unordered_map<std::uint32_t, Exchange_counters> counters_;
  std::uint64_t generation_ = 0;
};
