#pragma once
// Graphs (a Series_id and the chart line holding its points) and their ordered store.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/data/chart_line.h"
#include "core/data/point_times.h"
#include "core/data/series_id.h"
#include "core/data/wall_clock.h"

class Data_store;
struct Measurement;

class Data_series {
 public:
  // Takes the palette colour at the process-wide counter and advances it.
  Data_series(Series_id id, Chart& chart);
  Data_series(const Data_series&) = delete;
  Data_series& operator=(const Data_series&) = delete;

  Series_id id() const { return id_; }
  // The store holding the graph, if any, finds it under the new id from now on.
  void set_id(Series_id id);
  // A point without a wall-clock time (read from a graph data file).
  void add_point(double x, double y);
  // A point measured at `utc_ms` (UTC milliseconds since the Unix epoch).
  void add_point(double x, double y, std::int64_t utc_ms);
  // Points x, y with their wall-clock times (utc_ms null: none has one), as add_point one by
  // one gives them; in one call to the line when they follow its points in X order.
  void add_points(const double* x, const double* y, const std::optional<std::int64_t>* utc_ms,
                  std::size_t n);
  void clear();
  bool visible() const { return line_->visible(); }
  void set_visible(bool on) { line_->set_visible(on); }
  std::uint32_t color() const { return line_->color(); }
  void set_color(std::uint32_t c) { line_->set_color(c); }
  int count() const { return line_->count(); }
  // 0.0 for an index not below count().
  double x(int index) const { return index >= 0 && index < count() ? line_->x(index) : 0.0; }
  double y(int index) const { return index >= 0 && index < count() ? line_->y(index) : 0.0; }
  // The wall-clock time of a point, when it has one.
  std::optional<std::int64_t> utc_ms(int index) const {
    return index >= 0 && index < count() ? times_.at(index, line_->x(index)) : std::nullopt;
  }
  // Some point of the graph has a wall-clock time.
  bool has_times() const { return times_.any(); }
  const Point_times& times() const { return times_; }
  void set_click_handler(Chart_line::Click_handler h) { line_->set_click_handler(std::move(h)); }
  Chart_line& line() { return *line_; }
  const Chart_line& line() const { return *line_; }

  // Reading a file: room for about `expected` more points, the points in file order whatever
  // their X (no replot per point), then end_read, which puts them in X order once (stable: equal
  // times keep their file order) and gives back the spare room.
  void begin_read(std::size_t expected) { line_->reserve(expected); }
  void read_point(double x, double y);
  void end_read();

  // The five palette colours, 0x00BBGGRR, and the process-wide position counter.
  static std::uint32_t palette(unsigned position);
  static unsigned palette_position();

 private:
  friend class Data_store;
  Series_id id_;
  std::unique_ptr<Chart_line> line_;
  Point_times times_;
  Data_store* owner_ = nullptr;  // the store whose list holds the graph
  std::size_t position_ = 0;     // its index in that list
};

using Data_ptr = std::shared_ptr<Data_series>;

// The graphs in insertion order with an index by id: find, add, add_values, index_of and at
// cost O(1) whatever the number of graphs; remove is linear.
class Data_store {
 public:
  using List = std::vector<Data_ptr>;
  Data_store(Chart& chart, Chart_line::Click_handler click_handler);
  ~Data_store();
  Data_store(const Data_store&) = delete;
  Data_store& operator=(const Data_store&) = delete;

  // Appends a graph with this id unless one exists already.
  void add(Series_id id);
  // Appends a graph with this id, also when one exists already (a journal restored as it was).
  Data_ptr append(Series_id id);
  void remove(Series_id id);
  // The list becomes `graphs` (graphs of this store, each once) in that order; the others leave.
  void rearrange(const std::vector<Data_ptr>& graphs);
  Data_ptr find(Series_id id) const;
  // The 0-based position of the first graph with this id, or -1.
  int index_of(Series_id id) const;
  Data_ptr at(unsigned index) const;
  unsigned size() const { return static_cast<unsigned>(graphs_.size()); }
  List::const_iterator begin() const { return graphs_.begin(); }
  List::const_iterator end() const { return graphs_.end(); }
  void clear_values();
  // Exchanges the graph lists; chart and click handler stay with each store.
  void swap(Data_store& other);
  // A point at the measurement's time in each graph its values belong to; a timed
  // measurement's points carry its wall-clock time, and the first one after construction or
  // clear_values sets the recording's UTC offset.
  void add_values(const Measurement& m);
  // The same for the first two of a reply's values (nothing with fewer), untimed or at `when`.
  void add_values(std::uint32_t address, const std::vector<float>& values, double time);
  void add_values(std::uint32_t address, const std::vector<float>& values, double time,
                  const Wall_time& when);
  // Later graphs get it too.
  void set_click_handler(Chart_line::Click_handler h);

  // The local zone's offset of the recording the points' wall-clock times belong to (local =
  // UTC + offset); none until a timed point arrives. Goes with the graphs on swap.
  std::optional<std::int32_t> utc_offset_min() const { return utc_offset_min_; }
  void set_utc_offset_min(std::optional<std::int32_t> minutes) { utc_offset_min_ = minutes; }

  Chart& chart() const { return chart_; }
  const Chart_line::Click_handler& click_handler() const { return click_handler_; }
  // Largest X of the points of the shown graphs, 0 when none has a point.
  double newest_time() const;

 private:
  friend class Data_series;
  // The first graph (in list order) with an id, and how many graphs have it.
  struct Slot {
    Data_series* first = nullptr;
    std::size_t count = 0;
  };
  static std::uint64_t key(Series_id id) {
    return (std::uint64_t{id.address} << 32) | static_cast<std::uint32_t>(id.value_number);
  }
  Data_series* first_with(Series_id id) const;
  void index_add(Data_series& g, Series_id id);
  void index_drop(Data_series& g, Series_id id);

  List graphs_;
  std::unordered_map<std::uint64_t, Slot> index_;
  std::optional<std::int32_t> utc_offset_min_;
  Chart& chart_;
  Chart_line::Click_handler click_handler_;
};
