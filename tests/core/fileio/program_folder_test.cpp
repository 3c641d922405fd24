#include "core/fileio/program_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "core/fileio/atomic_file.h"
#include "support/temp_dir.h"

namespace {

// Fixed answers for the write check, so the result doesn't depend on which user runs the tests.
bool never(const std::filesystem::path&) { return false; }
bool always(const std::filesystem::path&) { return true; }

TEST(Data_dir, WritableExecutableFolderIsKept) {
  const Temp_dir base;
  std::filesystem::create_directories(base / "bin");
  EXPECT_EQ(Ksv::choose_data_dir(base / "bin", "/usr/bin", base / "home"), base / "bin");
  // The user folder is created only when it is chosen.
  EXPECT_FALSE(std::filesystem::exists(base / "home"));
}

TEST(Data_dir, InstalledExecutableUsesTheUserFolderEvenWhenItsFolderIsWritable) {
  // Run as root, /usr/local/bin is writable: the settings must still not land there.
  const Temp_dir base;
  std::filesystem::create_directories(base / "prefix" / "bin");
  // With the check answering yes, only the match with the installed folder can cause the fallback.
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
  // Neither "home" nor "ksvmon" exists yet, so the missing parent has to be created too.
  const auto chosen =
      Ksv::choose_data_dir(base / "bin", "/usr/bin", base / "home" / "ksvmon", never);
  EXPECT_EQ(chosen, base / "home" / "ksvmon");
  EXPECT_TRUE(std::filesystem::is_directory(chosen));
  // The user folder exists by now, so this also covers falling back to one already there.
  EXPECT_EQ(Ksv::choose_data_dir(base / "nope", "/usr/bin", base / "home" / "ksvmon"), chosen);
}

TEST(Data_dir, ReadOnlyExecutableFolderFallsBack) {
  const Temp_dir base;
  std::filesystem::create_directories(base / "bin");
  std::filesystem::permissions(
      base / "bin", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Write access despite the missing write bit means the permissions don't bind this user.
  const bool root = ::access((base / "bin").c_str(), W_OK) == 0;
  const auto chosen = Ksv::choose_data_dir(base / "bin", "/usr/bin", base / "home" / "ksvmon");
  // Restored before the skip below can leave the test.
  std::filesystem::permissions(base / "bin", std::filesystem::perms::owner_all);
  if (root) GTEST_SKIP() << "running as root: every folder is writable";
  EXPECT_EQ(chosen, base / "home" / "ksvmon");
  EXPECT_TRUE(std::filesystem::is_directory(chosen));
}

TEST(Data_dir, NothingKnownGivesNothing) {
  EXPECT_EQ(Ksv::choose_data_dir({}, {}, {}), std::filesystem::path());
}

}  // namespace

namespace {

// A new folder starts from the lab's settings; a folder with its own ksvmon.ini (or a link
// there) keeps it; without system settings nothing happens; a copy that cannot be put in place
// is told with its reason.
TEST(System_settings, ANewFolderStartsFromThem) {
  const Temp_dir dir;
  const std::filesystem::path system = dir / "etc.ini";
  // The temporary stream closes at the end of the statement, so the text is on file before the
  // copy reads it.
  std::ofstream(system) << "[Adapters]\nA1=Lab adapter\n";
  std::filesystem::create_directories(dir / "new");
  const std::optional<Ksv::Save_result> copy = Ksv::start_from_system_settings(dir / "new", system);
  ASSERT_TRUE(copy.has_value());
  EXPECT_TRUE(copy->saved) << copy->reason;
  std::string copied;
  ASSERT_TRUE(Ksv::read_file(dir / "new" / "ksvmon.ini", copied));
  EXPECT_EQ(copied, "[Adapters]\nA1=Lab adapter\n");

  std::ofstream(dir / "new" / "ksvmon.ini") << "[App]\nLog=1\n";
  EXPECT_FALSE(Ksv::start_from_system_settings(dir / "new", system).has_value());
  ASSERT_TRUE(Ksv::read_file(dir / "new" / "ksvmon.ini", copied));
  EXPECT_EQ(copied, "[App]\nLog=1\n");

  std::filesystem::create_directories(dir / "linked");
  // The link dangles: a check that follows links would take ksvmon.ini for absent, and writing
  // through it would create nowhere.ini.
  std::filesystem::create_symlink(dir / "nowhere.ini", dir / "linked" / "ksvmon.ini");
  EXPECT_FALSE(Ksv::start_from_system_settings(dir / "linked", system).has_value());
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere.ini"));

  std::filesystem::create_directories(dir / "other");
  EXPECT_FALSE(Ksv::start_from_system_settings(dir / "other", dir / "none.ini").has_value());
  EXPECT_FALSE(std::filesystem::exists(dir / "other" / "ksvmon.ini"));

  const std::optional<Ksv::Save_result> failed =
      Ksv::start_from_system_settings(dir / "missing", system);
  ASSERT_TRUE(failed.has_value());
  EXPECT_TRUE(failed->failed());
  // rfind with position 0 matches only at the start, so the reason must begin with the target's
  // path.
  EXPECT_EQ(failed->reason.rfind((dir / "missing" / "ksvmon.ini").string() + ": ", 0), 0u)
      << failed->reason;
  EXPECT_EQ(Ksv::system_settings_file().filename(), "ksvmon.ini");
}

}  // namespace
