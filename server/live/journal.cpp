/*
 * Keeps a per-user journal of notices in two store tables: live_heads holds the last id given to
 * each user, and live_journal holds the entries with their time in milliseconds. append draws the
 * next id and inserts the entry in one transaction, then calls on_append. head, can_resume and
 * after serve a stream that reconnects. prune drops entries older than keep_, once at construction
 * and from append at most once per kPruneEvery.
 */
#include "live/journal.h"

namespace zarnu::server {
namespace {

constexpr auto kPruneEvery = std::chrono::minutes(10);

// Stored times and the prune cutoff both go through this, so they compare on the same scale.
std::int64_t epoch_ms(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

Journal::Journal(Store& store, Clock::duration keep) : store_(store), keep_(keep) {
  store_.with_database([](Database& db) {
    db.exec(R"sql(
      CREATE TABLE IF NOT EXISTS live_heads (user_id TEXT PRIMARY KEY, last_id INTEGER NOT NULL);
      CREATE TABLE IF NOT EXISTS live_journal (
        user_id TEXT NOT NULL, id INTEGER NOT NULL, at INTEGER NOT NULL, name TEXT NOT NULL, data TEXT NOT NULL,
        PRIMARY KEY (user_id, id)) WITHOUT ROWID;
      CREATE INDEX IF NOT EXISTS live_journal_at ON live_journal(at);
    )sql");
  });
  try {
    prune(Clock::now());
  } catch (const DatabaseError&) {
    // Housekeeping only: a data folder that cannot be written to right now must not keep the
    // server from serving what it holds. A later append prunes again.
  }
}

std::int64_t Journal::append(const std::string& user, const Notice& notice) {
  Clock::time_point now = Clock::now();
  // The upsert starts a new user at 1 and otherwise adds one to the stored head, so ids keep
  // counting after their entries are pruned; its RETURNING row is the new id.
  std::int64_t id = store_.transaction([&] {
    return store_.with_database([&](Database& db) {
      auto next = db.prepare(
          "INSERT INTO live_heads (user_id, last_id) VALUES (?, 1) "
          "ON CONFLICT(user_id) DO UPDATE SET last_id = last_id + 1 RETURNING last_id");
      next.bind(1, user);
      if (!next.step()) throw DatabaseError("live journal: no id");
      std::int64_t given = next.integer(0);
      next.run();
      // The replace handler keeps dump from throwing on invalid UTF-8 inside the notice data.
      db.prepare("INSERT INTO live_journal (user_id, id, at, name, data) VALUES (?, ?, ?, ?, ?)")
          .bind(1, user)
          .bind(2, given)
          .bind(3, epoch_ms(now))
          .bind(4, notice.name)
          .bind(5, notice.data.dump(-1, ' ', false, Json::error_handler_t::replace))
          .run();
      return given;
    });
  });
  prune_now_and_then(now);
  if (on_append) on_append(user);
  return id;
}

std::int64_t Journal::head(const std::string& user) {
  return store_.with_database([&](Database& db) {
    auto st = db.prepare("SELECT last_id FROM live_heads WHERE user_id = ?");
    st.bind(1, user);
    return st.step() ? st.integer(0) : std::int64_t{0};
  });
}

bool Journal::can_resume(const std::string& user, std::int64_t last_seen) {
  return store_.with_database([&](Database& db) {
    std::int64_t last_given = head(user);
    // Example: with head 10 and last_seen 7, ids 8, 9 and 10 must all be present, so three rows.
    // If 8 was pruned the count is 2 and resuming is refused. A last_seen equal to the head needs
    // zero rows and succeeds.
    if (last_seen < 0 || last_seen > last_given) return false;
    // Ids are given one by one, so nothing is missing exactly when every id after it is still here.
    auto st = db.prepare("SELECT count(*) FROM live_journal WHERE user_id = ? AND id > ?");
    st.bind(1, user).bind(2, last_seen);
    st.step();
    return st.integer(0) == last_given - last_seen;
  });
}

std::vector<JournalEntry> Journal::after(const std::string& user, std::int64_t last_seen, std::size_t limit) {
  return store_.with_database([&](Database& db) {
    auto st = db.prepare("SELECT id, name, data FROM live_journal WHERE user_id = ? AND id > ? ORDER BY id LIMIT ?");
    st.bind(1, user).bind(2, last_seen).bind(3, static_cast<std::int64_t>(limit));
    std::vector<JournalEntry> out;
    while (st.step()) out.push_back(JournalEntry{st.integer(0), st.text(1), st.text(2)});
    return out;
  });
}

std::size_t Journal::prune(Clock::time_point now) {
  {
    std::lock_guard lock(prune_mutex_);
    // The time is recorded before the delete runs, so a prune that fails still postpones the next
    // attempt by kPruneEvery.
    last_prune_ = now;
  }
  // In a transaction, so a connection opened while the data folder was read-only is renewed.
  return store_.transaction([&] {
    return store_.with_database([&](Database& db) {
      db.prepare("DELETE FROM live_journal WHERE at < ?").bind(1, epoch_ms(now - keep_)).run();
      // sqlite3_changes counts the rows of the last statement on this connection, which is the
      // delete just run.
      return static_cast<std::size_t>(sqlite3_changes(db.handle()));
    });
  });
}

void Journal::prune_now_and_then(Clock::time_point now) {
  {
    std::lock_guard lock(prune_mutex_);
    // The lock covers only the check; the prune itself runs without it.
    if (now - last_prune_ < kPruneEvery) return;
  }
  prune(now);
}

}  // namespace zarnu::server
