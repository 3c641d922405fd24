#pragma once
// The points of several graphs in one time order: a k-way merge over the lines, which each keep
// their points in X order. Points of equal X come in the order the graphs were given. Shared by
// the exports that write a recording as one table.

#include <cstddef>
#include <queue>
#include <string>
#include <vector>

#include "core/data/data_series.h"

class Net_config;

class Point_merge {
 public:
  explicit Point_merge(std::vector<const Data_series*> graphs);
  // The next point: its graph's position in the list given and its index in that graph.
  bool next(std::size_t& graph, int& index);

 private:
  using Head = std::pair<double, std::size_t>;  // (X, graph); graph breaks ties
  std::vector<const Data_series*> graphs_;
  std::vector<int> next_;
  std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads_;
};

// The graphs an export writes: the linked ones (a thermometer's value 1 or 2), in store order.
std::vector<const Data_series*> linked_graphs(const Data_store& store);
// The points those graphs hold.
std::uint64_t linked_point_count(const Data_store& store);
// The description of an address in the configuration, UTF-8; empty when it has none.
std::string description_utf8(const Net_config& config, std::uint32_t address);
