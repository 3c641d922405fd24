/*
 * Hands each piece to the atomic file, then counts its newlines to report progress.
 */
#include "core/fileio/progress.h"

#include <algorithm>

namespace Ksv {

Counted_file::Counted_file(const std::filesystem::path& target, std::uint64_t total_lines,
                           const Progress& progress)
    : file_(target), progress_(progress), total_(total_lines) {}

void Counted_file::write(std::string_view bytes) {
  file_.write(bytes);
  if (!progress_) return;
  lines_ += static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  // Capped: 12 newlines written against a total of 10 report 10 of 10.
  if (!progress_(std::min(lines_, total_), total_)) throw Cancelled{};
}

}  // namespace Ksv
