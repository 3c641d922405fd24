/*
 * Chooses the folder for the program's data and can start its ksvmon.ini as a copy of a
 * system-wide one. choose_data_dir() prefers the executable's own folder, unless that is the
 * installed bin folder or cannot be written to, and otherwise falls back to the user's folder,
 * creating it if needed.
 */
#include "core/fileio/program_folder.h"

#include <cstdlib>
#include <system_error>

#include "core/fileio/atomic_file.h"

#if defined(__unix__)
#include <unistd.h>
#endif

#ifndef KSV_INSTALL_BINDIR
#define KSV_INSTALL_BINDIR "/usr/local/bin"
#endif

namespace Ksv {

namespace {
bool dir_writable(const std::filesystem::path& dir) {
#if defined(__unix__)
  // Creating or renaming a file in a folder takes search permission as well as write.
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
#else
  std::error_code ec;
  return std::filesystem::is_directory(dir, ec);
#endif
}

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  // equivalent() fails when a path does not exist; the spelling then decides, so "/a/b/../c" still
  // matches "/a/c".
  return a.lexically_normal() == b.lexically_normal();
}
}  // namespace

std::filesystem::path choose_data_dir(const std::filesystem::path& exe_dir,
                                      const std::filesystem::path& installed_bin_dir,
                                      const std::filesystem::path& user_dir) {
  return choose_data_dir(exe_dir, installed_bin_dir, user_dir, &dir_writable);
}

std::filesystem::path choose_data_dir(const std::filesystem::path& exe_dir,
                                      const std::filesystem::path& installed_bin_dir,
                                      const std::filesystem::path& user_dir,
                                      bool (*writable)(const std::filesystem::path&)) {
  std::error_code ec;
  if (!exe_dir.empty() && !same_folder(exe_dir, installed_bin_dir) &&
      std::filesystem::is_directory(exe_dir, ec) && writable(exe_dir))
    return exe_dir;
  // With no user folder to fall back on, exe_dir is returned even though it was turned down above.
  if (user_dir.empty()) return exe_dir;
  std::filesystem::create_directories(user_dir, ec);
  return user_dir;
}

std::filesystem::path user_data_dir() {
  // A relative XDG_DATA_HOME is passed over as if unset, and HOME decides.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/')
    return std::filesystem::path(xdg) / "ksvmon";
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0)
    return std::filesystem::path(home) / ".local" / "share" / "ksvmon";
  return {};
}

std::filesystem::path installed_bin_dir() { return KSV_INSTALL_BINDIR; }

std::filesystem::path system_settings_file() { return KSV_SYSTEM_SETTINGS; }

// An empty result means that no copy was tried: the folder has its own ksvmon.ini, or there is no
// regular system file.
std::optional<Save_result> start_from_system_settings(const std::filesystem::path& dir,
                                                      const std::filesystem::path& system_ini) {
  std::error_code ec;
  // A link or anything else named ksvmon.ini is the folder's own: never replaced.
  if (std::filesystem::symlink_status(dir / "ksvmon.ini", ec).type() !=
      std::filesystem::file_type::not_found)
    return std::nullopt;
  if (!std::filesystem::is_regular_file(system_ini, ec)) return std::nullopt;
  return save_result_of([&] {
    copy_file_atomic(system_ini, dir / "ksvmon.ini");
    return true;
  });
}

}  // namespace Ksv
