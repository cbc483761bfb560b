/*
 * A Statement goes through bind, step, the column readers and then reset for another round. The
 * binds return no error themselves: bind_rc_ keeps the first refusal, step reports it and reset
 * clears it. stmt_ is null once the statement has been moved away, and slot_ decides whether
 * let_go finalizes it or returns it to its StatementCache. The column readers check the storage
 * class first, so SQLite's silent conversions do not take place.
 */
#include "core/statement.h"

#include <string>

#include "core/text.h"

namespace lumeno::core {

Error storage_error(sqlite3* db) { return plain(sqlite3_errmsg(db)); }

// The connection's message is more detailed than the general text for rc, but it belongs to the
// connection's latest result, so it is used only when that result is still rc.
Error storage_error(sqlite3* db, int rc) {
  if (db != nullptr && sqlite3_errcode(db) == rc) return plain(sqlite3_errmsg(db));
  return plain(sqlite3_errstr(rc));
}

Result<Statement> Statement::prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The length is passed, so sql needs no terminating zero. Only its first statement is compiled;
  // exec_sql takes several.
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return storage_error(db, rc);
  }
  return Statement(db, stmt);
}

Statement& Statement::operator=(Statement&& other) noexcept {
  // Without this test, moving a statement onto itself would release it and then keep the dead
  // pointer.
  if (this != &other) {
    let_go();
    db_ = other.db_;
    stmt_ = other.stmt_;
    slot_ = other.slot_;
    bind_rc_ = other.bind_rc_;
    // Ownership has passed over; a null stmt_ makes the other object's let_go do nothing.
    other.stmt_ = nullptr;
  }
  return *this;
}

Statement::~Statement() { let_go(); }

void Statement::let_go() {
  if (stmt_ == nullptr) return;
  if (slot_ != nullptr) {
    StatementCache::give_back(slot_, stmt_);
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
}

Statement& Statement::note_bind(int rc) {
  // A later bind that succeeds must not hide an earlier refusal.
  if (bind_rc_ == SQLITE_OK) bind_rc_ = rc;
  return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's text may go away
// right after it.
Statement& Statement::bind(int index, std::string_view text) {
  // A default-constructed view has no data pointer, which SQLite would bind as NULL, not as "".
  return note_bind(
      sqlite3_bind_text64(stmt_, index, text.data() ? text.data() : "", text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}
Statement& Statement::bind(int index, int64_t value) { return note_bind(sqlite3_bind_int64(stmt_, index, value)); }
Statement& Statement::bind(int index, double value) { return note_bind(sqlite3_bind_double(stmt_, index, value)); }
Statement& Statement::bind_null(int index) { return note_bind(sqlite3_bind_null(stmt_, index)); }

Result<bool> Statement::step() {
  if (bind_rc_ != SQLITE_OK) return storage_error(db_, bind_rc_);
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return storage_error(db_, rc);
}

// Any rows are stepped over unread; TRY hands the first failing step's error to the caller.
Status Statement::run() {
  for (;;) {
    bool row = TRY(step());
    if (!row) return {};
  }
}

Status Statement::reset() {
  // sqlite3_reset repeats the last step's error. The bindings and bind_rc_ are cleared before it
  // is returned, so the statement is ready for new binds even then.
  int rc = sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  bind_rc_ = SQLITE_OK;
  if (rc != SQLITE_OK) return storage_error(db_, rc);
  return {};
}

std::string Statement::column_name(int col) const {
  const char* name = sqlite3_column_name(stmt_, col);
  return name ? name : "";
}

namespace {
const char* type_name(int type) {
  switch (type) {
    case SQLITE_NULL:
      return "Null";
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    default:
      return "Blob";
  }
}

}  // namespace

// Reads, for example, "Invalid column type Text at index: 2, name: title".
Error Statement::type_error(int col) const {
  return plain("Invalid column type " + std::string(type_name(column_type(col))) + " at index: " +
               std::to_string(col) + ", name: " + column_name(col));
}

Error Statement::conversion_error(int col, const std::string& why) const {
  return plain("Conversion error from type " + std::string(type_name(column_type(col))) + " at index: " +
               std::to_string(col) + ", " + why);
}

Result<std::string_view> Statement::text_view(int col) const {
  // The type is checked before the text is fetched, because sqlite3_column_text would convert a
  // number to text.
  if (column_type(col) != SQLITE_TEXT) return type_error(col);
  const auto* bytes = sqlite3_column_text(stmt_, col);
  // The size is asked for after the text, so it counts the UTF-8 bytes just returned, including
  // any U+0000 inside them.
  size_t size = static_cast<size_t>(sqlite3_column_bytes(stmt_, col));
  std::string_view text(reinterpret_cast<const char*>(bytes), size);
  // SQLite stores TEXT without checking its encoding, so malformed bytes can turn up here.
  if (!is_valid_utf8(text)) return conversion_error(col, "invalid utf-8 sequence");
  return text;
}

Result<std::string> Statement::text(int col) const { return std::string(TRY(text_view(col))); }

Result<std::optional<std::string>> Statement::optional_text(int col) const {
  if (column_type(col) == SQLITE_NULL) return std::optional<std::string>();
  return std::optional<std::string>(TRY(text(col)));
}

// Nothing is coerced: the text "12" and the real 12.0 are both type errors.
Result<int64_t> Statement::integer(int col) const {
  if (column_type(col) != SQLITE_INTEGER) return type_error(col);
  return static_cast<int64_t>(sqlite3_column_int64(stmt_, col));
}

Result<std::optional<int64_t>> Statement::optional_integer(int col) const {
  if (column_type(col) == SQLITE_NULL) return std::optional<int64_t>();
  return std::optional<int64_t>(TRY(integer(col)));
}

Result<double> Statement::real(int col) const {
  int type = column_type(col);
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return type_error(col);
  return sqlite3_column_double(stmt_, col);
}

Result<std::optional<double>> Statement::optional_real(int col) const {
  if (column_type(col) == SQLITE_NULL) return std::optional<double>();
  return std::optional<double>(TRY(real(col)));
}

Result<bool> Statement::flag(int col) const { return TRY(integer(col)) != 0; }

Status exec_sql(sqlite3* db, std::string_view sql) {
  // sqlite3_exec needs a zero-terminated string, which a view does not promise.
  std::string owned(sql);
  char* err = nullptr;
  int rc = sqlite3_exec(db, owned.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    // The message is copied before sqlite3_free releases it; err may be null, and then the general
    // text for rc stands in.
    std::string message = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    return plain(message);
  }
  return {};
}

}  // namespace lumeno::core
