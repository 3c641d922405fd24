#include "core/data/clock_map.h"

#include <cmath>

namespace Ksv {
namespace {

// A graph opened from a file and then recorded on has points without times; the search for a
// timed neighbour stops after this many on each side, so a label never scans a whole record.
constexpr int search_reach = 256;

const Data_series* reference_graph(const Data_store& store) {
  const Data_series* any = nullptr;
  for (const Data_ptr& g : store) {
    if (!g->has_times() || g->count() == 0) continue;
    if (g->visible()) return g.get();
    if (any == nullptr) any = g.get();
  }
  return any;
}

}  // namespace

std::optional<Wall_time> wall_time_at(const Data_store& store, double x) {
  if (!std::isfinite(x)) return std::nullopt;
  const Data_series* g = reference_graph(store);
  if (g == nullptr) return std::nullopt;
  // The first point not before x; the line keeps its points in X order.
  int lo = 0, hi = g->count();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (g->x(mid) < x)
      lo = mid + 1;
    else
      hi = mid;
  }
  const int n = g->count();
  for (int d = 0; d < search_reach; ++d) {
    const int before = lo - 1 - d, after = lo + d;
    if (before < 0 && after >= n) break;
    const auto timed = [&](int i) { return i >= 0 && i < n && g->utc_ms(i).has_value(); };
    int i = -1;
    if (timed(before) && timed(after))
      i = x - g->x(before) <= g->x(after) - x ? before : after;
    else if (timed(before))
      i = before;
    else if (timed(after))
      i = after;
    if (i < 0) continue;
    const double shift = std::round((x - g->x(i)) * 86400000.0);
    if (!std::isfinite(shift) || std::fabs(shift) > 1e15) return std::nullopt;
    return Wall_time{*g->utc_ms(i) + static_cast<std::int64_t>(shift),
                     store.utc_offset_min().value_or(0)};
  }
  return std::nullopt;
}

}  // namespace Ksv
