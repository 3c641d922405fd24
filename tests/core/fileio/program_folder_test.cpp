#include "core/fileio/program_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace {

bool never(const std::filesystem::path&) { return false; }
bool always(const std::filesystem::path&) { return true; }

TEST(Data_dir, WritableExecutableFolderIsKept) {
  const Temp_dir base;
  std::filesystem::create_directories(base / "bin");
  EXPECT_EQ(Ksv::choose_data_dir(base / "bin", "/usr/bin", base / "home"), base / "bin");
  EXPECT_FALSE(std::filesystem::exists(base / "home"));
}

TEST(Data_dir, InstalledExecutableUsesTheUserFolderEvenWhenItsFolderIsWritable) {
  // Run as root, /usr/local/bin is writable: the settings must still not land there.
  const Temp_dir base;
  std::filesystem::create_directories(base / "prefix" / "bin");
  const auto chosen = Ksv::choose_data_dir(base / "prefix" / "bin", base / "prefix" / "bin",
                                           base / "home" / "ksvmon", always);
  EXPECT_EQ(chosen, base / "home" / "ksvmon");
  EXPECT_TRUE(std::filesystem::is_directory(chosen));
  // The same folder spelt differently is still the installed one.
  EXPECT_EQ(Ksv::choose_data_dir(base / "prefix" / "bin", base / "prefix" / "." / "bin",
                                 base / "home" / "ksvmon", always),
            chosen);
}

TEST(Data_dir, UnwritableOrMissingExecutableFolderFallsBackAndCreatesIt) {
  const Temp_dir base;
  std::filesystem::create_directories(base / "bin");
  const auto chosen =
      Ksv::choose_data_dir(base / "bin", "/usr/bin", base / "home" / "ksvmon", never);
  EXPECT_EQ(chosen, base / "home" / "ksvmon");
  EXPECT_TRUE(std::filesystem::is_directory(chosen));
  EXPECT_EQ(Ksv::choose_data_dir(base / "nope", "/usr/bin", base / "home" / "ksvmon"), chosen);
}

TEST(Data_dir, ReadOnlyExecutableFolderFallsBack) {
  const Temp_dir base;
  std::filesystem::create_directories(base / "bin");
  std::filesystem::permissions(
      base / "bin", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const bool root = ::access((base / "bin").c_str(), W_OK) == 0;
  const auto chosen = Ksv::choose_data_dir(base / "bin", "/usr/bin", base / "home" / "ksvmon");
  std::filesystem::permissions(base / "bin", std::filesystem::perms::owner_all);
  if (root) GTEST_SKIP() << "running as root: every folder is writable";
  EXPECT_EQ(chosen, base / "home" / "ksvmon");
  EXPECT_TRUE(std::filesystem::is_directory(chosen));
}

TEST(Data_dir, NothingKnownGivesNothing) {
  EXPECT_EQ(Ksv::choose_data_dir({}, {}, {}), std::filesystem::path());
}

}  // namespace
