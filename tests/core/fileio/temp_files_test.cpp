// Temporary files of crash-safe writes: named so the program knows them, stale ones removed.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "core/fileio/atomic_file.h"
#include "support/temp_dir.h"

namespace {

std::set<std::string> names(const std::filesystem::path& dir) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out.insert(e.path().filename().string());
  return out;
}

TEST(Temp_files, OnlyTheProgramsOwnStaleOnesAreRemoved) {
  Temp_dir dir;
  for (const char* n : {".lgc.txt.ksvtmp-a1B2c3", ".run.ngd.ksvtmp-ZZZZZZ", "lgc.txt",
                        ".lgc.txt.ksvtmp-abc", "notes.ksvtmp-abcdef", ".hidden", ".ksvtmp-abcdef"})
    std::ofstream(dir / n) << "x";
  std::filesystem::create_directory(dir / ".dir.ksvtmp-abcdef");
  const std::vector<std::string> removed = Ksv::remove_stale_temp_files(dir.path());
  EXPECT_EQ(std::set<std::string>(removed.begin(), removed.end()),
            (std::set<std::string>{".lgc.txt.ksvtmp-a1B2c3", ".run.ngd.ksvtmp-ZZZZZZ"}));
  EXPECT_EQ(names(dir.path()),
            (std::set<std::string>{"lgc.txt", ".lgc.txt.ksvtmp-abc", "notes.ksvtmp-abcdef",
                                   ".hidden", ".ksvtmp-abcdef", ".dir.ksvtmp-abcdef"}));
}

TEST(Temp_files, AFailedWriteLeavesNoTemporaryFile) {
  Temp_dir dir;
  // The target is a folder: the rename over it fails after the temporary file was written.
  std::filesystem::create_directory(dir / "run.ngd");
  EXPECT_THROW(Ksv::write_file_atomic(dir / "run.ngd", std::string(100000, 'x')), Ksv::File_error);
  EXPECT_EQ(names(dir.path()), (std::set<std::string>{"run.ngd"}));
  // A good write names its temporary file as the start-up clean-up expects: nothing stays.
  Ksv::write_file_atomic(dir / "lgc.txt", "abc");
  EXPECT_TRUE(Ksv::remove_stale_temp_files(dir.path()).empty());
}

}  // namespace
