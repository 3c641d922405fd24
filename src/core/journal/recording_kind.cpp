/*
 * Tells a recording file by its leading bytes first and by its marker table second, so that SQLite
 * opens only files that begin like a database.
 */
#include "core/journal/recording_kind.h"

#include <cstring>
#include <exception>
#include <fstream>

#include "core/journal/sqlite_db.h"

namespace Ksv {

bool is_recording_file(const std::filesystem::path& path) {
  {
    std::ifstream in(path, std::ios::binary);
    char head[16] = {};
    // The 16 bytes include the literal's closing zero; a shorter file fails the read.
    if (!in.read(head, sizeof head) || std::memcmp(head, "SQLite format 3", 16) != 0) return false;
  }
  try {
    Sqlite_db db(path, SQLITE_OPEN_READONLY);
    return db.scalar_int(
               "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
               "name = 'file_kind'") == 1 &&
           db.scalar_text("SELECT kind FROM file_kind LIMIT 1") == recording_file_kind;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace Ksv
