/*
 * Finds the executable's folder through /proc/self/exe on Linux, under a lock; a failed lookup is
 * tried again next call.
 */
#include "core/log/helper.h"

#include <array>
#include <mutex>
#include <string>

#if defined(__linux__)
#include <unistd.h>
#endif

std::filesystem::path program_dir() {
  static std::mutex guard;
  static std::filesystem::path dir;
  std::lock_guard lock(guard);
  if (dir.empty()) {
#if defined(__linux__)
    std::array<char, 4096> buf{};
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    // readlink cuts a long path silently, so a full buffer counts as failure.
    if (n > 0 && static_cast<std::size_t>(n) < buf.size()) {
      dir =
          std::filesystem::path(std::string(buf.data(), static_cast<std::size_t>(n))).parent_path();
    }
#endif
  }
  return dir;
}
