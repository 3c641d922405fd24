/*
 * Opens SQLite connections and runs prepared statements on them, turning a failed open, exec,
 * prepare, bind or step into Sqlite_failure. Both constructors go through open(). A statement
 * keeps a reference to its connection, so the connection must outlive it. It is bound, stepped and
 * read by column, then reset before it is bound again.
 */
#include "core/journal/sqlite_db.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <system_error>

void Sqlite_db::open(const std::filesystem::path& file, const char* name, int flags) {
  const int rc = sqlite3_open_v2(name, &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // The message is taken before the close, because SQLite usually gives a handle even for a
    // failed open and the error text lives in it.
    std::string text = file.string() + ": " + message(rc);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw Sqlite_failure(rc, text);
  }
  // From here on result codes carry extended bits, which Sqlite_failure::code() masks off:
  // SQLITE_IOERR_READ (266) is reported as SQLITE_IOERR (10).
  sqlite3_extended_result_codes(db_, 1);
}

Sqlite_db::Sqlite_db(const std::filesystem::path& file, int flags) {
  // In a folder that others can write, a link would let them choose which file gets written.
  if (flags & SQLITE_OPEN_READWRITE) flags |= SQLITE_OPEN_NOFOLLOW;
  open(file, file.c_str(), flags);
  // A reader or the sqlite3 shell may hold the file for a moment.
  sqlite3_busy_timeout(db_, 2000);
}

namespace {
// A file name in a URI: everything but unreserved characters and '/' percent-encoded.
std::string uri_of(const std::filesystem::path& file) {
  std::string out = "file:";
  static const char hex[] = "0123456789ABCDEF";
  // Bytes are taken unsigned, so that isalnum and the table index stay in range for non-ASCII
  // names.
  for (unsigned char c : std::filesystem::absolute(file).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      // High half first: a '?' (0x3F) becomes %3F and so cannot start the query part early.
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out + "?immutable=1";
}
}  // namespace

Sqlite_db::Sqlite_db(const std::filesystem::path& file, Immutable) {
  open(file, uri_of(file).c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

Sqlite_db::~Sqlite_db() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

std::string Sqlite_db::message(int code) const {
  std::string text = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  const int err = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
  if (err != 0) text += " (" + std::system_category().message(err) + ")";
  return text;
}

void Sqlite_db::fail(int code) const { throw Sqlite_failure(code, message(code)); }

void Sqlite_db::exec(const char* sql) {
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail(rc);
}

std::int64_t Sqlite_db::scalar_int(const char* sql) {
  Sqlite_stmt s(*this, sql);
  // No row gives 0, the same as a stored 0 or a NULL.
  return s.step() ? s.int64(0) : 0;
}

std::string Sqlite_db::scalar_text(const char* sql) {
  Sqlite_stmt s(*this, sql);
  return s.step() ? s.text(0) : std::string();
}

Sqlite_stmt::Sqlite_stmt(const Sqlite_db& db, const char* sql) : db_(db) {
  const int rc = sqlite3_prepare_v2(db.get(), sql, -1, &stmt_, nullptr);
  if (rc != SQLITE_OK) db.fail(rc);
}

Sqlite_stmt::~Sqlite_stmt() { sqlite3_finalize(stmt_); }

Sqlite_stmt& Sqlite_stmt::bind(int index, std::int64_t value) {
  const int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) db_.fail(rc);
  return *this;
}

Sqlite_stmt& Sqlite_stmt::bind(int index, double value) {
  const int rc = sqlite3_bind_double(stmt_, index, value);
  if (rc != SQLITE_OK) db_.fail(rc);
  return *this;
}

Sqlite_stmt& Sqlite_stmt::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go right after the
  // call.
  const int rc =
      sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) db_.fail(rc);
  return *this;
}

Sqlite_stmt& Sqlite_stmt::bind_null(int index) {
  const int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) db_.fail(rc);
  return *this;
}

Sqlite_stmt& Sqlite_stmt::bind_blob(int index, const void* data, int size) {
  const int rc = sqlite3_bind_blob(stmt_, index, data, size, SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) db_.fail(rc);
  return *this;
}

// SQLite turns a NaN bound as a double into NULL, hence the blob form. Its 8 bytes are joined
// least significant first by shifts: six 00 bytes, then F8 7F, give 0x7FF8000000000000. A blob of
// another length also reads as NaN.
double Sqlite_stmt::exact(sqlite3_value* value) {
  if (sqlite3_value_type(value) != SQLITE_BLOB) return sqlite3_value_double(value);
  const auto* p = static_cast<const unsigned char*>(sqlite3_value_blob(value));
  if (p == nullptr || sqlite3_value_bytes(value) != 8) return std::nan("");
  std::uint64_t b = 0;
  for (int i = 7; i >= 0; --i) b = (b << 8) | p[i];
  double v = 0;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

bool Sqlite_stmt::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Built before the reset, which is itself an SQLite call and may change the connection's last
  // error.
  Sqlite_failure failure(rc, db_.message(rc));
  sqlite3_reset(stmt_);
  throw failure;
}

void Sqlite_stmt::run() {
  step();
  reset();
}

void Sqlite_stmt::reset() {
  sqlite3_reset(stmt_);
  // sqlite3_reset keeps the bindings; cleared, a parameter not bound next time is NULL and not the
  // previous row's value.
  sqlite3_clear_bindings(stmt_);
}

std::string Sqlite_stmt::text(int column) const {
  const unsigned char* p = sqlite3_column_text(stmt_, column);
  return p != nullptr ? std::string(reinterpret_cast<const char*>(p)) : std::string();
}
