#include "core/fileio/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#if defined(__unix__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Ksv {
namespace {

std::string reason(int err) { return std::system_category().message(err); }

[[noreturn]] void fail(const std::filesystem::path& p, int err) {
  throw File_error(p.string() + ": " + reason(err));
}

}  // namespace

#if defined(__unix__)
Atomic_file::Atomic_file(const std::filesystem::path& target) : target_(target) {
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string at -O3.
  std::string name = ".";
  name += target.filename().string();
  name += ".XXXXXX";
  tmp_ = (dir / name).string();
  fd_ = ::mkstemp(tmp_.data());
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
  }
}

void Atomic_file::commit() {
  if (fd_ < 0) fail(target_, EBADF);
  // Keep the permissions of the file being replaced; a new file gets the usual 0666 & ~umask.
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) {
    ::fchmod(fd_, st.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
  }
  if (::fsync(fd_) != 0) fail_and_discard(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp_.c_str());
    fail(target_, err);
  }
  if (::rename(tmp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp_.c_str());
    fail(target_, err);
  }
}
#else
Atomic_file::Atomic_file(const std::filesystem::path& target) : target_(target) {
  std::filesystem::path tmp = target;
  tmp += ".tmp";
  tmp_ = tmp.string();
  std::ofstream out(tmp_, std::ios::binary | std::ios::trunc);
  if (!out) fail(target, errno);
  fd_ = 0;
}

Atomic_file::~Atomic_file() {
  if (fd_ >= 0) {
    std::error_code ec;
    std::filesystem::remove(tmp_, ec);
  }
}

void Atomic_file::fail_and_discard(int err) {
  fd_ = -1;
  std::error_code ec;
  std::filesystem::remove(tmp_, ec);
  fail(target_, err);
}

void Atomic_file::write(std::string_view bytes) {
  if (fd_ < 0) fail(target_, EBADF);
  std::ofstream out(tmp_, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  if (!out) fail_and_discard(errno);
}

void Atomic_file::commit() {
  if (fd_ < 0) fail(target_, EBADF);
  fd_ = -1;
  std::error_code ec;
  std::filesystem::rename(tmp_, target_, ec);
  if (ec) throw File_error(target_.string() + ": " + ec.message());
}
#endif

void write_file_atomic(const std::filesystem::path& target, std::string_view bytes) {
  Atomic_file file(target);
  file.write(bytes);
  file.commit();
}

bool read_file(const std::filesystem::path& path, std::string& bytes) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  if (std::filesystem::is_directory(path, ec)) fail(path, EISDIR);
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(path, errno ? errno : EACCES);
  std::string data;
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  if (size > 0) {
    data.resize(static_cast<std::size_t>(size));
    in.seekg(0, std::ios::beg);
    in.read(data.data(), size);
  }
  if (in.bad() || (size < 0)) fail(path, errno ? errno : EIO);
  bytes = std::move(data);
  return true;
}

}  // namespace Ksv
