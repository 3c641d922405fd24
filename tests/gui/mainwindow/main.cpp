#include <gtest/gtest.h>

#include <QApplication>

#include "core/fileio/atomic_file.h"
#include "support/offscreen_screen.h"

int main(int argc, char** argv) {
  // A desktop screen, room for the window's default size with its frame. Test discovery runs
  // the executable without the test environment: no display is needed.
  QTemporaryDir folder;
  if (!use_offscreen_screen(folder, 1280, 1024)) return 2;
  QApplication app(argc, argv);
  // What these tests look at is what the files hold, not that they reached the disk.
  Ksv::set_default_durability(Ksv::unsynced_durability());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
