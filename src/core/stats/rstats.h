#pragma once
// Reset reports counted per thermometer address and cause, for the run of the program.

#include <cstdint>
#include <map>
#include <vector>

class RStats {
 public:
  struct Entry {
    std::uint32_t address = 0;
    std::uint32_t undef = 0, ext = 0, pwr = 0, wdt = 0, soft = 0, flash = 0;
    std::uint32_t total = 0;
  };
  // Counts one report; causes of 6 and above are ignored.
  void add(std::uint32_t address, unsigned cause);
  // All entries in ascending order of address.
  std::vector<Entry> entries() const;
  void clear() { entries_.clear(); }

 private:
  std::map<std::uint32_t, Entry> entries_;
};
