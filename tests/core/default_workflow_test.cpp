/*
 * Checks what a new TestVault already contains, the default idea workflow and the built-in
 * perspectives, and what happens when seeding runs again. The two seeders differ:
 * seed_default_workflow does nothing once the workflow row exists, while ensure_perspectives
 * compares row by row, adds what is missing and switches off retired names. Most expectations join
 * a row's columns into one string and sort by rowid, so the order of the inserts is pinned along
 * with the values.
 */
#include <gtest/gtest.h>

#include "core/builtin_perspectives.h"
#include "core/default_workflow.h"
#include "support/test_vault.h"

namespace lumeno::core {
namespace {

using testing::TestVault;

TEST(DefaultWorkflow, SeedsSevenStates) {
  TestVault vault;
  // Coordinates print as 300.0 because they are stored as REAL; an integer would print as 300, and
  // typeof(x) states the type outright. Rowid order and sort_order agree, from 0 for inbox to 6
  // for deleted.
  EXPECT_EQ(vault.column("SELECT id || '|' || slug || '|' || name || '|' || color || '|' || role_flags || '|' || "
                         "x || ',' || y || ',' || width || ',' || height || '|' || sort_order || '|' || "
                         "typeof(x) FROM idea_workflow_states WHERE workflow_id = 'default' ORDER BY rowid"),
            (std::vector<std::string>{
                R"(wfstate_inbox|inbox|Inbox|#3f9fd6|["entry","map_visible","protected"]|300.0,0.0,220.0,160.0|0|real)",
                R"(wfstate_paused|paused|Paused|#7fae4d|["map_visible"]|40.0,200.0,220.0,160.0|1|real)",
                R"(wfstate_active|active|Active|#e8923c|["map_visible"]|300.0,200.0,220.0,160.0|2|real)",
                R"(wfstate_review|review|Review|#2bb0c4|["map_visible"]|560.0,200.0,220.0,160.0|3|real)",
                R"(wfstate_voted|voted|Voted|#9b7ad9|["map_visible"]|300.0,400.0,220.0,160.0|4|real)",
                R"(wfstate_archived|archived|Archived|#6c7689|["sink","protected"]|300.0,600.0,220.0,120.0|5|real)",
                R"(wfstate_deleted|deleted|Deleted|#8b93a3|["system"]|0.0,0.0,0.0,0.0|6|real)",
            }));
  EXPECT_EQ(vault.column("SELECT id || '|' || name FROM idea_workflows"), std::vector<std::string>{"default|Default"});
}

TEST(DefaultWorkflow, SeedsNineteenTransitionsWithRestoresLast) {
  TestVault vault;
  // The last three digits are requires_reason, requires_review and draggable, so 001 means
  // draggable with nothing else required. Deletes, restores and the step from archived back to
  // active are not draggable. A "-" stands for a NULL decision_type. There is no restore to the
  // inbox, although an inbox idea can be deleted.
  EXPECT_EQ(vault.column("SELECT from_state_id || '>' || to_state_id || '|' || tier || '|' || "
                         "IFNULL(decision_type, '-') || '|' || requires_reason || requires_review || draggable "
                         "FROM idea_workflow_transitions ORDER BY rowid"),
            (std::vector<std::string>{
                "wfstate_inbox>wfstate_active|primary|-|001",
                "wfstate_inbox>wfstate_deleted|primary|delete|000",
                "wfstate_active>wfstate_paused|primary|pause|001",
                "wfstate_paused>wfstate_active|primary|-|001",
                "wfstate_active>wfstate_review|primary|-|001",
                "wfstate_review>wfstate_active|primary|-|001",
                "wfstate_review>wfstate_voted|primary|-|001",
                "wfstate_active>wfstate_deleted|primary|delete|000",
                "wfstate_paused>wfstate_deleted|primary|delete|000",
                "wfstate_review>wfstate_deleted|primary|delete|000",
                "wfstate_voted>wfstate_archived|primary|archive|001",
                "wfstate_voted>wfstate_review|primary|-|001",
                "wfstate_voted>wfstate_deleted|primary|delete|000",
                "wfstate_archived>wfstate_active|primary|-|000",
                "wfstate_deleted>wfstate_paused|primary|restore|000",
                "wfstate_deleted>wfstate_active|primary|restore|000",
                "wfstate_deleted>wfstate_review|primary|restore|000",
                "wfstate_deleted>wfstate_voted|primary|restore|000",
                "wfstate_deleted>wfstate_archived|primary|restore|000",
            }));
  // The pattern tests just the first eight characters after the prefix for lower-case hex, and the
  // trailing star accepts the rest. The length closes the gap: 8 for "wftrans_" plus 32 makes 40.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_workflow_transitions WHERE id GLOB "
                        "'wftrans_[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]*' AND "
                        "length(id) = 40"),
            19);
  // One seed, one time stamp.
  EXPECT_EQ(vault.count("SELECT COUNT(DISTINCT created_at) + COUNT(DISTINCT updated_at) FROM ("
                        "SELECT created_at, updated_at FROM idea_workflow_transitions UNION ALL "
                        "SELECT created_at, updated_at FROM idea_workflow_states UNION ALL "
                        "SELECT created_at, updated_at FROM idea_workflows)"),
            2);
}

