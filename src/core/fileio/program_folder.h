#pragma once
// Where the program keeps ksvmon.ini, lnc.txt, lgc.txt, its log and its journal.

#include <filesystem>
#include <optional>

#include "core/fileio/save_result.h"

namespace Ksv {

// The executable's own folder (a demo folder, a portable copy), except for the installed
// executable, whose folder is `installed_bin_dir` (the install prefix's bin, known at build
// time): that one keeps its files in `user_dir`. A folder that cannot be written falls back to
// `user_dir` as well, since nothing could be kept there. `user_dir` is created when chosen.
// An empty `exe_dir` gives `user_dir`; an empty `user_dir` gives `exe_dir`.
std::filesystem::path choose_data_dir(const std::filesystem::path& exe_dir,
                                      const std::filesystem::path& installed_bin_dir,
                                      const std::filesystem::path& user_dir);
// The same with the writability test given (for tests that run as root).
std::filesystem::path choose_data_dir(const std::filesystem::path& exe_dir,
                                      const std::filesystem::path& installed_bin_dir,
                                      const std::filesystem::path& user_dir,
                                      bool (*writable)(const std::filesystem::path&));
// $XDG_DATA_HOME/ksvmon, or $HOME/.local/share/ksvmon; empty when neither is set.
std::filesystem::path user_data_dir();
// The bin folder of the install prefix this build was configured for.
std::filesystem::path installed_bin_dir();

// The settings a lab's administrator sets once for every user: /etc/ksvmon/ksvmon.ini (the
// package's conffile; the install prefix's sysconfdir).
std::filesystem::path system_settings_file();
// A program folder without ksvmon.ini starts from the system's settings: a copy of `system_ini`
// becomes its ksvmon.ini. Nothing when the folder has its own or there are no system settings;
// otherwise whether the copy was put in place, or why not.
std::optional<Save_result> start_from_system_settings(const std::filesystem::path& dir,
                                                      const std::filesystem::path& system_ini);

}  // namespace Ksv
