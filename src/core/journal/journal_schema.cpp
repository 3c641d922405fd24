#include "core/journal/journal_schema.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/journal/journal_error.h"
#include "core/journal/sqlite_db.h"

namespace Journal_schema {
namespace {

const char* const create_sql = R"sql(
CREATE TABLE recording (
  id INTEGER PRIMARY KEY,
  started_utc_ms INTEGER NOT NULL,
  utc_offset_min INTEGER NOT NULL,
  program_version TEXT NOT NULL,
  state TEXT NOT NULL CHECK (state IN ('open', 'closed')),
  saved INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE graph (
  id INTEGER PRIMARY KEY,
  recording INTEGER NOT NULL,
  position INTEGER NOT NULL,
  address INTEGER NOT NULL,
  value_number INTEGER NOT NULL,
  colour INTEGER NOT NULL,
  visible INTEGER NOT NULL
);
CREATE INDEX graph_recording ON graph (recording, position);
CREATE TABLE points (
  graph INTEGER NOT NULL,
  t REAL,
  value REAL,
  utc_ms INTEGER,
  t_bits INTEGER,
  value_bits INTEGER
);
CREATE INDEX points_graph ON points (graph);
CREATE TABLE events (
  recording INTEGER,
  utc_ms INTEGER NOT NULL,
  text TEXT NOT NULL
);
)sql";

// SQLite's own verdicts on a file that is not a database, or a damaged one.
bool unreadable_code(int code) {
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_FORMAT;
}

template <class F>
auto guarded(F&& f) {
  try {
    return f();
  } catch (const Sqlite_failure& e) {
    if (unreadable_code(e.code())) throw Journal_unreadable(e.what());
    throw;
  }
}

}  // namespace

void check(Sqlite_db& db) {
  guarded([&] {
    const std::int64_t app = db.scalar_int("PRAGMA application_id");
    const std::int64_t ver = db.scalar_int("PRAGMA user_version");
    if (app != application_id) throw Journal_unreadable("not a journal of this program");
    if (ver > version)
      throw Journal_unreadable("journal of a newer version (schema " + std::to_string(ver) + ")");
    if (ver < 1) throw Journal_unreadable("journal without a schema version");
    const std::int64_t tables = db.scalar_int(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
        "('recording', 'graph', 'points', 'events')");
    if (tables != 4) throw Journal_unreadable("journal without its tables");
    return 0;
  });
}

void check_thoroughly(Sqlite_db& db) {
  check(db);
  guarded([&] {
    const std::string verdict = db.scalar_text("PRAGMA quick_check(1)");
    if (verdict != "ok") throw Journal_unreadable("damaged journal: " + verdict);
    return 0;
  });
}

void create_or_check(Sqlite_db& db) {
  guarded([&] {
    const bool fresh = db.scalar_int("SELECT count(*) FROM sqlite_master") == 0 &&
                       db.scalar_int("PRAGMA application_id") == 0 &&
                       db.scalar_int("PRAGMA user_version") == 0;
    if (fresh) {
      db.exec("BEGIN IMMEDIATE");
      try {
        db.exec(create_sql);
        db.exec(("PRAGMA application_id = " + std::to_string(application_id)).c_str());
        db.exec(("PRAGMA user_version = " + std::to_string(version)).c_str());
        db.exec("COMMIT");
      } catch (...) {
        sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
      }
    }
    return 0;
  });
  check(db);
}

bool needs_bits(double v) { return std::isnan(v) || (v == 0.0 && std::signbit(v)); }

std::int64_t bits_of(double v) {
  std::int64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

double from_bits(std::int64_t bits) {
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace Journal_schema