TEST(DefaultWorkflow, SeedSkipsAnExistingDefaultWorkflow) {
  TestVault vault;
  // With foreign keys off, reference checks cannot stop the deletes. The idea_workflows row is
  // left alone on purpose, since its presence is what the next call reacts to.
  ASSERT_TRUE(vault.db().exec("PRAGMA foreign_keys = OFF; DELETE FROM idea_workflow_transitions; "
                              "DELETE FROM idea_workflow_states;")
                  .ok());
  ASSERT_TRUE(seed_default_workflow(vault.db().conn()).ok());
  // Still zero: the existing workflow row alone makes the seeder skip, so it succeeds without
  // restoring the states.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_workflow_states"), 0);
}

TEST(DefaultWorkflow, RoleFlagsText) {
  EXPECT_EQ(role_flags_to_json({}), "[]");
  EXPECT_EQ(role_flags_to_json({"sink"}), R"(["sink"])");
  EXPECT_EQ(role_flags_to_json({"entry", "map_visible"}), R"(["entry","map_visible"])");
  // A quote inside a flag is escaped, so the text stays valid JSON for whatever flag is passed.
  EXPECT_EQ(role_flags_to_json({"a\"b"}), R"(["a\"b"])");
}

TEST(BuiltinPerspectives, FiveBuiltInsAreWritten) {
  TestVault vault;
  // Each id is "persp_default_" followed by the name itself, so changing a built-in's name also
  // changes its id.
  EXPECT_EQ(vault.column("SELECT id || '|' || name || '|' || description || '|' || weight || '|' || is_active "
                         "FROM perspectives ORDER BY rowid"),
            (std::vector<std::string>{
                "persp_default_价值|价值|整体回报与长期意义|1.0|1",
                "persp_default_成本|成本|需要投入的时间、精力与资源|1.0|1",
                "persp_default_风险|风险|可能的负面影响与不确定性|1.0|1",
                "persp_default_可行性|可行性|以现有条件落地的现实程度|1.0|1",
                "persp_default_紧迫性|紧迫性|时间敏感度与拖延的代价|1.0|1",
            }));
}

TEST(BuiltinPerspectives, EnsureKeepsUserChangesAndRetiresOldNames) {
  TestVault vault;
  auto& db = vault.db();
  // Sets up one row per situation: a built-in switched off, a built-in deleted, an old name still
  // active, an old name already inactive, and a perspective of the user's own.
  ASSERT_TRUE(db.exec("UPDATE perspectives SET is_active = 0 WHERE id = 'persp_default_成本'; "
                      "DELETE FROM perspectives WHERE id = 'persp_default_风险'; "
                      "INSERT INTO perspectives(id, name, is_active, created_at) VALUES "
                      "('persp_default_Agent 兼容性', 'Agent 兼容性', 1, 5), "
                      "('persp_default_时间成本', '时间成本', 0, 5), ('persp_mine', 'mine', 1, 5)")
                  .ok());
  ASSERT_TRUE(ensure_perspectives(vault.app()).ok());
  // The switched-off built-in stays at 0 and the deleted one returns at 1. The active old name
  // drops to 0 but keeps its row, and persp_mine is untouched.
  EXPECT_EQ(vault.column("SELECT id || '=' || is_active FROM perspectives ORDER BY id"),
            (std::vector<std::string>{"persp_default_Agent 兼容性=0", "persp_default_价值=1",
                                      "persp_default_可行性=1", "persp_default_成本=0", "persp_default_时间成本=0",
                                      "persp_default_紧迫性=1", "persp_default_风险=1", "persp_mine=1"}));
  // SQLite's counter also rises for an UPDATE that sets a value it already had. An equal count
  // therefore means that the second run wrote no row at all, not just that the data looks the
  // same.
  int before = sqlite3_total_changes(db.conn());
  ASSERT_TRUE(ensure_perspectives(vault.app()).ok());
  EXPECT_EQ(sqlite3_total_changes(db.conn()), before);
}

}  // namespace
}  // namespace lumeno::core
