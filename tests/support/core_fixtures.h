// Small helpers for tests of core operations: idea rows written straight into a TestVault
// (for operations that only need an idea to exist), an idea read back, checks of a failure's
// exact kind and texts, and the payloads of the operation-log rows of one type.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/idea_queries.h"
#include "core/ids.h"
#include "core/json_text.h"
#include "core/result.h"
#include "core/statement.h"
#include "support/test_vault.h"

namespace lumeno::testing {

// How many before-delete backup sets the vault holds.
inline size_t backups_taken(const TestVault& vault) {
  auto folder = vault.root() / "backups" / "before_delete";
  if (!std::filesystem::exists(folder)) return 0;
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("lumeno_") && name.ends_with(".sqlite")) ++count;
  }
  return count;
}

// An idea in the inbox, optionally filed and optionally in the trash; returns its id.
inline std::string insert_idea_row(TestVault& vault, const std::optional<std::string>& folder_id = std::nullopt,
                                   bool trashed = false) {
  std::string id = core::new_prefixed_id("idea");
  auto insert = core::Statement::prepare(
      vault.db().conn(),
      "INSERT INTO ideas(id, title, body, workflow_state_id, sort_order, folder_id, created_at, updated_at, "
      "deleted_at) VALUES(?1, 'an idea', '', ?2, 0, ?3, 1, 1, ?4)");
  EXPECT_TRUE(insert.ok());
  insert->bind(1, id)
      .bind(2, trashed ? "wfstate_deleted" : "wfstate_inbox")
      .bind(3, folder_id)
      .bind(4, trashed ? std::optional<int64_t>(5) : std::nullopt);
  auto ran = insert->run();
  EXPECT_TRUE(ran.ok()) << ran.error().text();
  return id;
}

// The idea as get_idea reads it; a failure fails the test and gives an empty Idea.
inline core::Idea fetch_idea(core::App& app, const core::IdeaId& id) {
  auto idea = core::get_idea(app, id);
  EXPECT_TRUE(idea.ok()) << idea.error().text();
  return idea.ok() ? *idea : core::Idea{};
}

inline void expect_core_error(const core::Error& error, core::CoreError::Kind kind, const std::string& first,
                              const std::string& second) {
  ASSERT_TRUE(error.is_core()) << "plain error: " << error.text();
  EXPECT_EQ(error.core()->kind(), kind) << error.text();
  EXPECT_EQ(error.core()->first(), first);
  EXPECT_EQ(error.core()->second(), second);
}

inline void expect_validation(const core::Error& error, const std::string& field, const std::string& message) {
  expect_core_error(error, core::CoreError::Kind::Validation, field, message);
}

inline void expect_plain(const core::Error& error, const std::string& text) {
  EXPECT_FALSE(error.is_core()) << error.text();
  EXPECT_EQ(error.text(), text);
}

// Expects exactly the failure `expected`, built as the core builds it
// (CoreError::validation(...), CoreError::not_found(...), plain(...)): the same kind and both
// texts of a CoreError, or the same plain message, and in either case the same text a user reads.
inline void expect_error(const core::Error& error, const core::Error& expected) {
  if (const core::CoreError* core = expected.core()) {
    expect_core_error(error, core->kind(), core->first(), core->second());
  } else {
    expect_plain(error, expected.text());
  }
  EXPECT_EQ(error.text(), expected.text());
}

// Expects a call to have been refused with exactly `expected`: rows of refusal tables hold the
// failure each one must report.
template <class T>
void expect_refused(const core::Result<T>& result, const core::Error& expected) {
  ASSERT_FALSE(result.ok()) << "accepted; expected the refusal: " << expected.text();
  expect_error(result.error(), expected);
}

// The payloads of the log rows of one operation type, oldest first.
inline std::vector<core::Json> log_payloads(TestVault& vault, const std::string& operation_type) {
  std::vector<core::Json> payloads;
  for (const std::string& text :
       vault.column("SELECT payload_json FROM operation_logs WHERE operation_type = '" + operation_type +
                    "' ORDER BY rowid")) {
    payloads.push_back(core::Json::parse(text));
  }
  return payloads;
}

}  // namespace lumeno::testing
