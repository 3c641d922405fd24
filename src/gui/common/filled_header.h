#pragma once
// A header view that paints the room past its last section in the grid's base colour, so a
// grid whose columns or rows do not fill it shows plain background there instead of a grey bar.

#include <QHeaderView>

class Filled_header : public QHeaderView {
 public:
  using QHeaderView::QHeaderView;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
