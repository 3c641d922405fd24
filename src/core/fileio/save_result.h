#pragma once
// What a save did, told the way a load tells it: a result with the reason, not an exception.

#include <string>

#include "core/fileio/atomic_file.h"

namespace Ksv {

// A save either put the new file in place, or was cancelled by its progress, or failed; the
// last two leave the old file whole. A file that is not in place is never told as saved.
struct [[nodiscard]] Save_result {
  bool saved = false;
  bool cancelled = false;
  // Why the file could not be written (empty when saved or cancelled): the file's name and the
  // system's reason, "<path>: <reason>".
  std::string reason;

  bool failed() const { return !saved && !cancelled; }

  static Save_result done() { return {true, false, {}}; }
  static Save_result cancel() { return {false, true, {}}; }
  static Save_result failure(std::string why) { return {false, false, std::move(why)}; }
};

// Runs `write`, which returns false when its progress cancelled and throws File_error when the
// file cannot be written, and tells its outcome as a result.
template <class Write>
Save_result save_result_of(Write&& write) {
  try {
    return write() ? Save_result::done() : Save_result::cancel();
  } catch (const File_error& e) {
    return Save_result::failure(e.what());
  }
}

}  // namespace Ksv
