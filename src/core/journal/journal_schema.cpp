/*
 * Makes the tables of a recording journal, tells from a database's ids and tables whether it is
 * one, and moves schema 1 forward to schema 2. The writer goes through create_or_check, which
 * sorts a fresh file from an existing one and ends with check, so what it accepts has the current
 * schema. SQLite's verdicts of damage leave these entry points as Journal_unreadable, other SQLite
 * failures as they are. The bit and time helpers at the end give the stored form of a point; the
 * migration uses them too, so moved points look like newly written ones.
 */
#include "core/journal/journal_schema.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/journal/journal_error.h"
#include "core/journal/sqlite_db.h"

namespace Journal_schema {
namespace {

// t and value have no declared type: a double is kept as its 8 bytes (-0.0 too), and the one a
// REAL cannot hold (NaN) as an 8-byte BLOB of its bits.
const char* const create_sql = R"sql(
CREATE TABLE recording (
  id INTEGER PRIMARY KEY,
  started_utc_ms INTEGER NOT NULL,
  utc_offset_min INTEGER NOT NULL,
  program_version TEXT NOT NULL,
  state TEXT NOT NULL CHECK (state IN ('open', 'closed')),
  saved INTEGER NOT NULL DEFAULT 0,
  points INTEGER NOT NULL DEFAULT 0,
  first_point INTEGER,
  last_point INTEGER,
  source_path TEXT,
  source_size INTEGER,
  source_mtime_ns INTEGER,
  source_hash TEXT,
  source_points INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE graph (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  recording INTEGER NOT NULL,
  position INTEGER NOT NULL,
  address INTEGER NOT NULL,
  value_number INTEGER NOT NULL,
  colour INTEGER NOT NULL,
  visible INTEGER NOT NULL,
  source_index INTEGER,
  points INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX graph_recording ON graph (recording, position);
CREATE TABLE points (
  graph INTEGER NOT NULL,
  t,
  value,
  utc_dms INTEGER
);
CREATE TABLE events (
  recording INTEGER,
  utc_ms INTEGER NOT NULL,
  text TEXT NOT NULL
);
CREATE VIEW point_times AS
  SELECT g.recording AS recording, p.graph AS graph, p.rowid AS seq, p.t AS t, p.value AS value,
         r.started_utc_ms + p.utc_dms +
           CASE WHEN typeof(p.t) = 'real' AND abs(p.t) < 1e8
                THEN CAST(p.t * 86400000.0 AS INTEGER) ELSE 0 END AS utc_ms
  FROM points p JOIN graph g ON g.id = p.graph JOIN recording r ON r.id = g.recording;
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

void create_in(Sqlite_db& db) {
  // Both ids live in the database header and are written under the same transaction as the tables,
  // so a rollback takes them back too and the file counts as fresh again.
  db.exec(create_sql);
  db.exec(("PRAGMA application_id = " + std::to_string(application_id)).c_str());
  db.exec(("PRAGMA user_version = " + std::to_string(version)).c_str());
}

void in_transaction(Sqlite_db& db, void (*f)(Sqlite_db&)) {
  // IMMEDIATE takes the write lock at the start, so no other connection can write between what f
  // reads and what it changes.
  db.exec("BEGIN IMMEDIATE");
  try {
    f(db);
    db.exec("COMMIT");
  } catch (...) {
    // Called directly with its result ignored: a rollback that fails must not replace the
    // exception that is on its way out.
    sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Schema 1: every point a rowid row with an index on its graph, the wall-clock time in full,
// -0.0 and NaN beside in t_bits / value_bits; counts were counted. Moved into schema 2 as is.
void from_version_1(Sqlite_db& db) {
  // An index keeps its name when its table is renamed, so graph_recording has to be dropped before
  // the new schema can create it again. The recording table stays in place and only gains columns.
  db.exec(
      "ALTER TABLE points RENAME TO points_1;"
      "DROP INDEX points_graph;"
      "ALTER TABLE graph RENAME TO graph_1;"
      "DROP INDEX graph_recording;"
      "ALTER TABLE recording ADD COLUMN points INTEGER NOT NULL DEFAULT 0;"
      "ALTER TABLE recording ADD COLUMN first_point INTEGER;"
      "ALTER TABLE recording ADD COLUMN last_point INTEGER;"
      "ALTER TABLE recording ADD COLUMN source_path TEXT;"
      "ALTER TABLE recording ADD COLUMN source_size INTEGER;"
      "ALTER TABLE recording ADD COLUMN source_mtime_ns INTEGER;"
      "ALTER TABLE recording ADD COLUMN source_hash TEXT;"
      "ALTER TABLE recording ADD COLUMN source_points INTEGER NOT NULL DEFAULT 0;");
  // The graph and points tables of the new schema, and its view.
  {
    // The cuts rely on the order of the statements in create_sql: graph, its index and points
    // stand together just before events, and the view comes last. A table put between them would
    // be created here as well.
    const std::string sql = create_sql;
    const std::size_t from = sql.find("CREATE TABLE graph");
    const std::size_t to = sql.find("CREATE TABLE events");
    db.exec(sql.substr(from, to - from).c_str());
    db.exec(sql.substr(sql.find("CREATE VIEW")).c_str());
  }
  // The ids are carried over unchanged, since the points refer to their graphs by id.
  db.exec(
      "INSERT INTO graph (id, recording, position, address, value_number, colour, visible) "
      "SELECT id, recording, position, address, value_number, colour, visible FROM graph_1;"
      "DROP TABLE graph_1;");
  {
    // Read in rowid order, so that the new rowids rise in the order of arrival, which the ranges
    // below depend on.
    Sqlite_stmt read(db,
                     "SELECT p.graph, p.t, p.value, p.utc_ms, p.t_bits, p.value_bits, "
                     "r.started_utc_ms, r.id FROM points_1 p JOIN graph g ON g.id = p.graph "
                     "JOIN recording r ON r.id = g.recording ORDER BY p.rowid");
    Sqlite_stmt put(db, "INSERT INTO points (graph, t, value, utc_dms) VALUES (?, ?, ?, ?)");
    Sqlite_stmt count(db, "UPDATE graph SET points = ? WHERE id = ?");
    Sqlite_stmt range(db, "UPDATE recording SET first_point = ?, last_point = ? WHERE id = ?");
    std::unordered_map<std::int64_t, std::int64_t> counts;
    std::unordered_map<std::int64_t, std::pair<std::int64_t, std::int64_t>> ranges;
    while (read.step()) {
      const std::int64_t graph = read.int64(0);
      ++counts[graph];
      // Where the bits column is filled, it holds the exact value and wins over the plain column.
      const double t = read.is_null(4) ? read.real(1) : from_bits(read.int64(4));
      const double v = read.is_null(5) ? read.real(2) : from_bits(read.int64(5));
      put.bind(1, graph);
      bind_exact(put, 2, t);
      bind_exact(put, 3, v);
      if (!read.is_null(3)) put.bind(4, utc_offset_of(read.int64(3), read.int64(6), t));
      put.run();
      const std::int64_t row = sqlite3_last_insert_rowid(db.get());
      // The first point of a recording sets both ends, later ones move the last. With rows 1, 2
      // and 4 of recording 5 and row 3 of recording 6, the ranges are 1 to 4 and 3 to 3: a range
      // may enclose another recording's rows, so its users must still filter by graph.
      const auto [it, fresh] = ranges.try_emplace(read.int64(7), row, row);
      if (!fresh) it->second.second = row;
    }
    for (const auto& [g, n] : counts) count.bind(1, n).bind(2, g).run();
    for (const auto& [r, span] : ranges)
      range.bind(1, span.first).bind(2, span.second).bind(3, r).run();
  }
  // The sums need the graph counts written above. A recording without graphs sums to NULL, which
  // the NOT NULL column would refuse, hence the coalesce.
  db.exec(
      "DROP TABLE points_1;"
      "UPDATE recording SET points = (SELECT coalesce(sum(g.points), 0) FROM graph g "
      "WHERE g.recording = recording.id);");
  db.exec(("PRAGMA user_version = " + std::to_string(version)).c_str());
}

}  // namespace

// Pages freed by removed recordings can be given back to the file system; set before the
// first table, outside a transaction.
static void give_back_pages(Sqlite_db& db) { db.exec("PRAGMA auto_vacuum = INCREMENTAL"); }

void create_tables(Sqlite_db& db) {
  guarded([&] {
    give_back_pages(db);
    in_transaction(db, create_in);
    return 0;
  });
}

// The application id is judged first, so another program's database is not reported as a journal
// of some version. With the default `oldest` of 2, schema 3 is newer, 1 is older and 0 is none;
// with `oldest` 1, schema 1 passes.
void check(Sqlite_db& db, std::int64_t oldest) {
  guarded([&] {
    const std::int64_t app = db.scalar_int("PRAGMA application_id");
    const std::int64_t ver = db.scalar_int("PRAGMA user_version");
    if (app != application_id) throw Journal_unreadable("not a journal of this program");
    if (ver > version)
      throw Journal_unreadable("journal of a newer version (schema " + std::to_string(ver) + ")");
    if (ver < 1) throw Journal_unreadable("journal without a schema version");
    if (ver < oldest)
      throw Journal_unreadable("journal of an older version (schema " + std::to_string(ver) + ")");
    const std::int64_t tables = db.scalar_int(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
        "('recording', 'graph', 'points', 'events')");
    if (tables != 4) throw Journal_unreadable("journal without its tables");
    return 0;
  });
}

// The budget covers the page check only; check() runs before the clock starts. SQLite calls the
// handler about every 1000 steps of its virtual machine, and a nonzero answer ends the statement
// with SQLITE_INTERRUPT. The handler points at the local deadline, so each way out must remove it
// first.
void check_for(Sqlite_db& db, std::chrono::milliseconds budget) {
  check(db);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + budget;
  sqlite3_progress_handler(
      db.get(), 1000,
      [](void* p) { return Clock::now() >= *static_cast<const Clock::time_point*>(p) ? 1 : 0; },
      const_cast<Clock::time_point*>(&deadline));
  try {
    guarded([&] {
      const std::string verdict = db.scalar_text("PRAGMA quick_check(1)");
      if (verdict != "ok") throw Journal_unreadable("damaged journal: " + verdict);
      return 0;
    });
  } catch (const Sqlite_failure& e) {
    sqlite3_progress_handler(db.get(), 0, nullptr, nullptr);
    // An interrupt is not among the unreadable codes, so guarded lets it through to here, where it
    // means that time ran out.
    if (e.code() != SQLITE_INTERRUPT) throw;
    return;
  } catch (...) {
    sqlite3_progress_handler(db.get(), 0, nullptr, nullptr);
    throw;
  }
  sqlite3_progress_handler(db.get(), 0, nullptr, nullptr);
}

void create_or_check(Sqlite_db& db) {
  guarded([&] {
    // All three must hold: a database without tables that carries another program's id goes to
    // check and is refused, not filled with tables.
    const bool fresh = db.scalar_int("SELECT count(*) FROM sqlite_master") == 0 &&
                       db.scalar_int("PRAGMA application_id") == 0 &&
                       db.scalar_int("PRAGMA user_version") == 0;
    if (fresh) {
      // Made in the write-ahead log the writer uses anyway, without a sync per step: the empty
      // file's first page holds nothing to lose, and a checkpoint syncs the log before the file
      // and the file after it.
      db.exec("PRAGMA synchronous = OFF");
      give_back_pages(db);
      const bool wal = db.scalar_text("PRAGMA journal_mode = WAL") == "wal";
      db.exec(wal ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL");
      in_transaction(db, create_in);
    } else {
      // Schema 1 is let through here only to be moved forward; the check comes first, so that the
      // migration never runs on a foreign database.
      check(db, 1);
      if (db.scalar_int("PRAGMA user_version") == 1) in_transaction(db, from_version_1);
    }
    return 0;
  });
  check(db);
}

void bind_exact(Sqlite_stmt& s, int index, double v) {
  if (std::isnan(v)) {
    const std::int64_t b = bits_of(v);
    unsigned char bytes[8];
    // Shifts fix the byte order whatever the machine's own. The NaN 0x7FF8000000000000 becomes 00
    // 00 00 00 00 00 F8 7F.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(b >> (8 * i));
    s.bind_blob(index, bytes, sizeof bytes);
  } else {
    s.bind(index, v);
  }
}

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

namespace {
// The record time in ms as the view computes it (CAST truncates toward zero).
std::int64_t record_ms(double t) {
  // Has to agree with the CASE in point_times, or the view would give other times than utc_of. 1.5
  // days give 129600000 ms; NaN, infinities and 1e8 days or more count as 0, which also keeps the
  // cast within 64 bits.
  return std::isfinite(t) && std::fabs(t) < 1e8 ? static_cast<std::int64_t>(t * 86400000.0) : 0;
}
}  // namespace

// Started at 1000, a point at t = 0.5 (43200000 ms) with wall clock 43201250 is stored as 250.
// utc_of gets the same time back only with the same start and the same t.
std::int64_t utc_offset_of(std::int64_t utc_ms, std::int64_t started_utc_ms, double t) {
  return utc_ms - started_utc_ms - record_ms(t);
}

std::int64_t utc_of(std::int64_t offset, std::int64_t started_utc_ms, double t) {
  return started_utc_ms + offset + record_ms(t);
}

}  // namespace Journal_schema
