#pragma once
// The pictures of the graph page, drawn by the program (no image files to ship).

#include <QPixmap>

namespace Graph_icons {

// The graph list's images, 32 x 24: 0 link, 1 colour, 2 visibility, 3 value (the header icons
// of columns 1 to 4), 4 hidden graph, 5 shown graph.
enum Grid_image { link = 0, colour = 1, visibility = 2, value = 3, hidden = 4, shown = 5 };
QPixmap grid_image(int index);

// The recording images, 24 x 24: 0 record, 1 stop, 2 clear, 3 capture, 4 frame.
enum Record_image { record = 0, stop = 1, clear = 2, capture = 3, frame = 4 };
QPixmap record_image(int index);

}  // namespace Graph_icons
