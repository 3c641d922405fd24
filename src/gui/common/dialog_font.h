#pragma once
// The dialogs' font and size: Tahoma where it is installed, else a sans face of similar width;
// the designed client size, grown only where the fallback face needs more room for its texts.

#include <QFont>
#include <QSize>

class QWidget;

QFont dialog_font(int pixel_size, bool bold = false);
// Fixes the widget's size at `designed`, or larger where its layout needs it.
void fix_dialog_size(QWidget* dialog, QSize designed);
