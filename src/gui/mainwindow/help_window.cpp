/*
 * Builds the help dialog around a text browser filled from a Markdown resource, and returns it
 * without showing it.
 */
#include "gui/mainwindow/help_window.h"

#include <QDialog>
#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "gui/common/screen_fit.h"
#include "gui/common/texts.h"

QDialog* make_help_window(QWidget* parent) {
  auto* dlg = new QDialog(parent);
  dlg->setObjectName(QStringLiteral("HelpWindow"));
  dlg->setWindowTitle(Rs::Help_title);
  dlg->resize(760, 620);
  Screen_fit::install(*dlg);
  auto* view = new QTextBrowser(dlg);
  view->setObjectName(QStringLiteral("HelpView"));
  view->setOpenExternalLinks(true);
  QFile file(QStringLiteral(":/help/help.md"));
  // If the resource can't be opened the view stays empty, and the caller still gets a usable
  // window.
  if (file.open(QIODevice::ReadOnly)) view->setMarkdown(QString::fromUtf8(file.readAll()));
  auto* layout = new QVBoxLayout(dlg);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  return dlg;
}
