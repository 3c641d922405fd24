#pragma once
// The seam between a graph and the chart that draws it (real: a QCPGraph on the right value
// axis and the bottom time axis, src/gui; tests: In_memory_chart). The line holds the only copy
// of the points. Destroying a line removes it from its chart. GUI thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Chart_line {
 public:
  // The clicked line and the index of the clicked point.
  using Click_handler = std::function<void(Chart_line& line, int index)>;

  virtual ~Chart_line() = default;

  // Keeps the points in X order: a point not older than the last is appended, an older one goes
  // before the first point whose X is not below its own. Returns the index it landed at.
  virtual int add_point(double x, double y) = 0;
  // Appends `n` points that follow the line's last point in X order (each not older than the
  // one before it, none a NaN X), as add_point would one by one, with a single update for them
  // all. False, adding nothing, when they do not: the caller then adds them one by one.
  virtual bool append_points(const double* x, const double* y, std::size_t n) = 0;
  virtual void clear() = 0;

  // Bulk filling (a file being read): room for `points` more points; points appended as they
  // come whatever their X, with no replot each; then finish_append, which sorts the line by X
  // once (stable, so equal times keep their order) and gives back the spare room. When `order`
  // is given it receives the permutation applied, order[new index] = old index, or stays empty
  // when no point moved.
  virtual void reserve(std::size_t points) = 0;
  virtual void append_unsorted(double x, double y) = 0;
  virtual void finish_append(std::vector<std::uint32_t>* order) = 0;

  virtual int count() const = 0;
  // Index must be in 0..count()-1.
  virtual double x(int index) const = 0;
  virtual double y(int index) const = 0;
  // Largest X of all points, kept as points are added; meaningful only when count() > 0.
  virtual double max_x() const = 0;

  virtual bool visible() const = 0;
  virtual void set_visible(bool on) = 0;
  // 0x00BBGGRR.
  virtual std::uint32_t color() const = 0;
  virtual void set_color(std::uint32_t color) = 0;
  // Pen width 2, right value axis, bottom time axis, hand cursor: set by the chart on creation.
  virtual void set_click_handler(Click_handler handler) = 0;
};

// The points x[0..n) follow `last` (the line's last X; none for an empty line) in X order.
bool points_follow(const double* last, const double* x, std::size_t n);

class Chart {
 public:
  virtual ~Chart() = default;
  // A new, empty, visible line on this chart, drawn after the existing ones.
  virtual std::unique_ptr<Chart_line> create_line() = 0;
};

class In_memory_chart;

// A vector-backed line of In_memory_chart: the points, colour, visibility and click handler.
class In_memory_line : public Chart_line {
 public:
  explicit In_memory_line(In_memory_chart& chart);
  ~In_memory_line() override;

  int add_point(double x, double y) override;
  bool append_points(const double* x, const double* y, std::size_t n) override;
  void clear() override;
  void reserve(std::size_t points) override;
  void append_unsorted(double x, double y) override;
  void finish_append(std::vector<std::uint32_t>* order) override;
  int count() const override { return static_cast<int>(xs_.size()); }
  double x(int index) const override { return xs_[static_cast<std::size_t>(index)]; }
  double y(int index) const override { return ys_[static_cast<std::size_t>(index)]; }
  double max_x() const override { return max_x_; }
  bool visible() const override { return visible_; }
  void set_visible(bool on) override { visible_ = on; }
  std::uint32_t color() const override { return color_; }
  void set_color(std::uint32_t color) override { color_ = color; }
  void set_click_handler(Click_handler handler) override { handler_ = std::move(handler); }

  // What a mouse click on point `index` does on a drawn line.
  void click(int index);

 private:
  In_memory_chart& chart_;
  std::vector<double> xs_, ys_;
  double max_x_ = 0.0;
  bool unsorted_ = false;  // an appended point is older than the one before it
  bool visible_ = true;
  std::uint32_t color_ = 0;
  Click_handler handler_;
};

// A chart for tests and for code that needs no drawing. It must outlive its lines.
class In_memory_chart : public Chart {
 public:
  std::unique_ptr<Chart_line> create_line() override;
  // Lines now alive on this chart, in creation order.
  int line_count() const { return live_; }

 private:
  friend class In_memory_line;
  int live_ = 0;
};
