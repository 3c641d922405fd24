#pragma once
// The progress of a long file operation, and the streamed atomic write that reports it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "core/fileio/atomic_file.h"

namespace Ksv {

// How far the work is: `done` of `total` (bytes of a file read, lines of a file written).
// Returning false cancels the work. Called every few tens of kilobytes.
using Progress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Thrown by Counted_file::write when the progress cancels.
struct Cancelled {};

// An Atomic_file that tells `progress` after each piece how many of `total_lines` lines are
// written. A cancel throws Cancelled; the destructor then removes the temporary file, so the
// old file stays whole. An empty `progress` is never asked.
class Counted_file {
 public:
  Counted_file(const std::filesystem::path& target, std::uint64_t total_lines,
               const Progress& progress);
  void write(std::string_view bytes);
  void commit() { file_.commit(); }

 private:
  Atomic_file file_;
  const Progress& progress_;
  std::uint64_t total_;
  std::uint64_t lines_ = 0;
};

}  // namespace Ksv
