#pragma once
// Thin owners of a SQLite connection and its statements, for the journal. A connection and its
// statements are used by one thread at a time. Every failure throws Sqlite_failure with
// SQLite's message and, where the system gave one, its reason.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

class Sqlite_failure : public std::runtime_error {
 public:
  Sqlite_failure(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
  // The primary result code (SQLITE_CORRUPT, SQLITE_NOTADB, SQLITE_FULL, ...).
  int code() const { return code_ & 0xFF; }

 private:
  int code_;
};

class Sqlite_db {
 public:
  // flags: SQLITE_OPEN_READONLY or SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE. A file opened
  // for writing that is a symbolic link is refused (SQLITE_CANTOPEN), as every file the
  // program writes in its folder.
  Sqlite_db(const std::filesystem::path& file, int flags);
  // Read-only as an unchanging file (no lock, no -wal, no -shm: SQLite's immutable=1), for a
  // journal in a folder the user cannot write. What an open -wal holds is not seen.
  struct Immutable {};
  Sqlite_db(const std::filesystem::path& file, Immutable);
  ~Sqlite_db();
  Sqlite_db(const Sqlite_db&) = delete;
  Sqlite_db& operator=(const Sqlite_db&) = delete;

  sqlite3* get() const { return db_; }
  void exec(const char* sql);
  // The first column of the first row of `sql`, as an integer or as text.
  std::int64_t scalar_int(const char* sql);
  std::string scalar_text(const char* sql);
  [[noreturn]] void fail(int code) const;
  // SQLite's message for the last failure, with the system's reason when there is one.
  std::string message(int code) const;

 private:
  void open(const std::filesystem::path& file, const char* name, int flags);
  sqlite3* db_ = nullptr;
};

class Sqlite_stmt {
 public:
  Sqlite_stmt(const Sqlite_db& db, const char* sql);
  ~Sqlite_stmt();
  Sqlite_stmt(const Sqlite_stmt&) = delete;
  Sqlite_stmt& operator=(const Sqlite_stmt&) = delete;

  Sqlite_stmt& bind(int index, std::int64_t value);
  Sqlite_stmt& bind(int index, double value);
  Sqlite_stmt& bind(int index, std::string_view text);
  Sqlite_stmt& bind_null(int index);
  Sqlite_stmt& bind_blob(int index, const void* data, int size);
  // True while a row is there; false when done. Throws on a failure.
  bool step();
  // step() for a statement that returns no rows, then reset().
  void run();
  void reset();

  std::int64_t int64(int column) const { return sqlite3_column_int64(stmt_, column); }
  double real(int column) const { return sqlite3_column_double(stmt_, column); }
  bool is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  int type(int column) const { return sqlite3_column_type(stmt_, column); }
  // A column of a double as the journal stores it (a REAL, or the 8 bytes of a NaN).
  double exact(int column) const { return exact(value(column)); }
  // A column's value as SQLite holds it, valid until the next step: reading a row through it
  // costs a call less a column. Unprotected, which is safe with one thread a connection.
  sqlite3_value* value(int column) const { return sqlite3_column_value(stmt_, column); }
  static double exact(sqlite3_value* value);
  std::string text(int column) const;

 private:
  const Sqlite_db& db_;
  sqlite3_stmt* stmt_ = nullptr;
};
