#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarnu::server {

// A failed SQLite call, with SQLite's (extended) result code: SQLITE_FULL, SQLITE_READONLY, …
struct DatabaseError : std::runtime_error {
  explicit DatabaseError(const std::string& text, int result_code = SQLITE_ERROR)
      : std::runtime_error(text), code(result_code) {}
  int code;
  int primary_code() const { return code & 0xff; }
  // The disk or the data folder failed (full, read-only, gone, locked), not the request: the
  // same write can succeed later, and nothing stored was changed.
  bool storage_failure() const {
    switch (primary_code()) {
      case SQLITE_FULL:
      case SQLITE_READONLY:
      case SQLITE_IOERR:
      case SQLITE_CANTOPEN:
      case SQLITE_PERM:
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
        return true;
      default:
        return false;
    }
  }
};

// One prepared statement; values are always bound, never spliced into the SQL text.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql);
  Statement& bind(int index, const std::string& value);
  Statement& bind(int index, std::int64_t value);
  Statement& bind_blob(int index, const std::string& bytes);
  Statement& bind_null(int index);
  Statement& bind(int index, const std::optional<std::string>& value);
  // True while a row is available.
  bool step();
  void run();  // steps to completion
  // Makes a kept statement ready to be bound and run again.
  void reset();
  std::string text(int column) const;
  std::optional<std::string> nullable_text(int column) const;
  std::int64_t integer(int column) const;
  std::string blob(int column) const;

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
  };
  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
};

class Database {
 public:
  // path ":memory:" keeps everything in this process. A database SQLite can only read (its
  // folder is read-only) opens read-only rather than failing.
  explicit Database(const std::string& path);
  sqlite3* handle() const { return db_.get(); }
  bool read_only() const { return sqlite3_db_readonly(db_.get(), "main") == 1; }
  void exec(const char* sql);
  Statement prepare(const char* sql) { return Statement(db_.get(), sql); }

 private:
  struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace zarnu::server
