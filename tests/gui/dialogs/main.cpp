#include <gtest/gtest.h>

#include <QApplication>

#include "core/fileio/atomic_file.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // What these tests look at is what the files hold, not that they reached the disk.
  Ksv::set_default_durability(Ksv::unsynced_durability());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
