#pragma once
// The toolbar's images, drawn with QPainter at the sizes the toolbar asks for, so they stay
// sharp on any scale and need no image files.

#include <QIcon>

enum class Toolbar_icon {
  open,
  save,
  print,
  copy,
  export_values,
  settings,
  adapters,
  network,
  parameters,
  statistics
};

QIcon make_toolbar_icon(Toolbar_icon which);
// The window's own icon: a thermometer on a network.
QIcon make_window_icon();
