#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/database.h"

namespace zarnu::server {

using Json = nlohmann::json;

// A workspace record: a JSON body filed under its kind, its owner (a user id) and an
// optional parent (the project, session or task it belongs to). `state` is a small
// indexed marker the team worker queues by.
struct Doc {
  std::string id;
  std::string kind;
  std::string owner;
  std::optional<std::string> parent;
  std::string state;
  Json body;
};

// One record written: `before` is null for an insert, `after` null for a removal.
struct DocChange {
  const Doc* before;
  const Doc* after;
};

struct User {
  std::string id;
  std::string email;
  std::string phone;
  std::string name;
  std::string password_hash;
  std::string created_at;
};

struct TokenRecord {
  std::string user_id;
  std::string csrf_hash;
};

// Every statement runs under one lock on one connection, so a request's read-modify-write
// is never interleaved with another's: no lost writes without retries.
class Store {
 public:
  explicit Store(const std::string& path);

  template <class F>
  auto transaction(F&& f) -> decltype(f()) {
    std::lock_guard lock(mutex_);
    bool outer = depth_ == 0;
    if (outer) writer().exec("BEGIN IMMEDIATE");
    ++depth_;
    try {
      if constexpr (std::is_void_v<decltype(f())>) {
        f();
        finish(outer);
      } else {
        auto result = f();
        finish(outer);
        return result;
      }
    } catch (...) {
      if (outer) {
        rollback();
      } else {
        --depth_;
      }
      throw;
    }
  }

  void insert(const Doc& doc);
  void update(const Doc& doc);
  std::optional<Doc> get(const std::string& id);
  // Records of a kind for one owner (and parent when given), oldest first unless
  // newest_first; limit 0 means all.
  std::vector<Doc> list(const std::string& kind, const std::string& owner, const std::optional<std::string>& parent,
                        bool newest_first = false, int limit = 0);
  std::vector<Doc> list_all(const std::string& kind);
  std::vector<Doc> by_state(const std::string& kind, const std::string& state, int limit = 0);
  void remove(const std::string& id);
  // Appends `text` to the text member `key` of a record's body in one statement (a streamed reply
  // grows by a word at a time); the record is read first only when a change observer watches.
  // False when no record of that kind and owner has this id.
  bool append_to_member(const std::string& id, const std::string& kind, const std::string& owner, const char* key,
                        const std::string& text);

  // Told of every record inserted, updated or removed, inside the write's transaction: what it
  // writes commits or rolls back with the change. Installed once at start-up.
  void set_change_observer(std::function<void(const DocChange&)> observer);

  // The connection under the store's lock, for modules that keep tables of their own.
  template <class F>
  auto with_database(F&& f) -> decltype(f(std::declval<Database&>())) {
    std::lock_guard lock(mutex_);
    return f(db_);
  }

  std::optional<User> user_by_id(const std::string& id);
  std::optional<User> user_by_email(const std::string& email);
  std::optional<User> user_by_phone(const std::string& phone);
  void insert_user(const User& user);

  void insert_token(const std::string& token_hash, const std::string& csrf_hash, const std::string& user_id);
  std::optional<TokenRecord> token(const std::string& token_hash);

  int failures_since(const std::string& key, std::int64_t since_epoch);
  void add_failure(const std::string& key, std::int64_t at_epoch);
  void clear_failures(const std::string& key);

  void put_blob(const std::string& id, const std::string& bytes);
  std::optional<std::string> blob(const std::string& id);

  void add_usage(const std::string& user_id, const std::string& month, std::int64_t tokens);
  std::int64_t usage(const std::string& user_id, const std::string& month);

 private:
  // One user by a fixed statement whose single parameter is `key`.
  std::optional<User> find_user(const char* sql, const std::string& key);
  // Leaves one nesting level; the outermost commits.
  void finish(bool outer) {
    if (!outer) {
      --depth_;
      return;
    }
    db_.exec("COMMIT");
    depth_ = 0;
  }
  void rollback() {
    depth_ = 0;
    sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  std::vector<Doc> read_docs(Statement& st);
  void write_insert(const Doc& doc);
  void write_update(const Doc& doc);

  std::function<void(const DocChange&)> observer_;
  // The connection for a write. A database that could only be opened read-only (its folder
  // was) is opened again first, so writes work once the folder can be written, without a restart.
  Database& writer();

  std::recursive_mutex mutex_;
  int depth_ = 0;
  std::string path_;
  Database db_;
  // Prepared once: a streamed reply runs it for every few words.
  std::optional<Statement> append_statement_;
};

}  // namespace zarnu::server
