#pragma once
// What a graph is linked to: a thermometer's address and the number of the value in its
// measurement reply (1: R, 2: T); (0, 0) is the unlinked graph.

#include <cstdint>

struct Series_id {
  static constexpr std::int32_t r_value = 1;
  static constexpr std::int32_t t_value = 2;
  std::uint32_t address = 0;
  std::int32_t value_number = 0;  // r_value, t_value, 0: not linked
  bool operator==(const Series_id&) const = default;
  bool empty() const { return address == 0 && value_number == 0; }
};
