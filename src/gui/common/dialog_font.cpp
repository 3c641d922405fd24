/*
 * Gives dialogs their font, fixed size and border; the size is measured from the layout, so fix it
 * after the texts and fonts are set.
 */
#include "gui/common/dialog_font.h"

#include <QLayout>
#include <QStringList>
#include <QWidget>
#include <algorithm>

QFont dialog_font(int pixel_size, bool bold) {
  QFont f;
  f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Segoe UI"), QStringLiteral("Arial"),
                 QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                 QStringLiteral("DejaVu Sans")});
  f.setPixelSize(pixel_size);
  f.setBold(bold);
  return f;
}

void fix_dialog_size(QWidget* dialog, QSize designed) {
  if (QLayout* l = dialog->layout()) l->activate();
  const QSize need = dialog->minimumSizeHint();
  // Each dimension is chosen by itself: 300 x 200 designed and 320 x 180 needed give 320 x 200.
  dialog->setFixedSize(std::max(designed.width(), need.width()),
                       std::max(designed.height(), need.height()));
}

void set_close_only_border(QWidget* dialog) {
  // Changing the flags hides a visible widget, so call this before showing it.
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}
