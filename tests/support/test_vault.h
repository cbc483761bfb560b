// A vault for tests that need an App but not the whole opening: a fresh database in a
// temporary folder with the schema, the default workflow and the built-in perspectives,
// foreign keys on, the actor "user" and a fixed device id.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/builtin_perspectives.h"
#include "core/schema.h"
#include "core/statement.h"
#include "support/temp_dir.h"

namespace lumeno::testing {

inline sqlite3* open_connection(const std::filesystem::path& file) {
  sqlite3* conn = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &conn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  EXPECT_EQ(rc, SQLITE_OK);
  sqlite3_exec(conn, "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA busy_timeout = 5000;", nullptr,
               nullptr, nullptr);
  return conn;
}

// Runs a query and returns the first column of every row as text ("NULL" for null).
inline std::vector<std::string> query_column(sqlite3* conn, const std::string& sql) {
  std::vector<std::string> out;
  auto stmt = core::Statement::prepare(conn, sql);
  EXPECT_TRUE(stmt.ok()) << sql << ": " << stmt.error().text();
  if (!stmt.ok()) return out;
  while (true) {
    auto row = stmt->step();
    EXPECT_TRUE(row.ok()) << row.error().text();
    if (!row.ok() || !*row) break;
    const unsigned char* text = sqlite3_column_text(stmt->raw(), 0);
    out.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
  }
  return out;
}

class TestVault {
 public:
  TestVault() {
    app_.root = dir_.path();
    app_.actor_type = "user";
    app_.device_id = "device_test";
    app_.db = std::make_unique<core::Database>(open_connection(dir_.path() / "lumeno.sqlite"));
    auto schema = core::init_or_check_schema(app_.db->conn(), app_.root);
    EXPECT_TRUE(schema.ok()) << schema.error().text();
    auto perspectives = core::ensure_perspectives(app_);
    EXPECT_TRUE(perspectives.ok()) << perspectives.error().text();
    app_.fts_enabled = true;
  }

  core::App& app() { return app_; }
  core::Database& db() { return *app_.db; }
  const std::filesystem::path& root() const { return dir_.path(); }

  // Runs a query and returns the first column of every row as text ("NULL" for null).
  std::vector<std::string> column(const std::string& sql) { return query_column(app_.db->conn(), sql); }

  int64_t count(const std::string& sql) {
    auto rows = column(sql);
    return rows.empty() ? -1 : std::stoll(rows.front());
  }

  std::string journal() const {
    std::ifstream in(dir_.path() / "ops.jsonl", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  int64_t journal_line_count() const {
    std::string text = journal();
    return std::count(text.begin(), text.end(), '\n');
  }

 private:
  TempDir dir_;
  core::App app_;
};

}  // namespace lumeno::testing
