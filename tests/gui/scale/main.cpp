// The window on a 1366 x 768 screen at QT_SCALE_FACTOR=1.5 (910 x 512 device-independent
// pixels), with window frames, as a laptop user with a large font setting sees it.
#include <gtest/gtest.h>

#include <QApplication>

#include "core/fileio/atomic_file.h"
#include "support/offscreen_screen.h"

int main(int argc, char** argv) {
  QTemporaryDir folder;
  if (!use_offscreen_screen(folder, 1366, 768)) return 2;
  qputenv("QT_SCALE_FACTOR", "1.5");
  QApplication app(argc, argv);
  // What these tests look at is what the files hold, not that they reached the disk.
  Ksv::set_default_durability(Ksv::unsynced_durability());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
