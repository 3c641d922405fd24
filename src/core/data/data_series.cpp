/*
 * Keeps graphs, each a chart line with wall-clock times beside it, in an ordered list with a hash
 * index from id to the first graph that carries it. The list, the index and each graph's owner_
 * and position_ describe one state, so a change to one must be carried to the others, as append,
 * remove, rearrange, swap and set_id do. Measurements enter through add_values, which finds the
 * graph by id and adds a point. The graph then stores the value in its line and the time in times_
 * under the same index.
 */
#include "core/data/data_series.h"

#include <array>
#include <unordered_set>
#include <utility>

#include "core/data/measurement.h"

namespace {

constexpr std::array<std::uint32_t, 5> kPalette = {0xFF0000, 0x0000FF, 0x00FF00, 0x000000,
                                                   0xFF00FF};
// Process-wide and never reset: every graph made, kept or discarded, moves it on.
unsigned palette_counter = 0;

}  // namespace

Data_series::Data_series(Series_id id, Chart& chart) : id_(id), line_(chart.create_line()) {
  // The counter is kept below the palette's size by the modulo in the next step, so it can index
  // directly.
  line_->set_color(kPalette[palette_counter]);
  palette_counter = (palette_counter + 1) % kPalette.size();
  line_->set_visible(true);
}

void Data_series::set_id(Series_id id) {
  if (id == id_) return;
  // The old entry goes while id_ still holds the old id, and the new one is added after the
  // change. Without the drop, a lookup of the old id would still end at this graph.
  if (owner_) owner_->index_drop(*this, id_);
  id_ = id;
  if (owner_) owner_->index_add(*this, id_);
}

// times_ is not touched here; end_read brings it level with the line.
void Data_series::read_point(double x, double y) { line_->append_unsorted(x, y); }

void Data_series::end_read() {
  if (!times_.any()) {
    line_->finish_append(nullptr);
    return;
  }
  // Times kept beside the line follow the points' new order.
  std::vector<std::uint32_t> order;
  line_->finish_append(&order);
  // The points just read have no entries yet, so times_ is filled up to the line's count before
  // the new order is applied to it.
  times_.fill_to(line_->count());
  if (!order.empty()) times_.permute(order);
}

void Data_series::add_point(double x, double y) {
  // The count is taken before the line grows, because times_.insert needs the number of points
  // that were there before.
  const int before = line_->count();
  const int index = line_->add_point(x, y);
  times_.insert(index, before, x, std::nullopt);
}

void Data_series::add_point(double x, double y, std::int64_t utc_ms) {
  const int before = line_->count();
  const int index = line_->add_point(x, y);
  times_.insert(index, before, x, utc_ms);
}

void Data_series::add_points(const double* x, const double* y,
                             const std::optional<std::int64_t>* utc_ms, std::size_t n) {
  const int before = line_->count();
  // When the line refuses the block, the loop adds all n points singly, so a refusal must leave
  // the line unchanged.
  if (!line_->append_points(x, y, n)) {
    for (std::size_t i = 0; i < n; ++i) {
      if (utc_ms && utc_ms[i])
        add_point(x[i], y[i], *utc_ms[i]);
      else
        add_point(x[i], y[i]);
    }
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    // The block went to the end of the line, so a point's index equals the number of points before
    // it: with 10 points present, the third new one goes in at 12.
    const int at = before + static_cast<int>(i);
    times_.insert(at, at, x[i], utc_ms ? utc_ms[i] : std::nullopt);
  }
}

void Data_series::clear() {
  line_->clear();
  times_.clear();
}

std::uint32_t Data_series::palette(unsigned position) {
  return kPalette[position % kPalette.size()];
}

unsigned Data_series::palette_position() { return palette_counter; }

Data_store::Data_store(Chart& chart, Chart_line::Click_handler click_handler)
    : chart_(chart), click_handler_(std::move(click_handler)) {}

Data_store::~Data_store() {
  // Graphs held elsewhere outlive the store: they must not call back into it.
  for (const Data_ptr& g : graphs_) g->owner_ = nullptr;
}

Data_series* Data_store::first_with(Series_id id) const {
  const auto it = index_.find(key(id));
  return it == index_.end() ? nullptr : it->second.first;
}

void Data_store::index_add(Data_series& g, Series_id id) {
  Slot& slot = index_[key(id)];
  // A new slot has count 0 and a null first, so the count is tested before first is followed.
  // Among duplicates the lowest position wins: of positions 2 and 5, the slot names 2.
  if (slot.count == 0 || g.position_ < slot.first->position_) slot.first = &g;
  ++slot.count;
}

void Data_store::index_drop(Data_series& g, Series_id id) {
  const auto it = index_.find(key(id));
  if (it == index_.end()) return;
  Slot& slot = it->second;
  if (--slot.count == 0) {
    index_.erase(it);
    return;
  }
  // Another graph comes first for this id, so lowering the count was enough.
  if (slot.first != &g) return;
  // Only duplicate ids (a file, a journal or set_id made them) search the list.
  slot.first = nullptr;
  for (const Data_ptr& other : graphs_) {
    // g is passed over because it is still in the list under this id: both set_id and remove call
    // here before they change that. List order makes the first match the new first.
    if (other.get() != &g && other->id_ == id) {
      slot.first = other.get();
      return;
    }
  }
}

