#pragma once
// One measurement of a thermometer: a measured-values reply parsed once, with when it was
// measured. Its two values belong to two graphs, and values() is the one place that says which:
// value 1 (R) to (address, 1), value 2 (T) to (address, 2).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/data/series_id.h"
#include "core/data/wall_clock.h"

struct Measurement {
  std::uint32_t address = 0;
  float r = 0.0f;  // value 1 of the reply
  float t = 0.0f;  // value 2
  // Elapsed record time of the point, days (the chart's X).
  double time = 0.0;
  // The wall-clock time it was measured at; none for a point without one (tests, old files).
  std::optional<Wall_time> when;

  struct Value {
    Series_id id;
    float value;
  };
  std::array<Value, 2> values() const {
    return {
        {{Series_id{address, Series_id::r_value}, r}, {Series_id{address, Series_id::t_value}, t}}};
  }
};

// The measurement in a reply's values (time and wall-clock time left for the caller); none when
// there are fewer than two values. Values past the second are not measurements.
std::optional<Measurement> measurement_of(std::uint32_t address, const std::vector<float>& values);
