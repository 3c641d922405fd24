#include "core/fileio/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/fileio/background_writer.h"
#include "support/temp_dir.h"

namespace {

std::string text_of(const std::filesystem::path& p) {
  std::string bytes;
  EXPECT_TRUE(Ksv::read_file(p, bytes));
  return bytes;
}

mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// A link at the target (in a folder that others can write) is not written through: the write
// fails, and neither the link nor the file it points to changes.
TEST(Atomic_file, SymbolicLinkAtTheTargetIsRefused) {
  Temp_dir dir;
  { std::ofstream(dir / "victim", std::ios::binary) << "precious"; }
  std::filesystem::create_symlink(dir / "victim", dir / "ksvmon.ini");
  std::filesystem::create_symlink(dir / "missing", dir / "dangling.ini");
  for (const char* name : {"ksvmon.ini", "dangling.ini"}) {
    EXPECT_THROW(Ksv::write_file_atomic(dir / name, "new"), Ksv::File_error) << name;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / name)) << name;
  }
  EXPECT_EQ(text_of(dir / "victim"), "precious");
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  // No temporary file is left behind.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 3);
}

int entries(const Temp_dir& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++n;
  return n;
}

// Written piece by piece: a link put at the target after the file was opened is still refused at
// commit(), and a file given up before commit() (an exception on the way) leaves the old one.
TEST(Atomic_file, StreamedFileRefusesALinkPutThereMeanwhileAndLeavesNoTemporaryFile) {
  Temp_dir dir;
  { std::ofstream(dir / "victim", std::ios::binary) << "precious"; }
  {
    Ksv::Atomic_file f(dir / "export.csv");
    f.write("a;b\r\n");
    std::filesystem::create_symlink(dir / "victim", dir / "export.csv");
    f.write("1;2\r\n");
    EXPECT_THROW(f.commit(), Ksv::File_error);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "export.csv"));
  EXPECT_EQ(text_of(dir / "victim"), "precious");
  EXPECT_EQ(entries(dir), 2);

  { std::ofstream(dir / "old.csv", std::ios::binary) << "old"; }
  {
    Ksv::Atomic_file f(dir / "old.csv");
    f.write(std::string(100000, 'x'));
  }
  EXPECT_EQ(text_of(dir / "old.csv"), "old");
  EXPECT_EQ(entries(dir), 3);
  {
    Ksv::Atomic_file f(dir / "old.csv");
    f.write("new, ");
    f.write("in two pieces");
    f.commit();
    EXPECT_THROW(f.write("after"), Ksv::File_error);
  }
  EXPECT_EQ(text_of(dir / "old.csv"), "new, in two pieces");
  EXPECT_EQ(entries(dir), 3);
}

// A new file gets 0644 (less the umask), a replaced one keeps its own mode, never a wider one.
TEST(Atomic_file, ModesAreTheOldFilesOr0644) {
  Temp_dir dir;
  const mode_t old_mask = ::umask(022);
  Ksv::write_file_atomic(dir / "new.txt", "a");
  EXPECT_EQ(mode_of(dir / "new.txt"), 0644u);
  ::chmod((dir / "new.txt").c_str(), 0600);
  Ksv::write_file_atomic(dir / "new.txt", "b");
  EXPECT_EQ(mode_of(dir / "new.txt"), 0600u);
  ::chmod((dir / "new.txt").c_str(), 04755);  // set-id bits are not carried over
  Ksv::write_file_atomic(dir / "new.txt", "c");
  EXPECT_EQ(mode_of(dir / "new.txt"), 0755u);
  ::umask(077);
  Ksv::write_file_atomic(dir / "private.txt", "d");
  EXPECT_EQ(mode_of(dir / "private.txt"), 0600u);
  ::umask(old_mask);
  EXPECT_EQ(text_of(dir / "new.txt"), "c");
}

TEST(Atomic_file, ReadRefusesAFileLargerThanItsLimit) {
  Temp_dir dir;
  { std::ofstream(dir / "f", std::ios::binary) << std::string(101, 'x'); }
  std::string bytes = "untouched";
  EXPECT_THROW(Ksv::read_file(dir / "f", bytes, 100), Ksv::File_error);
  EXPECT_EQ(bytes, "untouched");
  EXPECT_TRUE(Ksv::read_file(dir / "f", bytes, 101));
  EXPECT_EQ(bytes.size(), 101u);
}

// Notes what reaches the disk and when: the data before the rename, the folder after it.
class Recorded_durability : public Ksv::Durability {
 public:
  explicit Recorded_durability(std::filesystem::path target) : target_(std::move(target)) {}
  int sync_file(int) const override {
    steps.push_back("file:" + text_of(target_));
    return 0;
  }
  int sync_folder(const std::filesystem::path& dir) const override {
    steps.push_back("folder " + dir.filename().string() + ":" + text_of(target_));
    return folder_error;
  }
  void start_writeback(int, std::uint64_t offset, std::uint64_t length) const override {
    steps.push_back("writeback " + std::to_string(offset) + "+" + std::to_string(length));
  }
  mutable std::vector<std::string> steps;
  int folder_error = 0;

 private:
  std::filesystem::path target_;
};

