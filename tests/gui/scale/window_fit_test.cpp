// A window restored from the settings or un-maximized fits the screen, frame and status bar
// included.

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include "../mainwindow/main_fixture.h"

namespace {

QRect avail() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The whole window, frame included, and its status bar are on the screen.
void expect_fits(const TMainFrm& frm, const std::string& what) {
  const QRect status(frm.statusBar()->mapToGlobal(QPoint(0, 0)), frm.statusBar()->size());
  EXPECT_TRUE(avail().contains(frm.frameGeometry()))
      << what << ": frame " << frm.frameGeometry().x() << "," << frm.frameGeometry().y() << " "
      << frm.frameGeometry().width() << "x" << frm.frameGeometry().height();
  EXPECT_TRUE(avail().contains(status)) << what << ": status bar bottom " << status.bottom();
  EXPECT_FALSE(frm.statusBar()->isHidden()) << what;
  // Nor could the user make it smaller than the screen cannot hold.
  const QSize frame = frm.frameGeometry().size() - frm.size();
  EXPECT_LE(frm.minimumSizeHint().height() + frame.height(), avail().height()) << what;
  EXPECT_LE(frm.minimumSizeHint().width() + frame.width(), avail().width()) << what;
}

}  // namespace

class Window_fit : public Main_fixture {};

TEST_F(Window_fit, ScreenIsTheScaledLaptopOne) {
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(911, 512));
}

TEST_F(Window_fit, RestoredGeometryFitsWithItsFrame) {
  const char* const forms[] = {
      "width=1200\nheight=768\nleft=0\ntop=0\n",     // a size stored on a larger screen
      "width=910\nheight=512\nleft=0\ntop=0\n",      // the screen's own size, without the frame
      "width=700\nheight=500\nleft=300\ntop=100\n",  // partly off
      "",                                            // first start: the default size
  };
  for (const char* form : forms) {
    write_file("ksvmon.ini", std::string("[Form]\n") + form);
    start();
    QApplication::processEvents();
    expect_fits(*frm, form);
    frm.reset();
    sim.reset();
  }
}

TEST_F(Window_fit, UnmaximizedWindowFits) {
  write_file("ksvmon.ini", "[Form]\nmaximized=1\nwidth=1454\nheight=944\n");
  start();
  ASSERT_TRUE(frm->isMaximized());
  frm->showNormal();
  // The restored size, then the window kept on the screen with it.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  expect_fits(*frm, "un-maximized");
}

// In a window as narrow as this screen allows, the status bar's panels shrink to their texts
// before the pause of the polling on the right is cut ("Опрос приостановлен: открыт диало").
TEST_F(Window_fit, StatusBarTextsWholeInTheNarrowWindow) {
  write_ini_connecting();
  write_net_config({0x1A});
  start();
  frm->graphs().RecordBtnClick();
  ASSERT_TRUE(frm->graphs().recording());
  ASSERT_LE(frm->width(), 911);
  QStringList cut;
  dialogs.during = [&] {
    // The button's status tip gone, as once the mouse leaves it: the panels are back.
    frm->statusBar()->clearMessage();
    QApplication::processEvents();
    for (int i = 0; i < 8; ++i) {
      const QLabel& panel = frm->status_panel(i);
      if (!panel.isVisibleTo(frm.get()) || panel.text().isEmpty()) continue;
      const QRect r(panel.mapTo(frm->statusBar(), QPoint(0, 0)), panel.size());
      if (panel.width() < panel.fontMetrics().horizontalAdvance(panel.text()) ||
          !frm->statusBar()->rect().contains(r))
        cut << panel.text();
    }
  };
  frm->ParamBtnClick();
  EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
}

// Every toolbar button is on the toolbar in a window as narrow as this screen allows, none in
// the overflow menu: the drop-down of "Сохранить" took the room of "Статистика".
TEST_F(Window_fit, EveryToolbarButtonShowsInTheNarrowWindow) {
  start();
  QApplication::processEvents();
  ASSERT_LE(frm->width(), 911);
  for (QAction* a : frm->toolbar().actions()) {
    if (a->isSeparator()) continue;
    QWidget* button = frm->toolbar().widgetForAction(a);
    ASSERT_NE(button, nullptr) << a->objectName().toStdString();
    EXPECT_TRUE(button->isVisible()) << a->objectName().toStdString();
  }
}
