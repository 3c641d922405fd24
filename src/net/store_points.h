#pragma once
// The points of a data store measured after a wall-clock time, for /api/v1/points: every graph
// linked to R or T of a thermometer, each graph's points found by bisection on their times
// (measured points are stored in time order; a clock set back may leave a few out or in twice,
// never more), so a request costs the points it returns, not the record's length.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/remote_source.h"

class Data_store;

namespace Remote {

// As Remote_source::points_since. When more than `max_points` follow `since_utc_ms`, the points
// up to the latest time that keeps within `max_points` are given (all graphs up to the same
// time, so that asking again from the last time given loses none); the points of the first
// time are always given, so that a caller always moves on.
bool store_points_since(const Data_store& store, std::int64_t since_utc_ms, std::size_t max_points,
                        std::vector<Remote_series>& out);

}  // namespace Remote
