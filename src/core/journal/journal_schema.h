#pragma once
// The journal's schema, shared by its writer and its reader (docs/file-formats.md).

#include <chrono>
#include <cstdint>

class Sqlite_db;
class Sqlite_stmt;

namespace Journal_schema {

// 2: points in arrival (rowid) order without an index, each recording's rowid range and point
// counts kept in its rows, wall-clock times as a small offset, a recording's source file.
inline constexpr std::int64_t version = 2;                  // PRAGMA user_version
inline constexpr std::int64_t application_id = 0x4B53564A;  // "KSVJ"

// Creates the tables (and the application id and version) on an empty database, whatever file
// it is; one transaction. Throws Sqlite_failure.
void create_tables(Sqlite_db& db);
// A fresh file (no tables, no ids) gets the tables; a journal of an older schema is moved
// forward in one transaction; anything else is checked as check() does.
// Throws Journal_unreadable or Sqlite_failure.
void create_or_check(Sqlite_db& db);
// Throws Journal_unreadable for a database that is not a journal of a version this program
// reads (not SQLite, damaged, another program's, newer, or older than `oldest`).
void check(Sqlite_db& db, std::int64_t oldest = version);
// check() and a structural check of the pages (PRAGMA quick_check) for at most `budget`: a
// check that runs out of time passes (it found nothing in what it read).
void check_for(Sqlite_db& db, std::chrono::milliseconds budget);

// A point's t or value as the journal stores it: a REAL, or for a NaN (which SQLite turns into
// NULL) its 8 bytes, little-endian, as a BLOB; Sqlite_stmt::exact reads it back.
void bind_exact(Sqlite_stmt& s, int index, double v);
// A double's IEEE 754 pattern, and back.
std::int64_t bits_of(double v);
double from_bits(std::int64_t bits);

// The stored form of a point's wall-clock time: its distance in ms from where the recording's
// start and the point's record time put it, a few bytes where the UTC ms would take six.
std::int64_t utc_offset_of(std::int64_t utc_ms, std::int64_t started_utc_ms, double t);
std::int64_t utc_of(std::int64_t offset, std::int64_t started_utc_ms, double t);

}  // namespace Journal_schema
