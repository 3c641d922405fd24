/*
 * Takes the first two reply values as R and T, refusing shorter replies.
 */
#include "core/data/measurement.h"

std::optional<Measurement> measurement_of(std::uint32_t address, const std::vector<float>& values) {
  if (values.size() < 2) return std::nullopt;
  Measurement m;
  m.address = address;
  m.r = values[0];
  m.t = values[1];
  return m;
}
