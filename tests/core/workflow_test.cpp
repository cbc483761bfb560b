/*
 * Exercises the workflow rules against a vault: loading the definition, resolving state
 * references, judging moves and their reasons, choosing stamps and restore targets, and editing
 * states and transitions. Tests that need storage open their own TestVault, which starts with
 * seven states and nineteen transitions; these two numbers recur below to show what an edit added,
 * removed or left alone. Raw SQL sets up rows and values that bypass the save functions, and the
 * functions under test are then called on the database handle or, for the app entries, on the app.
 * Refusals are compared as whole errors or by their text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/workflow.h"
#include "support/test_vault.h"

namespace lumeno::core {
namespace {

using testing::TestVault;

// Returns the general Error type, so the result can be compared directly with what a failed call's
// error() gives.
Error validation(const std::string& field, const std::string& message) {
  return CoreError::validation(field, message);
}

// A state as the page would submit it.
WorkflowState draft_state(const std::string& id, const std::string& name, std::vector<std::string> flags) {
  // The workflow id and both times keep the struct's defaults, because a save fills them in
  // itself.
  WorkflowState state;
  state.id = id;
  state.slug = std::nullopt;
  state.name = name;
  state.color = "#123456";
  state.x = 10;
  state.y = 20;
  state.width = 220;
  state.height = 160;
  state.role_flags = std::move(flags);
  state.sort_order = 9;
  return state;
}

// The workflow is "other", which a save replaces with "default", so a test that compares a saved
// transition with its draft has to change that field first. The decision type and the three flags
// stay at their defaults.
WorkflowTransition draft_transition(const std::string& id, const std::string& from, const std::string& to) {
  WorkflowTransition transition;
  transition.id = id;
  transition.workflow_id = "other";
  transition.from_state_id = from;
  transition.to_state_id = to;
  transition.tier = "primary";
  return transition;
}

// An ASSERT needs a void function and leaves only this helper, so after a failed insert the
// calling test still goes on. The row sets no deleted_at; a test that wants a trashed idea updates
// it afterwards.
void insert_idea_in_state(TestVault& vault, const std::string& id, const std::string& state) {
  ASSERT_TRUE(vault.db()
                  .exec("INSERT INTO ideas(id, title, body, workflow_state_id, created_at, updated_at) VALUES('" + id +
                        "', 't', 'b', '" + state + "', 1, 1)")
                  .ok());
}

TEST(Workflow, LoadsTheSeededDefinitionInWorkflowOrder) {
  TestVault vault;
  auto definition = load_workflow_definition(vault.db());
  ASSERT_TRUE(definition.ok()) << definition.error().text();
  EXPECT_EQ(definition->workflow_id, "default");
  std::vector<std::string> ids;
  for (const auto& s : definition->states) ids.push_back(s.id);
  // Other tests lean on this order: paused stands before voted, which decides which of two entry
  // states wins further down.
  EXPECT_EQ(ids, (std::vector<std::string>{"wfstate_inbox", "wfstate_paused", "wfstate_active", "wfstate_review",
                                           "wfstate_voted", "wfstate_archived", "wfstate_deleted"}));
  const auto& inbox = definition->states.front();
  EXPECT_EQ(inbox.slug, std::optional<std::string>("inbox"));
  EXPECT_EQ(inbox.role_flags, (std::vector<std::string>{"entry", "map_visible", "protected"}));
  EXPECT_EQ(inbox.width, 220.0);
  // Asserted, not just expected, because front() on an empty list is undefined.
  ASSERT_EQ(definition->transitions.size(), 19u);
  const auto& first = definition->transitions.front();
  EXPECT_EQ(first.from_state_id + ">" + first.to_state_id, "wfstate_inbox>wfstate_active");
  EXPECT_EQ(first.decision_type, std::nullopt);
  EXPECT_TRUE(first.draggable);
  EXPECT_FALSE(first.requires_reason);
}

TEST(Workflow, StatesOfEqualSortOrderFollowTheirIds) {
  TestVault vault;
  // With one shared sort_order only the tie-break is left, so the states come out alphabetically
  // by id and active moves ahead of inbox.
  ASSERT_TRUE(vault.db().exec("UPDATE idea_workflow_states SET sort_order = 0").ok());
  auto definition = load_workflow_definition(vault.db());
  ASSERT_TRUE(definition.ok());
  std::vector<std::string> ids;
  for (const auto& s : definition->states) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"wfstate_active", "wfstate_archived", "wfstate_deleted", "wfstate_inbox",
                                           "wfstate_paused", "wfstate_review", "wfstate_voted"}));
}

TEST(Workflow, DamagedRoleFlagsGiveAStateWithoutRoles) {
  // None of these is a JSON array holding only strings. The mixed array shows that the column is
  // taken whole or not at all: one number makes the valid "entry" beside it disappear as well.
  const char* stored[] = {"", "not json", "{\"entry\":1}", "[\"entry\",1]", "\"entry\""};
  for (const char* text : stored) {
    SCOPED_TRACE(text);
    // A fresh vault for each text, so the damage of one case cannot affect the next.
    TestVault vault;
    auto update = Statement::prepare(vault.db().conn(),
                                     "UPDATE idea_workflow_states SET role_flags = ?1 WHERE id = 'wfstate_inbox'");
    ASSERT_TRUE(update.ok());
    update->bind(1, text);
    ASSERT_TRUE(update->run().ok());
    auto inbox = get_workflow_state(vault.db(), "wfstate_inbox");
    ASSERT_TRUE(inbox.ok()) << inbox.error().text();
    // Damaged flags do not fail the read; the state simply has no roles. The loss shows only when
    // a role is needed: inbox is the sole seeded entry state, so asking for the entry state is
    // then refused.
    EXPECT_TRUE(inbox->role_flags.empty());
    EXPECT_TRUE(load_workflow_definition(vault.db()).ok());
    EXPECT_EQ(entry_state_id(vault.db()).error(), validation("workflow", "no entry state configured"));
  }
}

TEST(Workflow, RoleFlagsAreReadAsTheirJsonArray) {
  struct Case {
    const char* stored;
    std::vector<std::string> flags;
  };
  // Blanks between elements are allowed and an escaped quote is decoded. An empty array gives no
  // flags, while an array with one empty string gives one empty flag. A trailing comma, a surplus
  // bracket or a missing one gives no flags at all, not the part before the damage.
  const std::vector<Case> cases = {
      {R"(["entry","map_visible"])", {"entry", "map_visible"}},
      {R"([ "entry" , "sink" ])", {"entry", "sink"}},
      {R"(["entry"])", {"entry"}},
      {"[\"caf\u00e9\",\"caf\xc3\xa9\"]", {"caf\xc3\xa9", "caf\xc3\xa9"}},
      {R"(["a\"b"])", {"a\"b"}},
      {"[]", {}},
      {R"([""])", {""}},
      {R"(["a",])", {}},
      {R"(["a"]])", {}},
      {R"(["a")", {}},
      {R"([")", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    TestVault vault;
    auto update = Statement::prepare(vault.db().conn(),
                                     "UPDATE idea_workflow_states SET role_flags = ?1 WHERE id = 'wfstate_review'");
    ASSERT_TRUE(update.ok());
    update->bind(1, c.stored);
    ASSERT_TRUE(update->run().ok());
    auto review = get_workflow_state(vault.db(), "wfstate_review");
    ASSERT_TRUE(review.ok()) << review.error().text();
    // Comparing the lists also checks order and repeats, since flags come back as stored without
    // sorting or merging.
    EXPECT_EQ(review->role_flags, c.flags);
  }
}

TEST(Workflow, UnreadableColumnFailsTheWholeDefinition) {
  TestVault vault;
  // SQLite lets a numeric column hold text that it cannot convert, so this update succeeds and the
  // trouble appears only on reading.
  ASSERT_TRUE(vault.db().exec("UPDATE idea_workflow_states SET x = 'left' WHERE id = 'wfstate_review'").ok());
  auto definition = load_workflow_definition(vault.db());
  ASSERT_FALSE(definition.ok());
  EXPECT_FALSE(definition.error().is_core());
  // The index counts from zero, so x is the sixth column read, after id, workflow_id, slug, name
  // and color. Reordering the selected columns would change this text. In contrast to damaged role
  // flags, one bad number makes the whole load fail.
  EXPECT_EQ(definition.error().text(), "Invalid column type Text at index: 5, name: x");
}

TEST(Workflow, GetStateRefusesAnUnknownIdAsNotFound) {
  TestVault vault;
  auto missing = get_workflow_state(vault.db(), "wfstate_nope");
  ASSERT_FALSE(missing.ok());
  // Compared as a value and again as text, where the wording is put together from the entity, "not
  // found" and the id.
  EXPECT_EQ(missing.error(), Error(CoreError::not_found("workflow_state", "wfstate_nope")));
  EXPECT_EQ(missing.error().text(), "workflow_state not found: wfstate_nope");
}

TEST(Workflow, StateReferencesResolveByIdPrefixedIdOrSlug) {
  TestVault vault;
  // A state whose slug differs from the tail of its id, and one whose id repeats the prefix.
  ASSERT_TRUE(vault.db()
                  .exec("INSERT INTO idea_workflow_states(id, workflow_id, slug, name, color, role_flags, sort_order, "
                        "created_at, updated_at) VALUES('wfstate_custom1', 'default', 'qa', 'QA', '#000000', '[]', 7, "
                        "1, 1), ('wfstate_wfstate_odd', 'default', NULL, 'Odd', '#000000', '[]', 8, 1, 1)")
                  .ok());
  struct Case {
    std::string reference;
    std::string expected;  // empty: refused
  };
  // Each route has a row that only it can satisfy: qa matches a slug and nothing else, and custom1
  // works only once wfstate_ is put in front. wfstate_odd is no id itself, yet it resolves to
  // wfstate_wfstate_odd, so the prefix is tried even on a reference that already starts with it.
  // Nothing is trimmed or case-folded, hence the refusals of "Review" and "review ".
  const Case cases[] = {
      {"wfstate_review", "wfstate_review"},
      {"review", "wfstate_review"},
      {"qa", "wfstate_custom1"},
      {"custom1", "wfstate_custom1"},
      {"wfstate_odd", "wfstate_wfstate_odd"},
      {"Review", ""},
      {"review ", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    // The quotes make a trailing blank or an empty reference visible in a failure message.
    SCOPED_TRACE("'" + c.reference + "'");
    auto resolved = resolve_state_ref(vault.db(), c.reference);
    if (c.expected.empty()) {
      ASSERT_FALSE(resolved.ok());
      // The refusal repeats the reference as it was given, blanks included.
      EXPECT_EQ(resolved.error(), validation("workflow_state_id", "unknown state: " + c.reference));
    } else {
      ASSERT_TRUE(resolved.ok()) << resolved.error().text();
      EXPECT_EQ(*resolved, c.expected);
    }
  }
}

TEST(Workflow, SlugsOfOtherWorkflowsAreNotReferences) {
  TestVault vault;
  // "elsewhere" is neither an id nor the tail of a prefixed one, so a slug match is the only route
  // left, and that route looks in the default workflow alone.
  ASSERT_TRUE(vault.db()
                  .exec("INSERT INTO idea_workflows(id, name, created_at, updated_at) VALUES('other', 'Other', 1, 1); "
                        "INSERT INTO idea_workflow_states(id, workflow_id, slug, name, color, role_flags, sort_order, "
                        "created_at, updated_at) VALUES('s_other', 'other', 'elsewhere', 'E', '#000000', '[]', 0, 1, "
                        "1)")
                  .ok());
  EXPECT_EQ(resolve_state_ref(vault.db(), "elsewhere").error(), validation("workflow_state_id", "unknown state: elsewhere"));
  // An id is found whatever its workflow.
  EXPECT_EQ(*resolve_state_ref(vault.db(), "s_other"), "s_other");
}

TEST(Workflow, ResolvingAListKeepsOrderAndStopsAtTheFirstUnknown) {
  TestVault vault;
  // The result lines up with the input position by position, so the repeated voted appears twice
  // and is not merged, whichever form each reference has.
  auto ids = resolve_state_refs(vault.db(), {"voted", "wfstate_inbox", "voted"});
  ASSERT_TRUE(ids.ok());
  EXPECT_EQ(*ids, (std::vector<std::string>{"wfstate_voted", "wfstate_inbox", "wfstate_voted"}));
  // x and y are both unknown, and the error names x. The inbox resolved before them is not
  // returned, so a caller gets either the full list or an error.
  EXPECT_EQ(resolve_state_refs(vault.db(), {"inbox", "x", "y"}).error(), validation("workflow_state_id", "unknown state: x"));
  EXPECT_TRUE(resolve_state_refs(vault.db(), {})->empty());
}

TEST(Workflow, EntryStateIsTheFirstCarryingEntryInWorkflowOrder) {
  TestVault vault;
  EXPECT_EQ(*entry_state_id(vault.db()), "wfstate_inbox");

  auto inbox = *get_workflow_state(vault.db(), "wfstate_inbox");
  // The inbox stays protected and can still be saved without its entry flag: protection stops
  // removal, not editing. No other seeded state carries entry, so none is left afterwards.
  inbox.role_flags = {"map_visible", "protected"};
  ASSERT_TRUE(upsert_workflow_state(vault.db(), inbox).ok());
  EXPECT_EQ(entry_state_id(vault.db()).error(), validation("workflow", "no entry state configured"));

  auto review = *get_workflow_state(vault.db(), "wfstate_review");
  // Role flags are compared with their case, so "Entry" does not make an entry state.
  review.role_flags = {"Entry"};
  ASSERT_TRUE(upsert_workflow_state(vault.db(), review).ok());
  EXPECT_FALSE(entry_state_id(vault.db()).ok());
  // voted is saved first and paused second, yet paused is the answer. The position in the workflow
  // decides, not the order of saving.
  for (const char* id : {"wfstate_voted", "wfstate_paused"}) {
    auto state = *get_workflow_state(vault.db(), id);
    state.role_flags = {"entry"};
    ASSERT_TRUE(upsert_workflow_state(vault.db(), state).ok());
  }
  EXPECT_EQ(*entry_state_id(vault.db()), "wfstate_paused");
}

TEST(Workflow, MoveRules) {
  TestVault vault;
  // A second system state, written past the save guard as a damaged vault might hold it.
  ASSERT_TRUE(vault.db()
                  .exec("INSERT INTO idea_workflow_states(id, workflow_id, slug, name, color, role_flags, sort_order, "
                        "created_at, updated_at) VALUES('wfstate_bin', 'default', 'bin', 'Bin', '#000000', "
                        "'[\"system\"]', 9, 1, 1)")
                  .ok());
  // Takes away the row for active to deleted, so the case below can pass only through the rule for
  // system targets.
  ASSERT_TRUE(vault.db()
                  .exec("DELETE FROM idea_workflow_transitions WHERE from_state_id = 'wfstate_active' AND "
                        "to_state_id = 'wfstate_deleted'")
                  .ok());
  struct Case {
    std::string from, to;
    bool allowed;
  };
  // Three steps decide. Equal ids pass at once, without a lookup. A target that carries system
  // then accepts a source that does not carry it, row or no row. Any other move needs a stored row
  // for exactly that direction, which is why inbox to active passes, while review to inbox does
  // not.
  const Case cases[] = {
      {"wfstate_inbox", "wfstate_active", true},      // the pair's row
      {"wfstate_inbox", "wfstate_review", false},     // no row
      {"wfstate_review", "wfstate_inbox", false},
      {"wfstate_inbox", "wfstate_inbox", true},       // same state
      {"nowhere", "nowhere", true},                   // same text, no lookup
      {"wfstate_active", "wfstate_deleted", true},    // into the trash without its row
      {"wfstate_archived", "wfstate_deleted", true},  // never had a row
      {"wfstate_inbox", "wfstate_bin", true},
      {"wfstate_deleted", "wfstate_bin", false},      // system to system
      {"wfstate_bin", "wfstate_deleted", false},
      {"wfstate_deleted", "wfstate_active", true},    // the restore row
      {"wfstate_deleted", "wfstate_inbox", false},
      {"nowhere", "wfstate_review", false},           // the source is not read on the row path
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    auto allowed = is_transition_allowed(vault.db(), c.from, c.to);
    // A forbidden move is a successful answer of false, so the call itself must be ok before the
    // value is compared.
    ASSERT_TRUE(allowed.ok()) << allowed.error().text();
    EXPECT_EQ(*allowed, c.allowed);
  }

  // The target's flags are needed to choose the rule, so an unknown target is an error. An unknown
  // source is an error only when the target is a system state, because then its flags are read
  // too; towards review it was merely false above.
  EXPECT_EQ(is_transition_allowed(vault.db(), "wfstate_inbox", "nowhere").error(),
            Error(CoreError::not_found("workflow_state", "nowhere")));
  EXPECT_EQ(is_transition_allowed(vault.db(), "nowhere", "wfstate_deleted").error(),
            Error(CoreError::not_found("workflow_state", "nowhere")));

  // Leaving the trash has no special rule. Once its row is gone the restore is refused, whereas
  // moves into the trash go on without one.
  ASSERT_TRUE(vault.db()
                  .exec("DELETE FROM idea_workflow_transitions WHERE from_state_id = 'wfstate_deleted' AND "
                        "to_state_id = 'wfstate_active'")
                  .ok());
  EXPECT_FALSE(*is_transition_allowed(vault.db(), "wfstate_deleted", "wfstate_active"));
}

TEST(Workflow, TransitionRuleIsThePairsRow) {
  TestVault vault;
  // Only the row counts here. Staying in the same state is an allowed move but has no row, and an
  // unknown target gives no rule where is_transition_allowed reports not-found.
  EXPECT_EQ(*transition_rule(vault.db(), "wfstate_voted", "wfstate_voted"), std::nullopt);
  EXPECT_EQ(*transition_rule(vault.db(), "wfstate_inbox", "wfstate_review"), std::nullopt);
  EXPECT_EQ(*transition_rule(vault.db(), "wfstate_inbox", "nowhere"), std::nullopt);
  auto archive = transition_rule(vault.db(), "wfstate_voted", "wfstate_archived");
  ASSERT_TRUE(archive.ok());
  // The rule holds the tier, the decision type and three flags, without the row's id or its two
  // states.
  EXPECT_EQ(*archive, (TransitionRule{"primary", "archive", false, false, true}));
}

TEST(Workflow, ReasonChecks) {
  TestVault vault;
  // active>paused: requires_reason; active>review: tier "decision" only; review>voted: review only.
  ASSERT_TRUE(vault.db()
                  .exec("UPDATE idea_workflow_transitions SET requires_reason = 1 WHERE from_state_id = "
                        "'wfstate_active' AND to_state_id = 'wfstate_paused'; "
                        "UPDATE idea_workflow_transitions SET tier = 'decision' WHERE from_state_id = "
                        "'wfstate_active' AND to_state_id = 'wfstate_review'; "
                        "UPDATE idea_workflow_transitions SET tier = 'Decision', requires_review = 1 WHERE "
                        "from_state_id = 'wfstate_review' AND to_state_id = 'wfstate_voted'")
                  .ok());
  const std::string refused = "reason is required for this transition";
  struct Case {
    std::string label, from, to;
    std::optional<std::string> reason;
    bool passes;
  };
  // A reason is needed when the row sets requires_reason or its tier is exactly "decision". Text
  // made only of blanks counts as no reason, including the ideographic space U+3000, so trimming
  // ASCII blanks alone would let that row through. Inbox to review passes although the move itself
  // is forbidden: whether a row must exist is judged by is_transition_allowed, not here.
  const Case cases[] = {
      {"requires_reason, none", "wfstate_active", "wfstate_paused", std::nullopt, false},
      {"requires_reason, blanks", "wfstate_active", "wfstate_paused", "   ", false},
      {"requires_reason, ideographic space", "wfstate_active", "wfstate_paused", "\u3000\t", false},
      {"requires_reason, given", "wfstate_active", "wfstate_paused", " why ", true},
      {"decision tier, empty", "wfstate_active", "wfstate_review", "", false},
      {"decision tier, given", "wfstate_active", "wfstate_review", "because", true},
      {"other-case tier with review only", "wfstate_review", "wfstate_voted", std::nullopt, true},
      {"plain row", "wfstate_inbox", "wfstate_active", std::nullopt, true},
      {"no row", "wfstate_inbox", "wfstate_review", std::nullopt, true},
      {"into the trash without a row", "wfstate_archived", "wfstate_deleted", std::nullopt, true},
      {"same state", "wfstate_active", "wfstate_active", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Status checked = check_transition_reason(vault.db(), c.from, c.to, c.reason);
    if (c.passes) {
      EXPECT_TRUE(checked.ok()) << checked.error().text();
    } else {
      ASSERT_FALSE(checked.ok());
      EXPECT_EQ(checked.error(), validation("reason", refused));
    }
  }
}

TEST(Workflow, ArchiveAndDeleteStampsFollowSinkAndSystem) {
  struct Case {
    std::vector<std::string> flags;
    std::optional<int64_t> archived_at, deleted_at;
  };
  // The two flags act independently: sink sets the archive time, system the delete time, and a
  // state with both gets 42 in each. Other flags set neither, and neither does a different case or
  // a leading blank.
  const Case cases[] = {
      {{"map_visible"}, std::nullopt, std::nullopt},
      {{"sink", "protected"}, 42, std::nullopt},
      {{"system"}, std::nullopt, 42},
      {{"sink", "system"}, 42, 42},
      {{"Sink", " system"}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags));
    // Only the flags are filled in and no vault is opened, as the stamps depend on nothing but the
    // given state and the given time.
    WorkflowState state;
    state.role_flags = c.flags;
    auto stamps = archive_delete_stamps(state, 42);
    EXPECT_EQ(stamps.archived_at, c.archived_at);
    EXPECT_EQ(stamps.deleted_at, c.deleted_at);
  }
}

TEST(Workflow, UsableRestoreTargets) {
  TestVault vault;
  struct Case {
    std::optional<std::string> remembered, usable;
  };
  // A remembered state is usable if it still exists and carries neither entry nor system. Archived
  // passes, so a restore may lead back into the archive. An unusable one gives no value instead of
  // an error, and what to do then is up to the caller.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"wfstate_gone", std::nullopt},
      {"wfstate_inbox", std::nullopt},    // entry
      {"wfstate_deleted", std::nullopt},  // system
      {"wfstate_active", "wfstate_active"},
      {"wfstate_archived", "wfstate_archived"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remembered.value_or("(none)"));
    EXPECT_EQ(usable_restore_target(vault.db(), c.remembered), c.usable);
  }
}

TEST(Workflow, SavingANewStateStampsItAndIgnoresTheSubmittedWorkflowAndTimes) {
  TestVault vault;
  auto draft = draft_state("wfstate_new", "New", {"map_visible", "Custom"});
  draft.workflow_id = "elsewhere";
  draft.created_at = 5;
  draft.updated_at = 6;
  draft.slug = "new";
  auto saved = upsert_workflow_state(vault.db(), draft);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  EXPECT_EQ(saved->workflow_id, "default");
  // Both stamps of a new row have to come from one clock reading; two readings could differ by a
  // millisecond.
  EXPECT_EQ(saved->created_at, saved->updated_at);
  // The bound shows that times are in milliseconds since 1970: a time in seconds would be around
  // 1,600,000,000, a thousand times too small to pass.
  EXPECT_GT(saved->created_at, 1'600'000'000'000);
  EXPECT_EQ(saved->slug, std::optional<std::string>("new"));
  EXPECT_EQ(saved->role_flags, (std::vector<std::string>{"map_visible", "Custom"}));
  // Flags are stored as a compact JSON array in the order submitted, and a flag with no built-in
  // meaning, such as Custom, is kept unchanged.
  EXPECT_EQ(vault.column("SELECT role_flags FROM idea_workflow_states WHERE id = 'wfstate_new'"),
            std::vector<std::string>{R"(["map_visible","Custom"])"});

  // Copied from the draft and not from the saved state, so it again submits the workflow
  // "elsewhere". The row already exists now, and its stored workflow and creation time must win
  // over the submitted ones.
  auto again = draft;
  again.name = "Renamed";
  // A missing slug clears the stored one. Reading it as "leave unchanged" would keep "new" here.
  again.slug = std::nullopt;
  again.x = 99.5;
  again.created_at = 0;
  auto resaved = upsert_workflow_state(vault.db(), again);
  ASSERT_TRUE(resaved.ok()) << resaved.error().text();
  EXPECT_EQ(resaved->created_at, saved->created_at);
  // Not strictly greater, because both saves can fall within the same millisecond.
  EXPECT_GE(resaved->updated_at, saved->updated_at);
  EXPECT_EQ(resaved->name, "Renamed");
  EXPECT_EQ(resaved->slug, std::nullopt);
  EXPECT_EQ(resaved->x, 99.5);
  EXPECT_EQ(resaved->workflow_id, "default");
}

TEST(Workflow, UpdatingKeepsTheStoredWorkflowAndCreationTime) {
  TestVault vault;
  auto stored = *get_workflow_state(vault.db(), "wfstate_review");
  auto draft = stored;
  // An empty workflow and a zero creation time are what a submitted state without those members
  // decodes to, so an update must not write them over the stored values.
  draft.workflow_id = "";
  draft.created_at = 0;
  draft.sort_order = 30;
  auto saved = upsert_workflow_state(vault.db(), draft);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved->workflow_id, "default");
  EXPECT_EQ(saved->created_at, stored.created_at);
  EXPECT_EQ(saved->sort_order, 30);
}

// The guard has to look at two places: the submitted flags, or a page could create a system state,
// and the flags of the stored row, or a save could strip the flag from the trash. Both give the
// same refusal.
TEST(Workflow, SystemStatesCannotBeSaved) {
  TestVault vault;
  const Error refused = validation("workflow_state", "system deleted state cannot be modified");

  // Submitted with the flag: refused before anything is written.
  auto with_flag = draft_state("wfstate_x", "X", {"map_visible", "system"});
  EXPECT_EQ(upsert_workflow_state(vault.db(), with_flag).error(), refused);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_workflow_states WHERE id = 'wfstate_x'"), 0);

  // The stored trash state submitted without its flag would lose it.
  auto trash = *get_workflow_state(vault.db(), "wfstate_deleted");
  trash.role_flags = {"map_visible"};
  trash.name = "Bin";
  EXPECT_EQ(upsert_workflow_state(vault.db(), trash).error(), refused);
  // Reads name and flags back together, to show that the refused save changed neither of them.
  EXPECT_EQ(vault.column("SELECT name || ' ' || role_flags FROM idea_workflow_states WHERE id = 'wfstate_deleted'"),
            std::vector<std::string>{R"(Deleted ["system"])"});

  // Another case is just another flag.
  auto other_case = draft_state("wfstate_y", "Y", {"System"});
  EXPECT_TRUE(upsert_workflow_state(vault.db(), other_case).ok());
}

TEST(Workflow, RemovingAStateRefusals) {
  TestVault vault;
  insert_idea_in_state(vault, "idea_1", "wfstate_review");
  insert_idea_in_state(vault, "idea_2", "wfstate_review");
  insert_idea_in_state(vault, "idea_3", "wfstate_review");
  // Sets deleted_at but leaves the idea in review, so it still points at the state. That makes the
  // expected count 3 and not 2; removing the state would leave this idea without one.
  ASSERT_TRUE(vault.db().exec("UPDATE ideas SET deleted_at = 5 WHERE id = 'idea_3'").ok());
  struct Case {
    std::string id;
    Error refusal;
  };
  // The trash carries only the system flag, as the previous test shows, yet it gets the same
  // refusal as a protected state, so either flag blocks removal. An unknown id is an error here,
  // unlike when a transition is removed.
  const Case cases[] = {
      {"wfstate_archived", validation("workflow_state", "protected state cannot be removed")},
      {"wfstate_inbox", validation("workflow_state", "protected state cannot be removed")},
      {"wfstate_deleted", validation("workflow_state", "protected state cannot be removed")},
      // Trashed ideas count too.
      {"wfstate_review", validation("workflow_state", "cannot delete state with 3 ideas")},
      {"wfstate_gone", CoreError::not_found("workflow_state", "wfstate_gone")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(remove_workflow_state(vault.db(), c.id).error(), c.refusal);
  }
  // No refusal may have removed anything, transitions included, so both seeded totals still stand.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_workflow_states"), 7);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_workflow_transitions"), 19);
}

TEST(Workflow, RemovingAStateTakesEveryTransitionFromOrToIt) {
  TestVault vault;
  // paused can be removed because it is not protected and no idea is in it.
  ASSERT_TRUE(remove_workflow_state(vault.db(), "wfstate_paused").ok());
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_workflow_states WHERE id = 'wfstate_paused'"), 0);
  // Asks whether the id is one of the two columns, so a transition is found by either end.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_workflow_transitions WHERE 'wfstate_paused' IN "
                        "(from_state_id, to_state_id)"),
            0);
  // active>paused, paused>active, paused>deleted, deleted>paused.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_workflow_transitions"), 15);
  // The removal must have closed its own transaction; one left open would take in later writes on
  // this connection.
  EXPECT_FALSE(vault.db().in_transaction());
}

TEST(Workflow, AFailedStateDeleteKeepsItsTransitions) {
  TestVault vault;
  // The trigger aborts the delete of the state row, which makes the removal fail partway. Being
  // temporary, it exists only for this connection.
  ASSERT_TRUE(vault.db()
                  .exec("CREATE TEMP TRIGGER refuse_state_delete BEFORE DELETE ON idea_workflow_states "
                        "BEGIN SELECT RAISE(ABORT, 'state delete refused'); END")
                  .ok());
  Status removed = remove_workflow_state(vault.db(), "wfstate_paused");
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.error().text(), "state delete refused");
  // All nineteen must remain. If the four transitions of paused were deleted outside the
  // transaction of the state delete, 15 would be left and the state would stand without its
  // connections.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_workflow_transitions"), 19);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_workflow_states"), 7);
  // A failed removal has to roll back, not just return the error, or the connection would stay
  // inside the transaction.
  EXPECT_FALSE(vault.db().in_transaction());
}

TEST(Workflow, MapConnectionRefusals) {
  TestVault vault;
  struct Case {
    std::string from, to;
    Error refusal;
  };
  // Each refusal names the state by its display name, not its id, and says which end is at fault.
  // Where both ends are bad, the source is reported, both for missing states (wfstate_gone, not
  // wfstate_lost) and for forbidden ones.
  const Case cases[] = {
      {"wfstate_archived", "wfstate_review",
       validation("workflow_transition", "state 'Archived' cannot be the source of a map connection")},
      // Also for the seeded pair itself.
      {"wfstate_archived", "wfstate_active",
       validation("workflow_transition", "state 'Archived' cannot be the source of a map connection")},
      {"wfstate_active", "wfstate_inbox",
       validation("workflow_transition", "state 'Inbox' cannot be the target of a map connection")},
      // The source is judged first.
      {"wfstate_archived", "wfstate_inbox",
       validation("workflow_transition", "state 'Archived' cannot be the source of a map connection")},
      {"wfstate_gone", "wfstate_lost", CoreError::not_found("workflow_state", "wfstate_gone")},
      {"wfstate_active", "wfstate_lost", CoreError::not_found("workflow_state", "wfstate_lost")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    // The same id can be used for each case because none of them may be stored, as the total below
    // confirms.
    EXPECT_EQ(upsert_workflow_transition(vault.db(), draft_transition("wftrans_aaaaaaaaaaaa", c.from, c.to)).error(),
              c.refusal);
  }
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_workflow_transitions"), 19);
}

TEST(Workflow, ANewPairIsStoredUnderTheSubmittedIdInTheDefaultWorkflow) {
  TestVault vault;
  auto draft = draft_transition("wftrans_0123456789ab", "wfstate_inbox", "wfstate_review");
  draft.tier = "decision";
  draft.decision_type = "select";
  draft.requires_reason = true;
  draft.draggable = true;
  auto saved = upsert_workflow_transition(vault.db(), draft);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  // Only the workflow differs from the draft, so comparing the whole value shows that the id, both
  // ends, the tier, the decision type and the flags were all taken over.
  auto expected = draft;
  expected.workflow_id = "default";
  EXPECT_EQ(*saved, expected);
  // The times are compared in SQL because the transition read and written as JSON does not carry
  // them.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_workflow_transitions WHERE id = 'wftrans_0123456789ab' AND "
                        "created_at = updated_at"),
            1);
}

TEST(Workflow, TheKnownPairKeepsItsRowAndId) {
  TestVault vault;
  // Seeded transition ids are looked up by their pair and not written out, so the test does not
  // depend on how they are made.
  std::string old_id =
      vault.column("SELECT id FROM idea_workflow_transitions WHERE from_state_id = 'wfstate_active' AND "
                   "to_state_id = 'wfstate_review'")
          .at(0);
  auto draft = draft_transition("wftrans_ffffffffffff", "wfstate_active", "wfstate_review");
  draft.requires_review = true;
  auto saved = upsert_workflow_transition(vault.db(), draft);
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  // The pair of states identifies a transition. Saving it again updates the existing row, and the
  // submitted id is dropped, so references to the old id keep working.
  EXPECT_EQ(saved->id, old_id);
  EXPECT_TRUE(saved->requires_review);
  // The draft leaves draggable at its default, and a save takes the submitted value, not the one
  // stored before.
  EXPECT_FALSE(saved->draggable);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_workflow_transitions"), 19);
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_workflow_transitions WHERE id = 'wftrans_ffffffffffff'"), 0);
}

TEST(Workflow, AKnownIdWithANewPairGetsAFreshIdAndLeavesTheOldRow) {
  TestVault vault;
  std::string old_id =
      vault.column("SELECT id FROM idea_workflow_transitions WHERE from_state_id = 'wfstate_active' AND "
                   "to_state_id = 'wfstate_review'")
          .at(0);
  // The id belongs to active > review, but the pair paused > review has no row yet. Saving under
  // the given id would collide with the old row or redirect it, so the new row needs an id of its
  // own.
  auto saved =
      upsert_workflow_transition(vault.db(), draft_transition(old_id, "wfstate_paused", "wfstate_review"));
  ASSERT_TRUE(saved.ok()) << saved.error().text();
  EXPECT_NE(saved->id, old_id);
  // A generated id is the prefix and 32 lowercase hex digits. The pattern must match the whole id,
  // so a longer or shorter one fails too.
  EXPECT_TRUE(std::regex_match(saved->id, std::regex("wftrans_[0-9a-f]{32}"))) << saved->id;
  EXPECT_EQ(saved->from_state_id, "wfstate_paused");
  // The old id must still lead to its old pair, which shows that the row was not redirected.
  EXPECT_EQ(vault.column("SELECT from_state_id || '>' || to_state_id FROM idea_workflow_transitions WHERE id = '" +
                         old_id + "'"),
            std::vector<std::string>{"wfstate_active>wfstate_review"});
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_workflow_transitions"), 20);
}

TEST(Workflow, DeletingATransition) {
  TestVault vault;
  // Removing an unknown transition counts as success, so repeating a removal does no harm;
  // removing an unknown state is refused as not found.
  EXPECT_TRUE(remove_workflow_transition(vault.db(), "wftrans_unknown").ok());
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_workflow_transitions"), 19);
  std::string id = vault.column("SELECT id FROM idea_workflow_transitions ORDER BY rowid LIMIT 1").at(0);
  // Goes through the app entry instead of the database function used above, so the two together
  // cover both ways in.
  EXPECT_TRUE(delete_workflow_transition(vault.app(), id).ok());
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM idea_workflow_transitions"), 18);
}

TEST(Workflow, AppEntriesPassThrough) {
  TestVault vault;
  auto& app = vault.app();
  ASSERT_EQ(get_workflow(app)->states.size(), 7u);
  auto saved = save_workflow_state(app, draft_state("wfstate_extra", "Extra", {"map_visible"}));
  ASSERT_TRUE(saved.ok());
  auto transition = save_workflow_transition(app, draft_transition("wftrans_extra", "wfstate_extra", "wfstate_active"));
  ASSERT_TRUE(transition.ok()) << transition.error().text();
  // The new transition is loaded after the nineteen seeded ones, so it is found at the back.
  EXPECT_EQ(get_workflow(app)->transitions.back().id, "wftrans_extra");
  // Removing the state also takes wftrans_extra with it, which is why the total returns to 19
  // without a separate removal.
  ASSERT_TRUE(delete_workflow_state(app, "wfstate_extra").ok());
  EXPECT_EQ(get_workflow(app)->states.size(), 7u);
  EXPECT_EQ(get_workflow(app)->transitions.size(), 19u);
  // Workflow edits write no operation-log rows and no journal lines.
  EXPECT_EQ(vault.count("SELECT COUNT(*) FROM operation_logs"), 0);
  EXPECT_EQ(vault.journal(), "");
}

}  // namespace
}  // namespace lumeno::core
