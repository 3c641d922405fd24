#pragma once
// The journal's schema, shared by its writer and its reader (docs/file-formats.md).

#include <cstdint>

class Sqlite_db;

namespace Journal_schema {

inline constexpr std::int64_t version = 1;                  // PRAGMA user_version
inline constexpr std::int64_t application_id = 0x4B53564A;  // "KSVJ"

// A fresh file (no tables, no ids) gets the tables; anything else is checked as check() does.
// Throws Journal_unreadable or Sqlite_failure.
void create_or_check(Sqlite_db& db);
// Throws Journal_unreadable for a database that is not a journal of a version this program
// reads (not SQLite, damaged, another program's, newer).
void check(Sqlite_db& db);
// check() and a full structural check of every page (PRAGMA quick_check).
void check_thoroughly(Sqlite_db& db);

// The IEEE 754 pattern of a double that a REAL column cannot keep (-0.0 and NaN turn into 0.0
// and NULL there); none for every other value.
bool needs_bits(double v);
std::int64_t bits_of(double v);
double from_bits(std::int64_t bits);

}  // namespace Journal_schema