void Data_store::add(Series_id id) {
  if (!first_with(id)) append(id);
}

Data_ptr Data_store::append(Series_id id) {
  auto graph = std::make_shared<Data_series>(id, chart_);
  graph->set_click_handler(click_handler_);
  graph->owner_ = this;
  // Set before index_add, which compares positions.
  graph->position_ = graphs_.size();
  graphs_.push_back(graph);
  index_add(*graph, id);
  return graph;
}

void Data_store::remove(Series_id id) {
  Data_series* g = first_with(id);
  if (!g) return;
  const std::size_t pos = g->position_;
  // The index and owner_ are dealt with before the erase, which may destroy the graph if the list
  // held its last reference.
  index_drop(*g, id);
  g->owner_ = nullptr;
  graphs_.erase(graphs_.begin() + static_cast<std::ptrdiff_t>(pos));
  // Later graphs move up by one. Their relative order stays, so the index slots remain right.
  for (std::size_t i = pos; i < graphs_.size(); ++i) graphs_[i]->position_ = i;
}

void Data_store::rearrange(const std::vector<Data_ptr>& graphs) {
  std::unordered_set<const Data_series*> ours;
  for (const Data_ptr& g : graphs_) {
    ours.insert(g.get());
    // From here a null owner_ marks a graph as not yet taken, which is how the second loop detects
    // duplicates. Graphs left out of the new list keep the null and no longer call into the store.
    g->owner_ = nullptr;
  }
  List kept;
  kept.reserve(graphs.size());
  for (const Data_ptr& g : graphs) {
    // Not of this store, or listed twice.
    if (!g || g->owner_ != nullptr || !ours.count(g.get())) continue;
    g->owner_ = this;
    g->position_ = kept.size();
    kept.push_back(g);
  }
  graphs_ = std::move(kept);
  // A new order can change which duplicate comes first, so the index is rebuilt from nothing.
  index_.clear();
  for (const Data_ptr& g : graphs_) index_add(*g, g->id_);
}

Data_ptr Data_store::find(Series_id id) const {
  const Data_series* g = first_with(id);
  // The index holds plain pointers; the shared one comes from the list through position_.
  return g ? graphs_[g->position_] : Data_ptr();
}

int Data_store::index_of(Series_id id) const {
  const Data_series* g = first_with(id);
  return g ? static_cast<int>(g->position_) : -1;
}

Data_ptr Data_store::at(unsigned index) const {
  if (index >= graphs_.size()) return {};
  return graphs_[index];
}

void Data_store::clear_values() {
  for (const auto& g : graphs_) g->clear();
  // Forgotten with the points, so the next recording can set its own offset.
  utc_offset_min_.reset();
}

void Data_store::swap(Data_store& other) {
  graphs_.swap(other.graphs_);
  index_.swap(other.index_);
  // The lists change hands whole, so positions stay valid and just the owners need correcting.
  for (const Data_ptr& g : graphs_) g->owner_ = this;
  for (const Data_ptr& g : other.graphs_) g->owner_ = &other;
  std::swap(utc_offset_min_, other.utc_offset_min_);
}

void Data_store::add_values(const Measurement& m) {
  for (const Measurement::Value& v : m.values()) {
    Data_series* g = first_with(v.id);
    // A value whose id has no graph is dropped. With duplicate ids, the first graph alone receives
    // it.
    if (!g) continue;
    if (m.when) {
      // Set when a timed value first finds its graph; a later measurement with a different offset
      // does not change it.
      if (!utc_offset_min_) utc_offset_min_ = m.when->utc_offset_min;
      g->add_point(m.time, static_cast<double>(v.value), m.when->utc_ms);
    } else {
      g->add_point(m.time, static_cast<double>(v.value));
    }
  }
}

void Data_store::add_values(std::uint32_t address, const std::vector<float>& values, double time) {
  if (std::optional<Measurement> m = measurement_of(address, values)) {
    m->time = time;
    add_values(*m);
  }
}

void Data_store::add_values(std::uint32_t address, const std::vector<float>& values, double time,
                            const Wall_time& when) {
  if (std::optional<Measurement> m = measurement_of(address, values)) {
    m->time = time;
    m->when = when;
    add_values(*m);
  }
}

void Data_store::set_click_handler(Chart_line::Click_handler h) {
  click_handler_ = std::move(h);
  // Copies the member, since h was moved from above.
  for (const Data_ptr& g : graphs_) g->set_click_handler(click_handler_);
}

double Data_store::newest_time() const {
  bool any = false;
  double newest = 0.0;
  for (const auto& g : graphs_) {
    if (!g->visible() || g->count() == 0) continue;
    const double x = g->line().max_x();
    // The first maximum is taken as it is, so that times below zero are not beaten by the initial
    // 0: -3 and -1 give -1.
    newest = any ? std::max(newest, x) : x;
    any = true;
  }
  return newest;
}
