#pragma once
// The journal file of a program folder, journal.sqlite, taken at start-up: one running copy of
// the program holds it (through an advisory lock on journal.lock beside it); a file that is not
// a readable journal is moved aside to journal-<yyyymmdd-hhmmss>.sqlite and a new one begun.

#include <chrono>
#include <filesystem>
#include <string>

namespace Ksv {
inline constexpr char journal_file_name[] = "journal.sqlite";
inline constexpr char journal_lock_name[] = "journal.lock";
}  // namespace Ksv

// An exclusive advisory lock (flock) on a file, released when this object goes, or when the
// process dies however it dies.
class Journal_lock {
 public:
  Journal_lock() = default;
  ~Journal_lock();
  Journal_lock(Journal_lock&& other) noexcept;
  Journal_lock& operator=(Journal_lock&& other) noexcept;
  // Taken, or not held when another process holds it (or the file cannot be made).
  static Journal_lock take(const std::filesystem::path& file);
  // The same on a file that must exist already (a device node), opened read-only and never
  // created; `error` is set to errno when it cannot be opened, to EWOULDBLOCK when another
  // process holds the lock.
  static Journal_lock take_existing(const std::filesystem::path& file, int& error);
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

struct Journal_open_result {
  bool usable = false;  // `file` is a journal this copy holds: a writer may go on it
  bool in_use = false;  // another running copy holds the folder's journal; it was left alone
  std::filesystem::path file;
  std::filesystem::path moved_to;  // not empty: an unreadable journal was moved there
  std::string reason;              // why it was moved aside, or why there is no journal
  Journal_lock lock;
};

// The lock of a program folder, journal.lock beside its journal: the one running copy that
// holds it owns the folder (its journal, its recording, the adapters it opens). open_journal
// takes it; a program that must not start at all without it (the recorder) takes it first and
// hands it over.
struct Folder_lock {
  Journal_lock lock;
  bool in_use = false;  // another running copy holds it
  std::string reason;   // why it is not held
};
Folder_lock take_folder_lock(const std::filesystem::path& dir);

// Takes the journal of `dir`: locks it, checks it (creating it when absent, moving an older
// schema forward; after an unclean end its pages too, for a bounded time), and moves an
// unreadable one aside with its write-ahead log under a name made from `now` (local time).
// Never throws.
Journal_open_result open_journal(const std::filesystem::path& dir,
                                 std::chrono::system_clock::time_point now);
// The same with the folder's lock taken already (or not: then as open_journal reports it).
Journal_open_result open_journal(const std::filesystem::path& dir, Folder_lock folder,
                                 std::chrono::system_clock::time_point now);
