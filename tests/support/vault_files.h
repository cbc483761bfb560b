// Helpers for tests that look at a vault's files from outside: whole-file reads and writes,
// a byte snapshot of a folder tree, one-off queries on a database file, and a database
// whose integrity check fails while its schema still reads.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace lumeno::testing {

inline std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << file;
}

// Every entry under `dir` by relative path: a file's bytes, or "<dir>" for a folder.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    std::string rel = std::filesystem::relative(entry.path(), dir).string();
    out[rel] = entry.is_directory() ? "<dir>" : read_bytes(entry.path());
  }
  return out;
}

// Runs statements on a database file through a connection of its own; `flags` may add
// SQLITE_OPEN_CREATE to make the file.
inline void exec_on(const std::filesystem::path& file, const std::string& sql, int flags = SQLITE_OPEN_READWRITE) {
  sqlite3* conn = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &conn, flags, nullptr), SQLITE_OK);
  char* err = nullptr;
  int rc = sqlite3_exec(conn, sql.c_str(), nullptr, nullptr, &err);
  EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close_v2(conn);
}

// The first column of every row, "NULL" for null.
inline std::vector<std::string> query_on(const std::filesystem::path& file, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3* conn = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(conn, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(conn);
  while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    out.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
  }
  sqlite3_finalize(stmt);
  sqlite3_close_v2(conn);
  return out;
}

// Adds a table whose index no longer matches its rows, so "PRAGMA integrity_check" reports
// a problem; returns the first line it reports.
inline std::string damage_integrity(const std::filesystem::path& file) {
  exec_on(file,
          "CREATE TABLE damaged(a, b); CREATE INDEX damaged_a ON damaged(a);"
          "INSERT INTO damaged VALUES (1, 10), (2, 20), (3, 30);"
          "PRAGMA writable_schema = ON;"
          "UPDATE sqlite_master SET sql = 'CREATE INDEX damaged_a ON damaged(b)' WHERE name = 'damaged_a';"
          "PRAGMA writable_schema = OFF;");
  auto lines = query_on(file, "PRAGMA integrity_check");
  EXPECT_FALSE(lines.empty());
  EXPECT_NE(lines.front(), "ok");
  return lines.empty() ? "" : lines.front();
}

}  // namespace lumeno::testing
