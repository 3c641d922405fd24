/*
 * Keeps exchange counts per address, fed by the polling side and read through find. A poll opens
 * with polled and ends in missed, invalid or a reply that answers it; these clear the awaiting
 * mark that ended_polls subtracts. Updates go through at, which creates a missing entry and
 * advances the generation.
 */
#include "core/stats/exchange_stats.h"

#include "core/protocol/ksv.h"

void Exchange_stats::clear() {
  counters_.clear();
  ++generation_;
}

// The pointer survives the adding of other addresses, as the map does not move its elements, but
// not clear.
const Exchange_counters* Exchange_stats::find(std::uint32_t address) const {
  const auto it = counters_.find(address);
  return it == counters_.end() ? nullptr : &it->second;
}

Exchange_counters& Exchange_stats::at(std::uint32_t address) {
  ++generation_;
  return counters_[address];
}

void Exchange_stats::polled(std::uint32_t address) {
  Exchange_counters& c = at(address);
  ++c.polls;
  c.awaiting = true;
}

bool Exchange_stats::missed(std::uint32_t address) {
  Exchange_counters& c = at(address);
  ++c.timeouts;
  c.awaiting = false;
  if (c.missed_in_row < UINT32_MAX) ++c.missed_in_row;
  // With a limit of 3, misses one and two return false, the third true, and later ones false until
  // a reply ends the silence.
  if (c.silent || c.missed_in_row < silence_polls) return false;
  c.silent = true;
  return true;
}

void Exchange_stats::invalid(std::uint32_t address) {
  Exchange_counters& c = at(address);
  ++c.invalid;
  c.awaiting = false;
}

bool Exchange_stats::replied(std::uint32_t address, std::uint8_t status, bool answers_poll,
                             std::uint64_t now_ms, std::chrono::system_clock::time_point now) {
  Exchange_counters& c = at(address);
  ++c.replies;
  if (answers_poll) {
    ++c.answered;
    c.awaiting = false;
  }
  if (Ksv::has_status(status, Ksv::Device_status::reset)) ++c.resets;
  // Every status past ok and reset is an error the thermometer reports.
  if (status > static_cast<std::uint8_t>(Ksv::Device_status::reset)) ++c.status_errors;
  c.has_reply = true;
  c.last_reply_ms = now_ms;
  c.last_reply_time = now;
  c.missed_in_row = 0;
  const bool was_silent = c.silent;
  c.silent = false;
  return was_silent;
}

void Exchange_stats::values(std::uint32_t address, float r, float t) {
  Exchange_counters& c = at(address);
  c.has_values = true;
  c.r = r;
  c.t = t;
}
