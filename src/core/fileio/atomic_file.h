#pragma once
// Whole-file reads and crash-safe whole-file writes.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Ksv {

// A file that could not be read or written; what() names the file and the system's reason.
class File_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes `bytes` to a temporary file in the target's folder, flushes it to the disk and renames
// it over the target, so a crash or a full disk leaves the old file whole. Throws File_error.
void write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// The temporary file of a write is ".<target name>.ksvtmp-XXXXXX" beside the target. A write
// that fails removes its own; one killed half-way leaves it, and the program removes such stale
// files of its own folder at start-up (while no other copy of the program runs there). Returns
// the names removed.
inline constexpr char temp_file_marker[] = ".ksvtmp-";
std::vector<std::string> remove_stale_temp_files(const std::filesystem::path& dir);

// Reads the whole file. Returns false when it does not exist; throws File_error when it exists
// but cannot be read.
bool read_file(const std::filesystem::path& path, std::string& bytes);

}  // namespace Ksv
