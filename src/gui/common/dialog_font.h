#pragma once
// The dialogs' font, size and border: Tahoma where it is installed, else a sans face of similar
// width; the designed client size, grown only where the fallback face needs more room for its
// texts; a title bar with the close button only.

#include <QFont>
#include <QSize>

class QWidget;

QFont dialog_font(int pixel_size, bool bold = false);
// Fixes the widget's size at `designed`, or larger where its layout needs it.
void fix_dialog_size(QWidget* dialog, QSize designed);
// A modal dialog's border: title and close button, no minimise, maximise or help button. The
// hints are spelled out (CustomizeWindowHint), so that neither Qt nor the window manager adds
// the defaults of a window type.
void set_close_only_border(QWidget* dialog);