// Without the folder's sync after the rename, a power cut can bring the old file back.
TEST(Atomic_file, CommitSyncsTheFolderAfterTheRename) {
  Temp_dir dir;
  const std::filesystem::path target = dir / "lgc.txt";
  { std::ofstream(target, std::ios::binary) << "old"; }
  Recorded_durability disk(target);
  Ksv::write_file_atomic(target, "new", disk);
  const std::string folder = "folder " + dir.path().filename().string();
  EXPECT_EQ(disk.steps, (std::vector<std::string>{"file:old", folder + ":new"}));

  // A folder that cannot be synced is told, not taken for a durable write.
  disk.steps.clear();
  disk.folder_error = EIO;
  EXPECT_THROW(Ksv::write_file_atomic(target, "newer", disk), Ksv::File_error);
  EXPECT_EQ(disk.steps.size(), 2u);
  EXPECT_EQ(entries(dir), 1);
}

// A write that names no durability takes the process's default: the system's sync unless a
// test program chose another; copies too.
TEST(Atomic_file, WritesWithoutADurabilityTakeTheDefault) {
  EXPECT_EQ(&Ksv::default_durability(), &Ksv::system_durability());
  Temp_dir dir;
  const std::filesystem::path target = dir / "lnc.txt";
  { std::ofstream(target, std::ios::binary) << "old"; }
  Recorded_durability disk(target);
  Ksv::set_default_durability(disk);
  Ksv::write_file_atomic(target, "new");
  { std::ofstream(dir / "from", std::ios::binary) << "copied"; }
  Ksv::copy_file_atomic(dir / "from", target);
  Ksv::set_default_durability(Ksv::system_durability());
  EXPECT_EQ(disk.steps.size(), 4u);
  EXPECT_EQ(disk.steps.at(2), "file:new");
}

// A large file goes to the disk in steps while it is written, each range once and in order,
// and the commit still syncs the whole file before the rename.
TEST(Atomic_file, LargeFileIsHandedToTheDiskWhileWritten) {
  Temp_dir dir;
  const std::filesystem::path target = dir / "export.csv";
  { std::ofstream(target, std::ios::binary) << "old"; }
  Recorded_durability disk(target);
  const std::string piece(3u << 20, 'x');
  {
    Ksv::Atomic_file file(target, disk);
    for (int i = 0; i < 7; ++i) file.write(piece);
    file.commit();
  }
  const std::string step = std::to_string(9u << 20);
  const std::string folder = "folder " + dir.path().filename().string();
  ASSERT_EQ(disk.steps.size(), 4u);
  EXPECT_EQ(disk.steps[0], "writeback 0+" + step);
  EXPECT_EQ(disk.steps[1], "writeback " + step + "+" + step);
  EXPECT_EQ(disk.steps[2], "file:old");
  EXPECT_EQ(disk.steps[3].substr(0, folder.size() + 1), folder + ":");
  EXPECT_EQ(std::filesystem::file_size(target), 7 * piece.size());
}

// The real one on a real folder (no temporary file left, the folder synced without an error).
TEST(Atomic_file, SystemDurabilitySyncsARealFolder) {
  Temp_dir dir;
  EXPECT_EQ(Ksv::system_durability().sync_folder(dir.path()), 0);
  EXPECT_NE(Ksv::system_durability().sync_folder(dir / "missing"), 0);
}

// A disk that holds every sync until it is let go.
class Held_disk : public Ksv::Durability {
 public:
  int sync_file(int) const override {
    std::unique_lock lock(mutex_);
    ++syncs_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    return 0;
  }
  int sync_folder(const std::filesystem::path&) const override { return 0; }
  void wait_for_sync() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return syncs_ > 0; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable int syncs_ = 0;
  bool open_ = false;
};

// The caller does not wait on the disk: while a write is held there, later bytes of the same
// file are queued and only the latest is written; each outcome is told, a failure with its reason.
TEST(Background_writer, WritesTheLatestBytesWithoutTheCallerWaiting) {
  Temp_dir dir;
  Held_disk disk;
  std::mutex m;
  std::vector<std::pair<std::string, std::string>> told;  // file name, error
  Ksv::Background_writer writer(
      [&](const std::filesystem::path& f, const std::string& error) {
        std::lock_guard lock(m);
        told.emplace_back(f.filename().string(), error);
      },
      disk);
  const std::filesystem::path file = dir / "ksvmon.ini";
  writer.write(file, "1");
  disk.wait_for_sync();  // the first write is on the disk, held there
  writer.write(file, "2");
  writer.write(file, "3");
  writer.write(dir / "missing" / "lgc.txt", "x");
  disk.open();
  writer.wait();
  std::string bytes;
  ASSERT_TRUE(Ksv::read_file(file, bytes));
  EXPECT_EQ(bytes, "3");
  std::lock_guard lock(m);
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0], (std::pair<std::string, std::string>{"ksvmon.ini", ""}));
  int failures = 0;
  for (const auto& [name, error] : told) {
    if (name == "lgc.txt") {
      ++failures;
      EXPECT_NE(error.find("lgc.txt"), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
    }
  }
  EXPECT_EQ(failures, 1);
}

}  // namespace
