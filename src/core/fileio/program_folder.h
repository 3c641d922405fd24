#pragma once
// Where the program keeps ksvmon.ini, lnc.txt, lgc.txt, its log and its journal.

#include <filesystem>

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

}  // namespace Ksv
