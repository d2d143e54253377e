/*
 * Wrappers over the SQLite C API: Statement owns one prepared statement and finalizes it on
 * destruction, Database owns a connection and closes it with sqlite3_close_v2. Every failure is
 * thrown as DatabaseError with SQLite's extended result code, which storage_failure classifies.
 * Column readers return empty strings for NULL, so nullable_text is what tells NULL from empty
 * text.
 */
#include "store/database.h"

namespace zarnu::server {

Statement::Statement(sqlite3* db, const char* sql) : db_(db) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
    throw DatabaseError(std::string("prepare: ") + sqlite3_errmsg(db), sqlite3_extended_errcode(db));
  }
  stmt_.reset(raw);
}

Statement& Statement::bind(int index, const std::string& value) {
  // Passing the byte count keeps embedded NUL bytes, and SQLITE_TRANSIENT makes SQLite copy the
  // value, so the string may be destroyed before step.
  sqlite3_bind_text(stmt_.get(), index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_.get(), index, value);
  return *this;
}

Statement& Statement::bind_blob(int index, const std::string& bytes) {
  sqlite3_bind_blob64(stmt_.get(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::bind_null(int index) {
  sqlite3_bind_null(stmt_.get(), index);
  return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& value) {
  return value ? bind(index, *value) : bind_null(index);
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Any code other than ROW or DONE is thrown; with extended result codes switched on, rc is
  // already the extended code.
  throw DatabaseError(std::string("step: ") + sqlite3_errmsg(db_), rc);
}

void Statement::reset() {
  // Clearing the bindings too means a parameter left unbound on the next use is NULL, not the
  // previous call's value.
  sqlite3_reset(stmt_.get());
  sqlite3_clear_bindings(stmt_.get());
}

void Statement::run() {
  while (step()) {
  }
}

std::string Statement::text(int column) const {
  const unsigned char* p = sqlite3_column_text(stmt_.get(), column);
  if (!p) return {};
  // sqlite3_column_bytes is called after sqlite3_column_text so it gives the length of the UTF-8
  // text just fetched.
  return std::string(reinterpret_cast<const char*>(p),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column)));
}

std::optional<std::string> Statement::nullable_text(int column) const {
  if (sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL) return std::nullopt;
  return text(column);
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_.get(), column); }

std::string Statement::blob(int column) const {
  const void* p = sqlite3_column_blob(stmt_.get(), column);
  int n = sqlite3_column_bytes(stmt_.get(), column);
  if (!p || n <= 0) return {};
  return std::string(static_cast<const char*>(p), static_cast<std::size_t>(n));
}

namespace {

// "file:" URI of a path, for opening it with URI parameters.
std::string file_uri(const std::string& path) {
  std::string uri = "file:";
  for (char c : path) {
    // These three characters would end the path or start a query or fragment inside a URI, so they
    // are percent-encoded: "/data/a?b.db" becomes "file:/data/a%3fb.db".
    if (c == '%' || c == '?' || c == '#') {
      static const char* hex = "0123456789abcdef";
      uri += '%';
      uri += hex[static_cast<unsigned char>(c) >> 4];
      uri += hex[c & 15];
    } else {
      uri += c;
    }
  }
  return uri;
}

}  // namespace

Database::Database(const std::string& path) {
  sqlite3* raw = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // Taken into db_ even on failure, since SQLite usually hands back a handle that must still be
  // closed.
  db_.reset(raw);
  if (rc == SQLITE_OK && path != ":memory:" && read_only()) {
    // The folder is read-only: SQLite falls back to reading, but a WAL database also needs its
    // shared-memory file, which cannot be made there. Nothing can change the file while the
    // folder stays read-only, so it is read as immutable, without one.
    db_.reset();
    raw = nullptr;
    rc = sqlite3_open_v2((file_uri(path) + "?immutable=1").c_str(), &raw,
                         SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX, nullptr);
    db_.reset(raw);
  }
  if (rc != SQLITE_OK) {
    throw DatabaseError("open " + path + ": " + (raw ? sqlite3_errmsg(raw) : "out of memory"), rc);
  }
  // Extended codes make DatabaseError carry them; the busy timeout waits up to five seconds for
  // another connection's lock before SQLITE_BUSY.
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, 5000);
}

void Database::exec(const char* sql) {
  char* err = nullptr;
  if (int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, &err); rc != SQLITE_OK) {
    std::string message = err ? err : "unknown error";
    sqlite3_free(err);
    throw DatabaseError("exec: " + message, sqlite3_extended_errcode(db_.get()));
  }
}

}  // namespace zarnu::server
