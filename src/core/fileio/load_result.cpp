/*
 * Turns read_file's outcomes into a Load_result: false becomes missing, and a File_error becomes
 * unreadable with its text as reason.
 */
#include "core/fileio/load_result.h"

#include "core/fileio/atomic_file.h"

namespace Ksv {

Load_result load_whole_file(const std::filesystem::path& path, std::string& bytes,
                            std::uintmax_t max_size) {
  try {
    return read_file(path, bytes, max_size) ? Load_result::done() : Load_result::none();
  } catch (const File_error& e) {
    return Load_result::unreadable(e.what());
  }
}

}  // namespace Ksv
