#include "core/data/data_series.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr std::array<std::uint32_t, 5> kPalette = {0xFF0000, 0x0000FF, 0x00FF00, 0x000000,
                                                   0xFF00FF};
// Process-wide and never reset: every graph made, kept or discarded, moves it on.
unsigned palette_counter = 0;

}  // namespace

Data_series::Data_series(Series_id id, Chart& chart) : id_(id), line_(chart.create_line()) {
  line_->set_color(kPalette[palette_counter]);
  palette_counter = (palette_counter + 1) % kPalette.size();
  line_->set_visible(true);
}

void Data_series::add_point(double x, double y) {
  const int before = line_->count();
  const int index = line_->add_point(x, y);
  times_.insert(index, before, x, std::nullopt);
}

void Data_series::add_point(double x, double y, std::int64_t utc_ms) {
  const int before = line_->count();
  const int index = line_->add_point(x, y);
  times_.insert(index, before, x, utc_ms);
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

void Data_store::add(Series_id id) {
  if (!find(id)) append(id);
}

Data_ptr Data_store::append(Series_id id) {
  auto graph = std::make_shared<Data_series>(id, chart_);
  graph->set_click_handler(click_handler_);
  graphs_.push_back(graph);
  return graph;
}

void Data_store::remove(Series_id id) {
  const auto it = std::find_if(graphs_.begin(), graphs_.end(),
                               [&](const Data_ptr& g) { return g->id() == id; });
  if (it != graphs_.end()) graphs_.erase(it);
}

Data_ptr Data_store::find(Series_id id) const {
  for (const auto& g : graphs_) {
    if (g->id() == id) return g;
  }
  return {};
}

Data_ptr Data_store::at(unsigned index) const {
  if (index >= graphs_.size()) return {};
  return *std::next(graphs_.begin(), static_cast<std::ptrdiff_t>(index));
}

void Data_store::clear_values() {
  for (const auto& g : graphs_) g->clear();
  utc_offset_min_.reset();
}

void Data_store::swap(Data_store& other) {
  graphs_.swap(other.graphs_);
  std::swap(utc_offset_min_, other.utc_offset_min_);
}

void Data_store::add_values(std::uint32_t address, const std::vector<float>& values, double time) {
  if (values.size() < 2) return;
  for (std::int32_t n = 1; n <= 2; ++n) {
    if (const Data_ptr g = find(Series_id{address, n})) {
      g->add_point(time, static_cast<double>(values[static_cast<std::size_t>(n - 1)]));
    }
  }
}

void Data_store::add_values(std::uint32_t address, const std::vector<float>& values, double time,
                            const Wall_time& when) {
  if (values.size() < 2) return;
  for (std::int32_t n = 1; n <= 2; ++n) {
    if (const Data_ptr g = find(Series_id{address, n})) {
      if (!utc_offset_min_) utc_offset_min_ = when.utc_offset_min;
      g->add_point(time, static_cast<double>(values[static_cast<std::size_t>(n - 1)]), when.utc_ms);
    }
  }
}

double Data_store::newest_time() const {
  bool any = false;
  double newest = 0.0;
  for (const auto& g : graphs_) {
    if (!g->visible() || g->count() == 0) continue;
    const double x = g->line().max_x();
    newest = any ? std::max(newest, x) : x;
    any = true;
  }
  return newest;
}
