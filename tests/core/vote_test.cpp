/*
 * Casts, replaces, lists and deletes votes, and creates and deactivates the perspectives they are
 * given on. Each test starts with a fresh TestVault, and most insert an idea row and take a seeded
 * perspective from first_builtin. Results are checked on three levels: the returned value or
 * error, the table rows, and the log rows with their payloads. A vote is identified by idea,
 * perspective and voter, so casting again changes the existing row, while the log keeps both
 * casts.
 */
#include "core/vote.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "support/core_fixtures.h"
#include "support/test_vault.h"

namespace lumeno::core {
namespace {

using testing::expect_refused;
using testing::insert_idea_row;
using testing::log_payloads;
using testing::TestVault;

// Returns the earliest seeded perspective, with the id settling equal times. It relies on the
// seed, since front() needs at least one row.
std::string first_builtin(TestVault& vault) {
  return vault.column("SELECT id FROM perspectives ORDER BY created_at, id LIMIT 1").front();
}

TEST(Votes, ScoresOutsideTheRangeAreRefusedBeforeAnyLookup) {
  TestVault vault;
  auto& app = vault.app();
  IdeaId idea{insert_idea_row(vault)};
  std::string perspective = first_builtin(vault);

  struct Case {
    const char* label;
    int64_t score;
    bool accepted;
  };
  // The 64-bit limits guard against narrowing before the check: cut to 32 bits, the largest would
  // become -1 and the smallest 0, and both would pass as valid scores.
  const std::vector<Case> cases = {
      {"lowest", -2, true},
      {"highest", 2, true},
      {"zero", 0, true},
      {"below", -3, false},
      {"above", 3, false},
      {"largest 64-bit", std::numeric_limits<int64_t>::max(), false},
      {"smallest 64-bit", std::numeric_limits<int64_t>::min(), false},
  };
  const Error out_of_range = CoreError::validation("score", "vote score must be between -2 and 2");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto cast = cast_vote(app, idea, perspective, c.score, std::nullopt);
    EXPECT_EQ(cast.ok(), c.accepted);
    if (c.accepted) continue;
    expect_refused(cast, out_of_range);
    // The idea and perspective are not looked at: the score refusal comes first.
    expect_refused(cast_vote(app, IdeaId{"idea_unknown"}, "persp_unknown", c.score, std::nullopt), out_of_range);
  }
  // The three accepted scores were cast by one voter on one perspective, so they share a row. It
  // holds 0 because that was the last accepted case; the refused ones after it changed nothing.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM votes"), 1);
  EXPECT_EQ(vault.count("SELECT score FROM votes"), 0);
}

// A second cast by the same voter updates the row in place. Callers can therefore keep the id from
// the first cast.
TEST(Votes, ARepeatCastReplacesTheVoteAndKeepsItsId) {
  TestVault vault;
  auto& app = vault.app();
  IdeaId idea{insert_idea_row(vault)};
  std::string perspective = first_builtin(vault);

  auto first = cast_vote(app, idea, perspective, 2, "strong");
  ASSERT_TRUE(first.ok()) << first.error().text();
  // The id is the prefix of 5 characters followed by 32 more.
  EXPECT_EQ(first->size(), 37u);
  EXPECT_TRUE(first->starts_with("vote_"));
  // A cast without a reason clears the old one instead of keeping it, as the NULL in the row below
  // shows.
  auto second = cast_vote(app, idea, perspective, -1, std::nullopt);
  ASSERT_TRUE(second.ok()) << second.error().text();
  EXPECT_EQ(*second, *first);

  EXPECT_EQ(vault.column("SELECT id || ' ' || score || ' ' || IFNULL(reason, 'NULL') || ' ' || voter FROM votes"),
            std::vector<std::string>{*first + " -1 NULL local-user"});
  // The replacement is logged as vote.create too, not as some update, and both rows carry the same
  // vote id.
  EXPECT_EQ(vault.column("SELECT entity_type || ' ' || entity_id FROM operation_logs WHERE operation_type = "
                         "'vote.create' ORDER BY rowid"),
            std::vector<std::string>(2, "vote " + *first));
  // The payloads keep the values of their own cast, so the reason and score that were overwritten
  // in the table can still be read here.
  EXPECT_EQ(log_payloads(vault, "vote.create"),
            (std::vector<Json>{
                Json({{"idea_id", idea.str()}, {"perspective_id", perspective}, {"reason", "strong"}, {"score", 2}}),
                Json({{"idea_id", idea.str()}, {"perspective_id", perspective}, {"reason", nullptr}, {"score", -1}})}));

  // Another voter gets a vote of its own.
  app.actor_id = "someone";
  // The voter is taken from the App's actor id, so the same idea and perspective now get a second
  // row.
  auto other = cast_vote(app, idea, perspective, 1, std::nullopt);
  ASSERT_TRUE(other.ok()) << other.error().text();
  EXPECT_NE(*other, *first);
  EXPECT_EQ(vault.column("SELECT voter FROM votes WHERE id = '" + *other + "'"), std::vector<std::string>{"someone"});
}

TEST(Votes, CastsNeedAnIdeaAndAnActivePerspective) {
  TestVault vault;
  auto& app = vault.app();
  IdeaId idea{insert_idea_row(vault)};
  IdeaId trashed{insert_idea_row(vault, std::nullopt, /*trashed=*/true)};
  std::string perspective = first_builtin(vault);
  // Deactivating the seeded perspective gives the refusals below one that exists but is inactive.
  // The new one after it stays active for the last cast.
  ASSERT_TRUE(deactivate_perspective(app, perspective).ok());
  auto active = create_perspective(app, "Cost", std::nullopt, 1.0);
  ASSERT_TRUE(active.ok()) << active.error().text();

  struct Refusal {
    const char* label;
    IdeaId idea;
    std::string perspective;
    Error error;
  };
  // Inactive and unknown perspectives share one message. In the third case both ids are unknown
  // and the idea is reported, which fixes the order of the lookups.
  const std::vector<Refusal> refusals = {
      {"inactive perspective", idea, perspective, plain("perspective not found or inactive: " + perspective)},
      {"unknown perspective", idea, "persp_nope", plain("perspective not found or inactive: persp_nope")},
      {"unknown idea, looked up before the perspective", IdeaId{"idea_nope"}, "persp_nope",
       CoreError::not_found("idea", "idea_nope")},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.label);
    expect_refused(cast_vote(app, r.idea, r.perspective, 1, std::nullopt), r.error);
  }
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM votes"), 0);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs WHERE entity_type = 'vote'"), 0);

  // An idea in the trash still accepts votes: it has to exist, not to be live.
  auto on_trashed = cast_vote(app, trashed, *active, -2, "in the trash");
  ASSERT_TRUE(on_trashed.ok()) << on_trashed.error().text();
}

