#pragma once
// Where the chart's X (elapsed record time) lies on the wall clock: for the clock axis, which
// labels its ticks with the time of day.

#include <optional>

#include "core/data/data_series.h"
#include "core/data/wall_clock.h"

namespace Ksv {

// The wall-clock time at X, read off the measured point nearest to it on the first shown graph
// with times (else the first graph with times) and moved by the distance in X; the offset is the
// recording's. None when no graph has times or no timed point lies near.
std::optional<Wall_time> wall_time_at(const Data_store& store, double x);

}  // namespace Ksv
