#pragma once
// A chart that draws nothing and keeps its lines' points in as little memory as it can: for a
// program without a window (the recorder), which holds days of points. A line stores its points
// in blocks of 4096 (X and Y, 16 bytes a point), each allocated whole when the one before is
// full, so there is no doubling slack: a long line costs 16 bytes a point plus one block at most.
// The order rules are those of every chart line (chart_line.h). Single thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/data/chart_line.h"

class Compact_line : public Chart_line {
 public:
  static constexpr std::size_t block_points = 4096;

  int add_point(double x, double y) override;
  bool append_points(const double* x, const double* y, std::size_t n) override;
  void clear() override;
  void reserve(std::size_t) override {}
  void append_unsorted(double x, double y) override;
  void finish_append(std::vector<std::uint32_t>* order) override;
  int count() const override { return static_cast<int>(size_); }
  double x(int index) const override { return at(static_cast<std::size_t>(index)).x; }
  double y(int index) const override { return at(static_cast<std::size_t>(index)).y; }
  double max_x() const override { return max_x_; }
  bool visible() const override { return visible_; }
  void set_visible(bool on) override { visible_ = on; }
  std::uint32_t color() const override { return color_; }
  void set_color(std::uint32_t color) override { color_ = color; }
  void set_click_handler(Click_handler handler) override { handler_ = std::move(handler); }

  // Bytes held for the points (for the memory budget).
  std::size_t capacity_bytes() const { return blocks_.size() * sizeof(Block); }

 private:
  struct Point {
    double x;
    double y;
  };
  using Block = std::array<Point, block_points>;

  Point& at(std::size_t i) { return (*blocks_[i / block_points])[i % block_points]; }
  const Point& at(std::size_t i) const { return (*blocks_[i / block_points])[i % block_points]; }
  void push(double x, double y);

  std::vector<std::unique_ptr<Block>> blocks_;
  std::size_t size_ = 0;
  double max_x_ = 0.0;
  bool unsorted_ = false;
  bool visible_ = true;
  std::uint32_t color_ = 0;
  Click_handler handler_;
};

class Compact_chart : public Chart {
 public:
  std::unique_ptr<Chart_line> create_line() override { return std::make_unique<Compact_line>(); }
};
