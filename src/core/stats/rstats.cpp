/*
 * Tallies reset reports per address: each accepted report raises one cause counter and the total.
 */
#include "core/stats/rstats.h"

void RStats::add(std::uint32_t address, unsigned cause) {
  if (cause >= 6) return;
  Entry& e = entries_[address];
  e.address = address;
  // The order fixes the meaning of cause: 0 counts as undef, 5 as flash.
  std::uint32_t* const counters[] = {&e.undef, &e.ext, &e.pwr, &e.wdt, &e.soft, &e.flash};
  ++*counters[cause];
  ++e.total;
}

std::vector<RStats::Entry> RStats::entries() const {
  // The map is ordered by address already.
  std::vector<Entry> out;
  out.reserve(entries_.size());
  for (const auto& [address, e] : entries_) out.push_back(e);
  return out;
}
