#include "core/fileio/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>

#include "core/fileio/temp_folder.h"

namespace Ksv {
namespace {

constexpr const char* symlink_refused = "a symbolic link, not written through";

std::string reason(int err) { return std::system_category().message(err); }

[[noreturn]] void fail(const std::filesystem::path& p, int err) {
  throw File_error(p.string() + ": " + reason(err));
}

// A symbolic link at the final component is refused: in a folder that others can write, a link
// would let them choose which file of the user's gets replaced.
void refuse_link(const std::filesystem::path& target) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    throw File_error(target.string() + ": " + symlink_refused);
}

std::filesystem::path folder_of(const std::filesystem::path& target) {
  std::filesystem::path dir = target.parent_path();
  return dir.empty() ? std::filesystem::path(".") : dir;
}

// A large export is handed to the disk in steps of this size while it is formatted, instead of
// all at once by the final fsync.
constexpr std::uint64_t writeback_step = std::uint64_t{8} << 20;

class Fsync_durability : public Durability {
 public:
  int sync_file(int fd) const override { return ::fsync(fd) == 0 ? 0 : errno; }
  void start_writeback(int fd, std::uint64_t offset, std::uint64_t length) const override {
    // Only a hint: the fsync of the commit is what makes the file durable.
    ::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length),
                      SYNC_FILE_RANGE_WRITE);
  }
  int sync_folder(const std::filesystem::path& dir) const override {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = ::fsync(fd) == 0 ? 0 : errno;
    // Some file systems cannot sync a folder; the rename is then as durable as they make it.
    if (err == EINVAL || err == ENOTSUP) err = 0;
    ::close(fd);
    return err;
  }
};

class Unsynced_durability : public Durability {
 public:
  int sync_file(int) const override { return 0; }
  int sync_folder(const std::filesystem::path&) const override { return 0; }
};

std::atomic<const Durability*> chosen_durability{nullptr};

}  // namespace

void Durability::start_writeback(int, std::uint64_t, std::uint64_t) const {}

const Durability& system_durability() {
  static const Fsync_durability fsync_durability;
  return fsync_durability;
}

const Durability& unsynced_durability() {
  static const Unsynced_durability unsynced;
  return unsynced;
}

const Durability& default_durability() {
  const Durability* d = chosen_durability.load();
  return d != nullptr ? *d : system_durability();
}

void set_default_durability(const Durability& durability) { chosen_durability = &durability; }

Atomic_file::Atomic_file(const std::filesystem::path& target, const Durability& durability,
                         bool owner_only)
    : target_(target), durability_(durability), owner_only_(owner_only) {
  const std::filesystem::path dir = folder_of(target);
  refuse_link(target);
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string at -O3.
  std::string name = ".";
  name += target.filename().string();
  name += temp_file_marker;
  name += "XXXXXX";
  tmp_ = (dir / name).string();
  fd_ = ::mkostemp(tmp_.data(), O_CLOEXEC);
  if (fd_ < 0) fail(target, errno);
}

Atomic_file::~Atomic_file() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(tmp_.c_str());
  }
}

void Atomic_file::fail_and_discard(int err) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(tmp_.c_str());
  fail(target_, err);
}

void Atomic_file::write(std::string_view bytes) {
  if (fd_ < 0) fail(target_, EBADF);
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail_and_discard(errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
  }
  if (written_ - writeback_ >= writeback_step) {
    durability_.start_writeback(fd_, writeback_, written_ - writeback_);
    writeback_ = written_;
  }
}

void Atomic_file::commit() {
  if (fd_ < 0) fail(target_, EBADF);
  // The permissions of the file being replaced (without set-id bits), or 0644 for a new one:
  // never wider than what the user had.
  struct stat st {};
  mode_t mode = 0;
  if (::lstat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    mode = st.st_mode & 0777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0644 & ~mask;
  }
  if (owner_only_) mode &= 0600;
  if (::fchmod(fd_, mode) != 0) fail_and_discard(errno);
  if (const int err = durability_.sync_file(fd_); err != 0) fail_and_discard(err);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp_.c_str());
    fail(target_, err);
  }
  // Checked again right before the rename: a link put there meanwhile is not replaced either.
  try {
    refuse_link(target_);
  } catch (...) {
    ::unlink(tmp_.c_str());
    throw;
  }
  if (::rename(tmp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp_.c_str());
    fail(target_, err);
  }
  // The new file is in place; a failure here is told, although the file may well survive.
  if (const int err = durability_.sync_folder(folder_of(target_)); err != 0) fail(target_, err);
}

std::vector<std::string> remove_stale_temp_files(const std::filesystem::path& dir) {
  std::vector<std::string> removed;
  std::error_code ec;
  const std::string marker = temp_file_marker;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // ".<name>.ksvtmp-" and the six characters of mkstemp.
    const std::size_t at = name.rfind(marker);
    if (name.size() < 2 || name[0] != '.' || at == std::string::npos || at < 2 ||
        name.size() != at + marker.size() + 6)
      continue;
    std::error_code rm;
    if (it->is_regular_file(rm) && std::filesystem::remove(it->path(), rm)) removed.push_back(name);
  }
  return removed;
}

void write_file_atomic(const std::filesystem::path& target, std::string_view bytes,
                       const Durability& durability, bool owner_only) {
  Atomic_file file(target, durability, owner_only);
  file.write(bytes);
  file.commit();
}

std::filesystem::path move_aside(const std::filesystem::path& file,
                                 std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char stamp[80];  // room for any int the compiler can think of
  std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  const std::string base = file.stem().string() + stamp;
  std::error_code ec;
  for (int n = 1;; ++n) {
    std::string name = base;
    if (n > 1) {
      // Appended piece by piece, as above: "-" + string draws GCC 12's false -Wrestrict at -O3.
      name += '-';
      name += std::to_string(n);
    }
    name += file.extension().string();
    const std::filesystem::path aside = file.parent_path() / name;
    if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
    // Not rename(): it would replace a file of that name made meanwhile.
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
      return aside;
    if (errno == EEXIST) continue;
    // A file system without the flag: the name was checked just above.
    if (errno != EINVAL && errno != ENOSYS) fail(file, errno);
    if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
    fail(file, errno);
  }
}

bool read_file(const std::filesystem::path& path, std::string& bytes, std::uintmax_t max_size) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  if (std::filesystem::is_directory(path, ec)) fail(path, EISDIR);
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(path, errno ? errno : EACCES);
  std::string data;
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  if (size > 0 && static_cast<std::uintmax_t>(size) > max_size)
    throw File_error(path.string() + ": larger than " + std::to_string(max_size) + " bytes");
  if (size > 0) {
    data.resize(static_cast<std::size_t>(size));
    in.seekg(0, std::ios::beg);
    in.read(data.data(), size);
  }
  if (in.bad() || (size < 0)) fail(path, errno ? errno : EIO);
  bytes = std::move(data);
  return true;
}

void copy_file_atomic(const std::filesystem::path& from, const std::filesystem::path& target) {
  std::ifstream in(from, std::ios::binary);
  if (!in) throw File_error(from.string() + ": " + std::generic_category().message(errno));
  Atomic_file out(target);
  std::vector<char> buf(1 << 16);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    out.write(std::string_view(buf.data(), static_cast<std::size_t>(in.gcount())));
  }
  if (in.bad()) throw File_error(from.string() + ": read failed");
  out.commit();
}

Temp_folder::Temp_folder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw File_error(pattern + ": " + std::generic_category().message(errno));
  path_ = pattern;
}

Temp_folder::~Temp_folder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace Ksv