// Deactivating is not deleting. The perspective leaves the active list, but its row stays, so
// earlier votes can still show its name.
TEST(Votes, DeactivationHidesThePerspectiveButKeepsItsVotes) {
  TestVault vault;
  auto& app = vault.app();
  IdeaId idea{insert_idea_row(vault)};
  auto created = create_perspective(app, "Fun", "how much fun", 2.5);
  ASSERT_TRUE(created.ok()) << created.error().text();
  ASSERT_TRUE(cast_vote(app, idea, *created, 1, "yes").ok());

  ASSERT_TRUE(deactivate_perspective(app, *created).ok());
  struct Refusal {
    const char* label;
    std::string perspective;
  };
  // Deactivating twice is refused with the same message as an unknown id, and the log check below
  // finds just the one successful call.
  const std::vector<Refusal> refusals = {
      {"already inactive", *created},
      {"unknown", "persp_nope"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.label);
    expect_refused(deactivate_perspective(app, r.perspective),
                   plain("perspective not found or already inactive: " + r.perspective));
  }
  EXPECT_EQ(vault.column("SELECT entity_id || ' ' || payload_json FROM operation_logs WHERE operation_type = "
                         "'perspective.deactivate'"),
            std::vector<std::string>{*created + " {}"});

  auto active = list_perspectives(app, true);
  ASSERT_TRUE(active.ok()) << active.error().text();
  for (const auto& p : *active) EXPECT_NE(p.id, *created);
  auto all = list_perspectives(app, false);
  ASSERT_TRUE(all.ok()) << all.error().text();
  // The full list is longer by exactly one, the perspective deactivated here, so the filter drops
  // nothing else.
  EXPECT_EQ(all->size(), active->size() + 1);
  auto found = std::find_if(all->begin(), all->end(), [&](const Perspective& p) { return p.id == *created; });
  ASSERT_NE(found, all->end());
  EXPECT_FALSE(found->is_active);
  EXPECT_EQ(found->weight, 2.5);
  EXPECT_EQ(found->description, std::optional<std::string>("how much fun"));

  auto votes = list_votes(app, idea);
  ASSERT_TRUE(votes.ok()) << votes.error().text();
  ASSERT_EQ(votes->size(), 1u);
  // The name is still found although the perspective is inactive, so listing votes does not filter
  // on active perspectives.
  EXPECT_EQ((*votes)[0].perspective_name, "Fun");
  EXPECT_EQ((*votes)[0].reason, std::optional<std::string>("yes"));
  EXPECT_EQ((*votes)[0].voter, "local-user");
}

