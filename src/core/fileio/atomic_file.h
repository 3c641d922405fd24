#pragma once
// Whole-file reads and crash-safe whole-file writes.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Ksv {

// A file that could not be read or written; what() names the file and the system's reason.
class File_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a written file reaches the disk: its data before the rename, and the folder's entry after
// it (without the second, a power cut can bring back the old file). Each returns 0 or an errno.
// The system one calls fsync; a test that does not test durability may hand one that does not
// wait on the disk.
class Durability {
 public:
  virtual ~Durability() = default;
  virtual int sync_file(int fd) const = 0;
  virtual int sync_folder(const std::filesystem::path& dir) const = 0;
  // A hint while a large file is written: the disk may start on `length` bytes from `offset`,
  // already written, so that the sync at the end waits for the last part only. Does nothing by
  // default.
  virtual void start_writeback(int fd, std::uint64_t offset, std::uint64_t length) const;
};
const Durability& system_durability();
// Leaves the writing to the system, waiting on nothing: a crash of the program loses nothing, a
// power cut may. For a write that must not wait on a busy disk.
const Durability& unsynced_durability();
// What the writes that name none use: system_durability(), unless a test program whose point is
// not the disk chose another for the whole process (the program never does).
const Durability& default_durability();
void set_default_durability(const Durability& durability);

// A file written piece by piece into a temporary file in the target's folder and put in place by
// commit(): a large export never needs its whole text in memory, and a crash, a full disk or an
// exception before commit() leaves the old file whole (the destructor removes the temporary
// file). A target that is a symbolic link is refused (checked before writing and again before
// the rename). The new file keeps the old one's permissions, or gets 0644 (less the umask).
// commit() syncs the data, renames, then syncs the folder. Throws File_error.
class Atomic_file {
 public:
  // `owner_only`: the file holds a secret; it is readable and writable by its owner alone,
  // whatever the file it replaces allowed.
  explicit Atomic_file(const std::filesystem::path& target,
                       const Durability& durability = default_durability(),
                       bool owner_only = false);
  ~Atomic_file();
  Atomic_file(const Atomic_file&) = delete;
  Atomic_file& operator=(const Atomic_file&) = delete;

  void write(std::string_view bytes);
  // Flushes to the disk and renames over the target.
  void commit();

 private:
  [[noreturn]] void fail_and_discard(int err);

  std::filesystem::path target_;
  const Durability& durability_;
  bool owner_only_ = false;
  std::string tmp_;
  int fd_ = -1;
  std::uint64_t written_ = 0;    // bytes in the temporary file
  std::uint64_t writeback_ = 0;  // how many of them the disk was asked to start on
};

// Writes `bytes` to a temporary file in the target's folder, flushes it to the disk and renames
// it over the target, so a crash or a full disk leaves the old file whole; as Atomic_file.
void write_file_atomic(const std::filesystem::path& target, std::string_view bytes,
                       const Durability& durability = default_durability(),
                       bool owner_only = false);

// Copies a finished file (written by a library that wants a file name) into place as an
// Atomic_file does: symbolic links refused, the old file's permissions kept, on the disk before
// the rename. Throws File_error.
void copy_file_atomic(const std::filesystem::path& from, const std::filesystem::path& target);

// The temporary file of a write is ".<target name>.ksvtmp-XXXXXX" beside the target. A write
// that fails removes its own; one killed half-way leaves it, and the program removes such stale
// files of its own folder at start-up (while no other copy of the program runs there). Returns
// the names removed.
inline constexpr char temp_file_marker[] = ".ksvtmp-";
std::vector<std::string> remove_stale_temp_files(const std::filesystem::path& dir);

// A file the program could not read is kept, never rewritten from the part it could read: it is
// renamed to "<stem>-<yyyymmdd-hhmmss><extension>" beside itself (local time of `now`; "-2",
// "-3"... when that name is taken). Returns the new path; throws File_error.
std::filesystem::path move_aside(const std::filesystem::path& file,
                                 std::chrono::system_clock::time_point now);

// Reads the whole file. Returns false when it does not exist; throws File_error when it exists
// but cannot be read or is larger than max_size bytes.
bool read_file(const std::filesystem::path& path, std::string& bytes,
               std::uintmax_t max_size = UINTMAX_MAX);

}  // namespace Ksv
