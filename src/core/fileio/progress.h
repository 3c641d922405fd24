#pragma once
// The progress of a long file operation, and the streamed atomic write that reports it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/fileio/atomic_file.h"
#include "core/fileio/save_result.h"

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
  // Writes the text and empties it: the flush of a writer that fills a buffer piece by piece.
  void write_piece(std::string& text) {
    write(text);
    text.clear();
  }
  void commit() { file_.commit(); }

 private:
  Atomic_file file_;
  const Progress& progress_;
  std::uint64_t total_;
  std::uint64_t lines_ = 0;
};

// Writes `target` atomically through a Counted_file that `write` fills. False when the
// progress cancelled (the old file then stays whole); a failed write throws as Atomic_file's.
template <class Write>
bool write_counted(const std::filesystem::path& target, std::uint64_t total_lines,
                   const Progress& progress, Write&& write) {
  try {
    Counted_file file(target, total_lines, progress);
    write(file);
    file.commit();
  } catch (const Cancelled&) {
    return false;
  }
  return true;
}

}  // namespace Ksv
