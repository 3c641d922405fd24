/*
 * Merges several graphs by X through a heap that holds one head, the next unread point, for each
 * graph with points left. next pops the smallest head and pushes that graph's following point. The
 * graphs are not owned and must stay alive and unchanged during the merge.
 */
#include "core/data/point_merge.h"

#include <cmath>
#include <limits>

#include "core/netconfig/net_config.h"
#include "core/text/text.h"

namespace {

// NaN X (never made by a recording) sorts last instead of breaking the heap.
double order_key(double x) { return std::isnan(x) ? std::numeric_limits<double>::infinity() : x; }

}  // namespace

Point_merge::Point_merge(std::vector<const Data_series*> graphs)
    : graphs_(std::move(graphs)), next_(graphs_.size(), 0) {
  // Empty graphs never enter the heap, so next need not check for them.
  for (std::size_t k = 0; k < graphs_.size(); ++k)
    if (graphs_[k]->count() > 0) heads_.push({order_key(graphs_[k]->x(0)), k});
}

bool Point_merge::next(std::size_t& graph, int& index) {
  if (heads_.empty()) return false;
  // Equal X compares the graph position next, which keeps the given order.
  graph = heads_.top().second;
  heads_.pop();
  index = next_[graph]++;
  if (next_[graph] < graphs_[graph]->count())
    heads_.push({order_key(graphs_[graph]->x(next_[graph])), graph});
  return true;
}

std::vector<const Data_series*> linked_graphs(const Data_store& store) {
  std::vector<const Data_series*> out;
  for (const Data_ptr& g : store)
    if (g->id().value_number != 0) out.push_back(g.get());
  return out;
}

// Uses the same test as linked_graphs, so the count matches the points of that list.
std::uint64_t linked_point_count(const Data_store& store) {
  std::uint64_t n = 0;
  for (const Data_ptr& g : store)
    if (g->id().value_number != 0) n += static_cast<std::uint64_t>(g->count());
  return n;
}

std::string description_utf8(const Net_config& config, std::uint32_t address) {
  for (const Net_config::Node& n : config.nodes())
    if (n.address == address) return Ksv::u16_to_utf8(n.description);
  return {};
}
