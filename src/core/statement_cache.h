// StatementCache keeps a connection's prepared statements between uses, so that a statement
// that runs on every command is compiled once per connection instead of once per call. The
// Database owns it and hands its statements out through Database::prepare; a Statement taken
// from it goes back when it is destroyed, reset and with its bindings cleared, so whatever a
// failing caller left half-stepped is never seen by the next one (and holds no read open).
//
// One user at a time per statement: a text already out is prepared once more for the second
// user. SQLite compiles a kept statement again by itself when the schema changes, and the
// statements are finalized when the connection closes. Not thread-safe: the connection is
// used by one task at a time.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumeno::core {

class StatementCache {
 public:
  // Idle statements kept per text (a text may be in use by a caller and by one nested below it),
  // and texts remembered at most, so that generated texts cannot grow the cache without end.
  static constexpr size_t kIdlePerText = 2;
  static constexpr size_t kMaxTexts = 256;

  // What a taken statement needs to find its way back.
  struct Slot {
    std::vector<sqlite3_stmt*> idle;
  };

  explicit StatementCache(sqlite3* db) : db_(db) {}
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache() { clear(); }

  // Finalizes the idle statements and forgets every text; every taken one must be back.
  void clear();

  // An idle statement for the text, or a new one prepared to be kept (slot set), or, once the
  // cache is full, a new one that is simply finalized after use (slot null). Returns the SQLite
  // result code of the preparation.
  int take(std::string_view sql, sqlite3_stmt** stmt, Slot** slot);
  // Resets the statement, clears its bindings and keeps it for the next taker.
  static void give_back(Slot* slot, sqlite3_stmt* stmt);

  size_t idle_count() const;

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  sqlite3* db_;
  std::unordered_map<std::string, Slot, Hash, std::equal_to<>> slots_;
};

}  // namespace lumeno::core
