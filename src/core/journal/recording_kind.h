#pragma once
// Telling a recording file (.ksvrec) by its content, apart from the rest of the recording file's
// unit, so that the journal's restore can read an opened recording file again without a circle.

#include <filesystem>

namespace Ksv {

inline constexpr char recording_file_kind[] = "recording";

// A recording file by its content: an SQLite database with the file_kind marker. Never throws.
bool is_recording_file(const std::filesystem::path& path);

}  // namespace Ksv
