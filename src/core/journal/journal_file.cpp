#include "core/journal/journal_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "core/fileio/atomic_file.h"
#include "core/journal/journal_reader.h"
#include "core/journal/journal_schema.h"
#include "core/journal/sqlite_db.h"

Journal_lock::~Journal_lock() {
  if (fd_ >= 0) ::close(fd_);
}

Journal_lock::Journal_lock(Journal_lock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

Journal_lock& Journal_lock::operator=(Journal_lock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Journal_lock Journal_lock::take(const std::filesystem::path& file) {
  Journal_lock lock;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return lock;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return lock;
  }
  lock.fd_ = fd;
  return lock;
}

Journal_lock Journal_lock::take_existing(const std::filesystem::path& file, int& error) {
  Journal_lock lock;
  error = 0;
  // Non-blocking: a device node must not make the open wait.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = errno;
    return lock;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EINTR ? EWOULDBLOCK : errno;
    ::close(fd);
    return lock;
  }
  lock.fd_ = fd;
  return lock;
}

namespace {

// How long the pages of a journal left by an unclean end are checked at most: long enough for
// a journal of a few hundred MiB, short enough not to hold a start.
constexpr std::chrono::milliseconds unclean_check_budget{300};

// The program did not end cleanly: the write-ahead log is still there (a clean end folds it
// into the file and removes it).
bool left_unclean(const std::filesystem::path& file) {
  std::filesystem::path wal = file;
  wal += "-wal";
  std::error_code ec;
  return std::filesystem::file_size(wal, ec) > 0 && !ec;
}

// Opens the file as the writer will (creating or moving it forward) and, after an unclean end,
// checks its pages for a bounded time. Throws.
void check_file(const std::filesystem::path& file) {
  const bool unclean = left_unclean(file);
  Sqlite_db db(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  try {
    Journal_schema::create_or_check(db);
    if (unclean) Journal_schema::check_for(db, unclean_check_budget);
  } catch (...) {
    // The log of a damaged file goes aside with it as it is, not folded into it on close.
    int was = 0;
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &was);
    try {
      throw;
    } catch (const Sqlite_failure& e) {
      const int c = e.code();
      if (c == SQLITE_CORRUPT || c == SQLITE_NOTADB || c == SQLITE_FORMAT)
        throw Journal_unreadable(e.what());
      throw;
    }
  }
}

}  // namespace

Folder_lock take_folder_lock(const std::filesystem::path& dir) {
  Folder_lock f;
  const std::filesystem::path file = dir / Ksv::journal_lock_name;
  f.lock = Journal_lock::take(file);
  if (f.lock.held()) return f;
  std::error_code ec;
  if (std::filesystem::is_symlink(file, ec)) {
    f.reason = file.string() + ": a symbolic link, not written through";
  } else if (std::filesystem::exists(file, ec)) {
    // Held by another running copy, or only not ours to write (a folder we may read only):
    // the lock, taken on the file opened read-only, tells which.
    int error = 0;
    if (Journal_lock::take_existing(file, error).held()) {
      f.reason = file.string() + ": cannot be opened for writing";
    } else if (error == EWOULDBLOCK) {
      f.in_use = true;
      f.reason = "in use by another running copy of the program";
    } else {
      f.reason = file.string() + ": " + std::generic_category().message(error);
    }
  } else {
    f.reason = file.string() + ": cannot be created";
  }
  return f;
}

Journal_open_result open_journal(const std::filesystem::path& dir,
                                 std::chrono::system_clock::time_point now) {
  return open_journal(dir, take_folder_lock(dir), now);
}

Journal_open_result open_journal(const std::filesystem::path& dir, Folder_lock folder,
                                 std::chrono::system_clock::time_point now) {
  Journal_open_result r;
  r.file = dir / Ksv::journal_file_name;
  r.lock = std::move(folder.lock);
  if (!r.lock.held()) {
    r.in_use = folder.in_use;
    r.reason = std::move(folder.reason);
    return r;
  }
  try {
    check_file(r.file);
    r.usable = true;
    return r;
  } catch (const Journal_unreadable& e) {
    r.reason = e.what();
  } catch (const std::exception& e) {
    r.reason = e.what();
    return r;
  }
  // Unreadable: moved aside with its write-ahead log, never deleted; then a new one.
  std::filesystem::path aside;
  try {
    aside = Ksv::move_aside(r.file, now);  // journal-<yyyymmdd-hhmmss>.sqlite
  } catch (const std::exception& e) {
    r.reason += "; cannot be moved aside: ";
    r.reason += e.what();
    return r;
  }
  std::error_code ec;
  r.moved_to = aside;
  // Its log and the points a close kept for it go with it: they belong to it, not to a new one.
  for (const char* suffix : {"-wal", "-pending"}) {
    std::filesystem::path from = r.file, to = aside;
    from += suffix;
    to += suffix;
    if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, to, ec);
  }
  std::filesystem::path shm = r.file;
  shm += "-shm";
  std::filesystem::remove(shm, ec);
  try {
    check_file(r.file);
    r.usable = true;
  } catch (const std::exception& e) {
    r.reason += "; a new journal cannot be made: ";
    r.reason += e.what();
  }
  return r;
}
