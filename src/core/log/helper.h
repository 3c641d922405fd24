#pragma once
// Whole-text number conversions and the program's directory.
// The conversions never look at the process locale: "." is always the decimal point.
// On failure they return false and leave `out` untouched.

#include <cstdint>
#include <filesystem>
#include <string>

bool str_to_uint(const char* text, std::uint32_t& out, int base);
bool str_to_uint(const std::string& text, std::uint32_t& out, int base);
bool str_to_uint(const char16_t* text, std::uint32_t& out, int base);
bool str_to_uint(const std::u16string& text, std::uint32_t& out, int base);

bool str_to_float(const char* text, float& out);
bool str_to_float(const std::string& text, float& out);
bool str_to_float(const char16_t* text, float& out);
bool str_to_float(const std::u16string& text, float& out);

// Folder of the running executable, taken once and kept for the process; empty while unknown.
std::filesystem::path program_dir();

namespace Ksv {
// Trims U+0000..U+0020 from both ends (the input checks of the dialogs).
std::u16string trim_controls(const std::u16string& text);
// UTF-8 <-> UTF-16 for the byte/wide boundary inside core (log file, settings file).
std::u16string utf8_to_u16(const std::string& text);
std::string u16_to_utf8(const std::u16string& text);
// Eight upper-case hexadecimal digits, zero-padded: the address text form.
std::u16string hex8(std::uint32_t value);
}  // namespace Ksv

namespace Ksv {
// The folder where the program keeps ksvmon.ini, lnc.txt, lgc.txt and its log: the executable's
// own folder when it can be written (a portable or demo install), otherwise `fallback` (created
// when missing), e.g. ~/.local/share/ksvmon for a system-wide install. Empty `exe_dir` gives
// `fallback` too.
std::filesystem::path choose_data_dir(const std::filesystem::path& exe_dir,
                                      const std::filesystem::path& fallback);
// The same with the writability test given (for tests that run as root).
std::filesystem::path choose_data_dir(const std::filesystem::path& exe_dir,
                                      const std::filesystem::path& fallback,
                                      bool (*writable)(const std::filesystem::path&));
// $XDG_DATA_HOME/ksvmon, or $HOME/.local/share/ksvmon; empty when neither is set.
std::filesystem::path user_data_dir();
}  // namespace Ksv
