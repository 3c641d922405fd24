/*
 * Gathers the points after a given time from each graph that is tied to value 1 or 2 of a
 * thermometer and has times. A first pass finds where the new points of each graph begin and
 * counts them; if there are too many, a bisection over time picks one common cut; a last pass
 * copies the points up to it. The searches rest on the times of a graph being in ascending order.
 */
#include "net/store_points.h"

#include <algorithm>
#include <limits>

#include "core/data/data_series.h"

namespace Remote {
namespace {

constexpr std::int64_t no_time = std::numeric_limits<std::int64_t>::min();

struct Span {
  const Data_series* graph;
  int first;  // the first point after `since`
};

// A point without a time counts as the earliest possible, so it is never after `since`.
std::int64_t time_at(const Data_series& g, int i) { return g.utc_ms(i).value_or(no_time); }

// The first index whose time is after `t`.
int after(const Data_series& g, int from, std::int64_t t) {
  int lo = from, hi = g.count();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (time_at(g, mid) <= t) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

std::size_t count_until(const std::vector<Span>& spans, std::int64_t t) {
  std::size_t n = 0;
  for (const Span& s : spans) n += static_cast<std::size_t>(after(*s.graph, s.first, t) - s.first);
  return n;
}

}  // namespace

bool store_points_since(const Data_store& store, std::int64_t since_utc_ms, std::size_t max_points,
                        std::vector<Remote_series>& out) {
  out.clear();
  std::vector<Span> spans;
  std::size_t total = 0;
  std::int64_t first_time = std::numeric_limits<std::int64_t>::max();
  std::int64_t last_time = since_utc_ms;
  for (unsigned i = 0; i < store.size(); ++i) {
    const Data_series& g = *store.at(i);
    const Series_id id = g.id();
    if (id.address == 0 || (id.value_number != 1 && id.value_number != 2) || !g.has_times())
      continue;
    const int first = after(g, 0, since_utc_ms);
    spans.push_back({&g, first});
    total += static_cast<std::size_t>(g.count() - first);
    if (first < g.count()) {
      first_time = std::min(first_time, time_at(g, first));
      last_time = std::max(last_time, time_at(g, g.count() - 1));
    }
  }
  std::int64_t until = last_time;
  const bool more = total > max_points;
  if (more) {
    // The latest time whose points fit; at least the first time's.
    std::int64_t lo = first_time, hi = last_time;
    // With times 10, 20, 20, 30 and room for two, the search ends at 19 and one point is given, as
    // 20 would bring three. The starting lo is taken untested.
    while (lo < hi) {
      // Rounded up: with hi = lo + 1, a mid equal to lo would leave the range unchanged for ever.
      const std::int64_t mid = lo + (hi - lo + 1) / 2;
      if (count_until(spans, mid) <= max_points) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    until = lo;
  }
  for (const Span& s : spans) {
    // A graph with nothing new still gets its series, empty.
    Remote_series r{s.graph->id().address, s.graph->id().value_number, {}};
    const int end = more ? after(*s.graph, s.first, until) : s.graph->count();
    r.points.reserve(static_cast<std::size_t>(std::max(0, end - s.first)));
    for (int k = s.first; k < end; ++k) r.points.push_back({time_at(*s.graph, k), s.graph->y(k)});
    out.push_back(std::move(r));
  }
  return more;
}

}  // namespace Remote
