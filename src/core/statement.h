// A prepared SQLite statement with bound parameters and strict column readers. Every SQL
// statement of the core runs through it; failures come back as plain-message errors that
// carry SQLite's own text.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/statement_cache.h"

namespace lumeno::core {

// The plain-message failure for the connection's last error.
Error storage_error(sqlite3* db);
Error storage_error(sqlite3* db, int rc);

class Statement {
 public:
  static Result<Statement> prepare(sqlite3* db, std::string_view sql);

  Statement(Statement&& other) noexcept
      : db_(other.db_), stmt_(other.stmt_), slot_(other.slot_), bind_rc_(other.bind_rc_) {
    other.stmt_ = nullptr;
  }
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are 1-based, as in "?1".
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Statement& bind(int index, bool value) { return bind(index, static_cast<int64_t>(value ? 1 : 0)); }
  Statement& bind(int index, double value);
  Statement& bind_null(int index);
  Statement& bind(int index, std::nullopt_t) { return bind_null(index); }
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    if (!value.has_value()) return bind_null(index);
    return bind(index, value.value());
  }

  // One step: true when a row is ready, false when the statement is done. A bind that SQLite
  // refused since the last reset (an index out of range, a text too big) fails the step
  // instead, so a statement never runs with a parameter silently left NULL.
  Result<bool> step();
  // Steps to the end; for statements that return no rows.
  Status run();
  // Ready for another round of binds and steps (bindings are cleared). Fails with the error of
  // the last step when that step failed. A statement from a Database's cache is also reset when
  // it goes back, whatever state it was left in.
  [[nodiscard]] Status reset();

  // Strict readers: a column of the wrong storage class is a column type error.
  Result<std::string> text(int col) const;
  // The same checks as text(), without a copy: the view points into the statement's own
  // memory and is good only until the next step or reset.
  Result<std::string_view> text_view(int col) const;
  Result<std::optional<std::string>> optional_text(int col) const;
  Result<int64_t> integer(int col) const;
  Result<std::optional<int64_t>> optional_integer(int col) const;
  Result<double> real(int col) const;  // REAL, or INTEGER widened
  Result<std::optional<double>> optional_real(int col) const;
  Result<bool> flag(int col) const;  // INTEGER, non-zero is true

  int column_type(int col) const { return sqlite3_column_type(stmt_, col); }
  std::string column_name(int col) const;
  sqlite3_stmt* raw() const { return stmt_; }

  // Failure for a column value that the reader refused (e.g. an id without its prefix).
  Error conversion_error(int col, const std::string& why) const;

 private:
  friend class Database;
  Statement(sqlite3* db, sqlite3_stmt* stmt, StatementCache::Slot* slot = nullptr)
      : db_(db), stmt_(stmt), slot_(slot) {}
  Error type_error(int col) const;
  Statement& note_bind(int rc);
  // Finalizes the statement, or hands it back to the cache it came from.
  void let_go();

  sqlite3* db_;
  sqlite3_stmt* stmt_;
  StatementCache::Slot* slot_;
  int bind_rc_ = SQLITE_OK;  // the first refused bind since the last reset
};

// Runs one or more statements that take no parameters.
Status exec_sql(sqlite3* db, std::string_view sql);

}  // namespace lumeno::core
