/*
 * SQLite-backed storage: most records are rows of docs holding a JSON body plus the columns
 * queries filter on (kind, owner, parent, state), beside small tables for users, tokens, login
 * failures, blobs and monthly usage. Every public method takes mutex_; reads use db_ directly,
 * while writes go through writer(), which first tries to reopen a connection opened read-only.
 * With a change observer set, insert, update, append_to_member and remove run in a transaction and
 * hand it the document before and after the change.
 */
#include "store/store.h"

namespace zarnu::server {

namespace {

// Opens the database and creates what is missing. A database that can only be read is left
// as it is: its tables are there, or it could not be read either.
Database open_database(const std::string& path) {
  Database db(path);
  if (db.read_only()) return db;
  if (path != ":memory:") db.exec("PRAGMA journal_mode=WAL");
  db.exec("PRAGMA synchronous=NORMAL");
  // seq records insertion order, which every listing sorts by; the indexes match the owner, parent
  // and state filters of list and by_state.
  db.exec(R"sql(
    CREATE TABLE IF NOT EXISTS docs (
      seq INTEGER PRIMARY KEY AUTOINCREMENT,
      id TEXT NOT NULL UNIQUE,
      kind TEXT NOT NULL,
      owner TEXT NOT NULL,
      parent TEXT,
      state TEXT NOT NULL DEFAULT '',
      body TEXT NOT NULL);
    CREATE INDEX IF NOT EXISTS docs_owner ON docs(kind, owner, seq);
    CREATE INDEX IF NOT EXISTS docs_parent ON docs(kind, parent, seq);
    CREATE INDEX IF NOT EXISTS docs_state ON docs(kind, state, seq);
    CREATE TABLE IF NOT EXISTS users (
      id TEXT PRIMARY KEY, email TEXT UNIQUE, phone TEXT UNIQUE, name TEXT NOT NULL,
      password_hash TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL);
    CREATE TABLE IF NOT EXISTS tokens (
      token_hash TEXT PRIMARY KEY, csrf_hash TEXT NOT NULL, user_id TEXT NOT NULL, created_at TEXT NOT NULL);
    CREATE TABLE IF NOT EXISTS login_failures (key TEXT NOT NULL, at INTEGER NOT NULL);
    CREATE INDEX IF NOT EXISTS login_failures_key ON login_failures(key, at);
    CREATE TABLE IF NOT EXISTS blobs (id TEXT PRIMARY KEY, bytes BLOB NOT NULL);
    CREATE TABLE IF NOT EXISTS usage (
      user_id TEXT NOT NULL, month TEXT NOT NULL, tokens INTEGER NOT NULL, PRIMARY KEY (user_id, month));
  )sql");
  return db;
}

}  // namespace

Store::Store(const std::string& path) : path_(path), db_(open_database(path)) {}

Database& Store::writer() {
  // Only outside a transaction (depth_ 0), since replacing the connection would abandon an open
  // one. A folder made writable again after startup is picked up here at the next write.
  if (depth_ == 0 && db_.read_only()) {
    try {
      Database reopened = open_database(path_);
      if (!reopened.read_only()) {
        append_statement_.reset();  // prepared on the connection being replaced
        db_ = std::move(reopened);
      }
    } catch (const DatabaseError&) {
      // Still unreadable or unwritable: the write fails on the connection at hand.
    }
  }
  return db_;
}

void Store::set_change_observer(std::function<void(const DocChange&)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

void Store::insert(const Doc& doc) {
  std::lock_guard lock(mutex_);
  // Without an observer the row is written directly, in no transaction of its own.
  if (!observer_) return write_insert(doc);
  transaction([&] {
    write_insert(doc);
    observer_(DocChange{nullptr, &doc});
  });
}

void Store::update(const Doc& doc) {
  std::lock_guard lock(mutex_);
  if (!observer_) return write_update(doc);
  transaction([&] {
    auto before = get(doc.id);
    // An unknown id writes nothing and notifies nobody; without an observer the UPDATE simply
    // changes no rows.
    if (!before) return;  // nothing to update
    write_update(doc);
    // after starts from the stored row because the UPDATE sets only state and body; kind, owner
    // and parent in doc are not written.
    Doc after = *before;
    after.state = doc.state;
    after.body = doc.body;
    observer_(DocChange{&*before, &after});
  });
}

// The id column is UNIQUE, so inserting an existing id makes run throw DatabaseError. dump
// replaces invalid UTF-8 in the body instead of throwing.
void Store::write_insert(const Doc& doc) {
  writer()
      .prepare("INSERT INTO docs (id, kind, owner, parent, state, body) VALUES (?, ?, ?, ?, ?, ?)")
      .bind(1, doc.id)
      .bind(2, doc.kind)
      .bind(3, doc.owner)
      .bind(4, doc.parent)
      .bind(5, doc.state)
      .bind(6, doc.body.dump(-1, ' ', false, Json::error_handler_t::replace))
      .run();
}

void Store::write_update(const Doc& doc) {
  writer()
      .prepare("UPDATE docs SET state = ?, body = ? WHERE id = ?")
      .bind(1, doc.state)
      .bind(2, doc.body.dump(-1, ' ', false, Json::error_handler_t::replace))
      .bind(3, doc.id)
      .run();
}

std::vector<Doc> Store::read_docs(Statement& st) {
  std::vector<Doc> out;
  while (st.step()) {
    Doc d;
    d.id = st.text(0);
    d.kind = st.text(1);
    d.owner = st.text(2);
    d.parent = st.nullable_text(3);
    d.state = st.text(4);
    // Parsed without exceptions; a body that is not valid JSON is read as an empty object.
    d.body = Json::parse(st.text(5), nullptr, false);
    if (d.body.is_discarded()) d.body = Json::object();
    out.push_back(std::move(d));
  }
  return out;
}

std::optional<Doc> Store::get(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto st = db_.prepare("SELECT id, kind, owner, parent, state, body FROM docs WHERE id = ?");
  st.bind(1, id);
  auto docs = read_docs(st);
  if (docs.empty()) return std::nullopt;
  return std::move(docs.front());
}

std::vector<Doc> Store::list(const std::string& kind, const std::string& owner,
                             const std::optional<std::string>& parent, bool newest_first, int limit) {
  std::lock_guard lock(mutex_);
  // A limit of zero or less binds -1, which SQLite's LIMIT reads as no limit.
  std::int64_t cap = limit > 0 ? limit : -1;
  if (parent) {
    auto st = db_.prepare(newest_first
                              ? "SELECT id, kind, owner, parent, state, body FROM docs WHERE kind = ? AND parent = ? "
                                "AND owner = ? ORDER BY seq DESC LIMIT ?"
                              : "SELECT id, kind, owner, parent, state, body FROM docs WHERE kind = ? AND parent = ? "
                                "AND owner = ? ORDER BY seq ASC LIMIT ?");
    st.bind(1, kind).bind(2, *parent).bind(3, owner).bind(4, cap);
    return read_docs(st);
  }
  auto st =
      db_.prepare(newest_first ? "SELECT id, kind, owner, parent, state, body FROM docs WHERE kind = ? AND owner = ? "
                                 "ORDER BY seq DESC LIMIT ?"
                               : "SELECT id, kind, owner, parent, state, body FROM docs WHERE kind = ? AND owner = ? "
                                 "ORDER BY seq ASC LIMIT ?");
  st.bind(1, kind).bind(2, owner).bind(3, cap);
  return read_docs(st);
}

// Not filtered by owner, oldest first; scan uses it to see every user's schedules.
std::vector<Doc> Store::list_all(const std::string& kind) {
  std::lock_guard lock(mutex_);
  auto st = db_.prepare("SELECT id, kind, owner, parent, state, body FROM docs WHERE kind = ? ORDER BY seq ASC");
  st.bind(1, kind);
  return read_docs(st);
}

std::vector<Doc> Store::by_state(const std::string& kind, const std::string& state, int limit) {
  std::lock_guard lock(mutex_);
  auto st = db_.prepare(
      "SELECT id, kind, owner, parent, state, body FROM docs WHERE kind = ? AND state = ? ORDER BY seq ASC LIMIT ?");
  st.bind(1, kind).bind(2, state).bind(3, static_cast<std::int64_t>(limit > 0 ? limit : -1));
  return read_docs(st);
}

bool Store::append_to_member(const std::string& id, const std::string& kind, const std::string& owner, const char* key,
                             const std::string& text) {
  std::lock_guard lock(mutex_);
  auto append = [&] {
    Database& db = writer();  // may reopen the database, which drops the prepared statement
    if (!append_statement_) {
      // Prepared once and kept for the repeated appends of a streamed reply; writer() clears it
      // when it reopens the connection.
      append_statement_.emplace(
          db.prepare("UPDATE docs SET body = json_set(body, ?1, coalesce(json_extract(body, ?1), '') || ?2) "
                     "WHERE id = ?3 AND kind = ?4 AND owner = ?5"));
    }
    Statement& st = *append_statement_;
    st.reset();
    // ?1 is a JSON path such as "$.body"; coalesce makes a missing member start empty, so "Hel"
    // plus "lo" stores "Hello". id, kind and owner must all match.
    st.bind(1, std::string("$.") + key).bind(2, text).bind(3, id).bind(4, kind).bind(5, owner).run();
    // True only when exactly one row changed, so a wrong id, kind or owner yields false.
    return sqlite3_changes(db.handle()) == 1;
  };
  if (!observer_) return append();
  // Watchers learn of the added words like of any other change, in the same transaction.
  return transaction([&] {
    auto before = get(id);
    // Kind and owner are checked before append, so a mismatched document is neither written nor
    // reported.
    if (!before || before->kind != kind || before->owner != owner || !append()) return false;
    Doc after = *before;
    auto member = after.body.find(key);
    // after repeats the append in memory, starting from "" when the member is missing or not a
    // string.
    std::string current = member != after.body.end() && member->is_string() ? member->get<std::string>() : "";
    after.body[key] = current + text;
    observer_(DocChange{&*before, &after});
    return true;
  });
}

void Store::remove(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto erase = [&] { writer().prepare("DELETE FROM docs WHERE id = ?").bind(1, id).run(); };
  if (!observer_) return erase();
  transaction([&] {
    auto before = get(id);
    erase();
    // The observer hears only of documents that existed.
    if (before) observer_(DocChange{&*before, nullptr});
  });
}

namespace {
// Reads the first row only, in the column order of ZARNU_USER_COLUMNS.
std::optional<User> read_user(Statement& st) {
  if (!st.step()) return std::nullopt;
  return User{st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5)};
}
}  // namespace

std::optional<User> Store::find_user(const char* sql, const std::string& key) {
  std::lock_guard lock(mutex_);
  auto st = db_.prepare(sql);
  st.bind(1, key);
  return read_user(st);
}

// ifnull turns a NULL email or phone into an empty string, the form insert_user maps back to NULL.
#define ZARNU_USER_COLUMNS "SELECT id, ifnull(email,''), ifnull(phone,''), name, password_hash, created_at FROM users "

std::optional<User> Store::user_by_id(const std::string& id) {
  return find_user(ZARNU_USER_COLUMNS "WHERE id = ?", id);
}

std::optional<User> Store::user_by_email(const std::string& email) {
  return find_user(ZARNU_USER_COLUMNS "WHERE email = ?", email);
}

std::optional<User> Store::user_by_phone(const std::string& phone) {
  return find_user(ZARNU_USER_COLUMNS "WHERE phone = ?", phone);
}

#undef ZARNU_USER_COLUMNS

void Store::insert_user(const User& user) {
  std::lock_guard lock(mutex_);
  // Empty email or phone is stored as NULL, since a UNIQUE column allows many NULLs but only one
  // empty string.
  auto opt = [](const std::string& s) {
    return s.empty() ? std::optional<std::string>() : std::optional<std::string>(s);
  };
  writer()
      .prepare("INSERT INTO users (id, email, phone, name, password_hash, created_at) VALUES (?, ?, ?, ?, ?, ?)")
      .bind(1, user.id)
      .bind(2, opt(user.email))
      .bind(3, opt(user.phone))
      .bind(4, user.name)
      .bind(5, user.password_hash)
      .bind(6, user.created_at)
      .run();
}

void Store::insert_token(const std::string& token_hash, const std::string& csrf_hash, const std::string& user_id) {
  std::lock_guard lock(mutex_);
  // created_at comes from SQLite's datetime('now'), a UTC text timestamp.
  writer()
      .prepare("INSERT INTO tokens (token_hash, csrf_hash, user_id, created_at) VALUES (?, ?, ?, datetime('now'))")
      .bind(1, token_hash)
      .bind(2, csrf_hash)
      .bind(3, user_id)
      .run();
}

std::optional<TokenRecord> Store::token(const std::string& token_hash) {
  std::lock_guard lock(mutex_);
  auto st = db_.prepare("SELECT user_id, csrf_hash FROM tokens WHERE token_hash = ?");
  st.bind(1, token_hash);
  if (!st.step()) return std::nullopt;
  return TokenRecord{st.text(0), st.text(1)};
}

int Store::failures_since(const std::string& key, std::int64_t since_epoch) {
  std::lock_guard lock(mutex_);
  auto st = db_.prepare("SELECT count(*) FROM login_failures WHERE key = ? AND at >= ?");
  st.bind(1, key).bind(2, since_epoch);
  // count(*) always yields one row, so the step result needs no check.
  st.step();
  return static_cast<int>(st.integer(0));
}

void Store::add_failure(const std::string& key, std::int64_t at_epoch) {
  std::lock_guard lock(mutex_);
  // Rows are only added here or deleted per key by clear_failures; failures_since counts them over
  // a window.
  writer().prepare("INSERT INTO login_failures (key, at) VALUES (?, ?)").bind(1, key).bind(2, at_epoch).run();
}

void Store::clear_failures(const std::string& key) {
  std::lock_guard lock(mutex_);
  writer().prepare("DELETE FROM login_failures WHERE key = ?").bind(1, key).run();
}

void Store::put_blob(const std::string& id, const std::string& bytes) {
  std::lock_guard lock(mutex_);
  // INSERT OR REPLACE overwrites the bytes of an existing id.
  writer().prepare("INSERT OR REPLACE INTO blobs (id, bytes) VALUES (?, ?)").bind(1, id).bind_blob(2, bytes).run();
}

std::optional<std::string> Store::blob(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto st = db_.prepare("SELECT bytes FROM blobs WHERE id = ?");
  st.bind(1, id);
  if (!st.step()) return std::nullopt;
  return st.blob(0);
}

void Store::add_usage(const std::string& user_id, const std::string& month, std::int64_t tokens) {
  std::lock_guard lock(mutex_);
  // Adds to the month's running total: 100 tokens and then 50 in the same month leave 150.
  writer()
      .prepare(
          "INSERT INTO usage (user_id, month, tokens) VALUES (?, ?, ?) "
          "ON CONFLICT(user_id, month) DO UPDATE SET tokens = tokens + excluded.tokens")
      .bind(1, user_id)
      .bind(2, month)
      .bind(3, tokens)
      .run();
}

std::int64_t Store::usage(const std::string& user_id, const std::string& month) {
  std::lock_guard lock(mutex_);
  auto st = db_.prepare("SELECT tokens FROM usage WHERE user_id = ? AND month = ?");
  st.bind(1, user_id).bind(2, month);
  // A user with no row for that month reads as 0.
  return st.step() ? st.integer(0) : 0;
}

}  // namespace zarnu::server
