// The window under a real X server with a window manager (run_under_wm.sh starts both): the
// frame is the manager's, and it comes some time after the window was shown.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
