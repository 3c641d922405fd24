#pragma once
// What a ticker tells the plot about its labels: whether its ticks and labels follow from the
// axis range, the axis's number format and the ticker's own settings alone (so that comparing
// those tells whether a replot would label the axis differently), or come from elsewhere too.

class Range_labels {
 public:
  virtual ~Range_labels() = default;
  virtual bool labels_follow_range() const = 0;
};