// Perspective names follow the title rules, and so their errors name the field title. Blanks are
// ignored when testing for emptiness, but an accepted name is stored with them.
TEST(Votes, PerspectiveNamesAreCheckedAndStoredAsPassed) {
  TestVault vault;
  auto& app = vault.app();
  struct Refusal {
    const char* label;
    std::string name;
    std::string message;
  };
  const std::vector<Refusal> refusals = {
      {"empty", "", "title cannot be empty"},
      {"only blanks", "  \t ", "title cannot be empty"},
      {"201 characters", std::string(201, 'n'), "title exceeds 200 characters"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.label);
    expect_refused(create_perspective(app, r.name, std::nullopt, 1.0), CoreError::validation("title", r.message));
  }

  // A negative weight is accepted. The integer -5 is stored as a real number, which is why it
  // reads -5.0 in the row and in the payload.
  auto created = create_perspective(app, "  Risk", std::nullopt, -5);
  ASSERT_TRUE(created.ok()) << created.error().text();
  EXPECT_TRUE(created->starts_with("persp_"));
  // Here the prefix has 6 characters, and with the 32 that follow the id has 38.
  EXPECT_EQ(created->size(), 38u);
  EXPECT_EQ(vault.column("SELECT name || '|' || weight || '|' || quote(description) || '|' || is_active FROM "
                         "perspectives WHERE id = '" + *created + "'"),
            std::vector<std::string>{"  Risk|-5.0|NULL|1"});
  EXPECT_EQ(log_payloads(vault, "perspective.create"),
            std::vector<Json>{Json({{"description", nullptr}, {"name", "  Risk"}, {"weight", -5.0}})});
}

// An idea without votes gives an empty list, while an unknown idea gives an error, so callers can
// tell the two apart.
TEST(Votes, ListingAndDeletingVotes) {
  TestVault vault;
  auto& app = vault.app();
  IdeaId idea{insert_idea_row(vault)};
  auto empty = list_votes(app, idea);
  ASSERT_TRUE(empty.ok()) << empty.error().text();
  EXPECT_TRUE(empty->empty());
  expect_refused(list_votes(app, IdeaId{"idea_nope"}), CoreError::not_found("idea", "idea_nope"));

  auto vote = cast_vote(app, idea, first_builtin(vault), 0, std::nullopt);
  ASSERT_TRUE(vote.ok()) << vote.error().text();
  // A refused deletion leaves no log row. The successful one below is logged with the vote's id
  // and an empty payload.
  expect_refused(delete_vote(app, "vote_nope"), plain("vote not found: vote_nope"));
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs WHERE operation_type = 'vote.delete'"), 0);

  ASSERT_TRUE(delete_vote(app, *vote).ok());
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM votes"), 0);
  EXPECT_EQ(vault.column("SELECT entity_id || ' ' || payload_json FROM operation_logs WHERE operation_type = "
                         "'vote.delete'"),
            std::vector<std::string>{*vote + " {}"});
}

// The built-ins are often written within one millisecond; they still list in the order written.
TEST(Votes, PerspectivesWithOneTimeStampListInTheOrderWritten) {
  TestVault vault;
  // Equal time stamps take the time out of the ordering, so the tie-break alone decides.
  ASSERT_TRUE(vault.db().exec("UPDATE perspectives SET created_at = 5").ok());
  auto listed = list_perspectives(vault.app(), false);
  ASSERT_TRUE(listed.ok()) << listed.error().text();
  std::vector<std::string> names;
  for (const auto& p : *listed) names.push_back(p.name);
  // Settling ties by name would fail here: 可行性 sorts before 成本 by its bytes, yet it was written
  // two places later.
  EXPECT_EQ(names, (std::vector<std::string>{"价值", "成本", "风险", "可行性", "紧迫性"}));
}

}  // namespace
}  // namespace lumeno::core
