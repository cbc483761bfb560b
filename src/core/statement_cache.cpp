/*
 * Compiled statements are pooled by their SQL text: take pops an idle one or prepares another, and
 * give_back pushes it onto the slot that take handed out. Slot pointers survive growth of the map,
 * since unordered_map does not move its elements, but clear destroys them.
 */
#include "core/statement_cache.h"

namespace lumeno::core {

void StatementCache::clear() {
  for (auto& [sql, slot] : slots_) {
    for (sqlite3_stmt* stmt : slot.idle) sqlite3_finalize(stmt);
  }
  slots_.clear();
}

int StatementCache::take(std::string_view sql, sqlite3_stmt** stmt, Slot** slot) {
  *stmt = nullptr;
  *slot = nullptr;
  auto found = slots_.find(sql);
  if (found != slots_.end() && !found->second.idle.empty()) {
    *stmt = found->second.idle.back();
    found->second.idle.pop_back();
    *slot = &found->second;
    return SQLITE_OK;
  }
  // The limit counts distinct texts, so a text already known is still kept when the map is full.
  bool keep = found != slots_.end() || slots_.size() < kMaxTexts;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), keep ? SQLITE_PREPARE_PERSISTENT : 0,
                              stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
    return rc;
  }
  // A text that does not compile, or holds no statement, is never remembered.
  if (keep && *stmt != nullptr) {
    if (found == slots_.end()) found = slots_.emplace(std::string(sql), Slot{}).first;
    *slot = &found->second;
  }
  return SQLITE_OK;
}

void StatementCache::give_back(Slot* slot, sqlite3_stmt* stmt) {
  // The result only repeats the failure of the last step, so it is ignored.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  // With two already idle, a third one coming back is finalized.
  if (slot->idle.size() < kIdlePerText) {
    slot->idle.push_back(stmt);
  } else {
    sqlite3_finalize(stmt);
  }
}

size_t StatementCache::idle_count() const {
  size_t count = 0;
  for (const auto& [sql, slot] : slots_) count += slot.idle.size();
  return count;
}

}  // namespace lumeno::core
