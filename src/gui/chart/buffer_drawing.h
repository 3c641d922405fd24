#pragma once
// What a line asks of the plot it is drawn on: whether this draw goes into the plot's own paint
// buffers (a replot, or a strip of one) rather than a copy of the chart onto another device.
// A plot without buffers of its own does not implement it.

class Buffer_drawing {
 public:
  virtual bool drawing_buffers() const = 0;

 protected:
  ~Buffer_drawing() = default;
};
