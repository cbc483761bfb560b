/*
 * Drives the workflow commands through CommandHarness and checks their JSON answers and exact
 * rejection texts. Each test builds its own harness on a fresh vault, so it starts from the seeded
 * seven states and nineteen transitions; finding those counts again shows that a refused or undone
 * edit left nothing behind. Refusals come in two forms: a plain "invalid args" text when the
 * arguments cannot be read, and a payload with a message and a kind when the operation itself says
 * no. The helpers build valid records, which the refusal tests then spoil in one place, and reduce
 * a workflow_get answer to ids or counts.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/command_harness.h"

namespace lumeno::desktop {
namespace {

using core::Json;
using testing::CommandHarness;
using testing::kInternalError;
using testing::payload;

// A state as the page sends a new one: no workflow_id, slug or stamps.
Json new_state(const std::string& id) {
  // The box numbers are integers on purpose, so that an answer of 10.0 shows the conversion. A
  // sort_order of 7 places the state after the seeded ones, which the test of a new state relies
  // on when it looks at the last id.
  return Json{{"id", id},         {"name", "Parked"}, {"color", "#112233"},
              {"x", 10},          {"y", 20},          {"width", 220},
              {"height", 160},    {"role_flags", Json::array({"map_visible"})},
              {"sort_order", 7}};
}

// A complete record that the command accepts when both states allow the connection. workflow_id
// has to be sent even though its value does not decide where the row is stored.
Json transition(const std::string& id, const std::string& from, const std::string& to) {
  return Json{{"id", id},       {"workflow_id", "default"}, {"from_state_id", from}, {"to_state_id", to},
              {"tier", "primary"}, {"decision_type", nullptr}, {"requires_reason", false},
              {"requires_review", false}, {"draggable", true}};
}

// Keeps the order of the answer, so comparing the result with a list checks the sorting of the
// states as well.
std::vector<std::string> state_ids(const Json& definition) {
  std::vector<std::string> ids;
  for (const Json& state : definition["states"]) ids.push_back(state["id"].get<std::string>());
  return ids;
}

// Counts a state at either end; a transition from a state to itself would count once.
size_t transitions_touching(const Json& definition, const std::string& state) {
  size_t n = 0;
  for (const Json& t : definition["transitions"]) {
    if (t["from_state_id"] == state || t["to_state_id"] == state) ++n;
  }
  return n;
}

TEST(WorkflowCommands, get_answers_the_seeded_workflow_with_sorted_keys_and_float_boxes) {
  CommandHarness h;
  Json definition = h.value("workflow_get");
  EXPECT_EQ(definition["workflow_id"], "default");
  EXPECT_EQ(state_ids(definition),
            (std::vector<std::string>{"wfstate_inbox", "wfstate_paused", "wfstate_active", "wfstate_review",
                                      "wfstate_voted", "wfstate_archived", "wfstate_deleted"}));
  EXPECT_EQ(definition["transitions"].size(), 19u);  // fourteen moves and five restores
  // Matched as text because key order and the ".0" of the box numbers are visible in the
  // serialised form.
  std::string inbox = core::compact_json(definition["states"][0]);
  // regex_match has to cover the whole text, so an added or missing key fails. The stamps differ
  // from run to run and are matched as digits.
  EXPECT_TRUE(std::regex_match(
      inbox, std::regex(R"(\{"color":"#3f9fd6","created_at":\d+,"height":160\.0,"id":"wfstate_inbox",)"
                        R"("name":"Inbox","role_flags":\["entry","map_visible","protected"\],"slug":"inbox",)"
                        R"("sort_order":0,"updated_at":\d+,"width":220\.0,"workflow_id":"default",)"
                        R"("x":300\.0,"y":0\.0\})")))
      << inbox;
  // Whichever transition comes first, its id is "wftrans_" and 32 hex digits; the state ids are
  // left open.
  std::string first = core::compact_json(definition["transitions"][0]);
  EXPECT_TRUE(std::regex_match(
      first, std::regex(R"(\{"decision_type":(null|"[a-z]+"),"draggable":(true|false),"from_state_id":"wfstate_\w+",)"
                        R"("id":"wftrans_[0-9a-f]{32}","requires_reason":false,"requires_review":false,)"
                        R"("tier":"primary","to_state_id":"wfstate_\w+","workflow_id":"default"\})")))
      << first;
}

TEST(WorkflowCommands, saving_a_new_state_keeps_its_first_save_time) {
  CommandHarness h;
  // The submitted id is kept, while the workflow and the stamps, which were not sent, are filled
  // in.
  Json first = h.value("workflow_state_save", {{"workflowState", new_state("wfstate_0123456789ab")}});
  EXPECT_EQ(first["id"], "wfstate_0123456789ab");
  EXPECT_EQ(first["workflow_id"], "default");
  EXPECT_TRUE(first["slug"].is_null());
  EXPECT_EQ(first["created_at"], first["updated_at"]);
  EXPECT_NE(core::compact_json(first).find(R"("x":10.0)"), std::string::npos) << first;

  // The same id makes the second save an update. The workflow and both stamps sent here are
  // ignored: created_at stays that of the first save, not 1.
  Json again = new_state("wfstate_0123456789ab");
  again["name"] = "Parked for later";
  again["workflow_id"] = "elsewhere";
  again["created_at"] = 1;
  again["updated_at"] = 2;
  Json second = h.value("workflow_state_save", {{"workflowState", again}});
  EXPECT_EQ(second["created_at"], first["created_at"]);
  // Not strictly greater, since both saves can fall on the same clock reading.
  EXPECT_GE(second["updated_at"].get<int64_t>(), first["updated_at"].get<int64_t>());
  EXPECT_EQ(second["workflow_id"], "default");
  EXPECT_EQ(second["name"], "Parked for later");
  EXPECT_EQ(state_ids(h.value("workflow_get")).back(), "wfstate_0123456789ab");
}

TEST(WorkflowCommands, state_save_refusals) {
  CommandHarness h;
  const std::string prefix = "invalid args `workflowState` for command `workflow_state_save`: ";
  // This and the next two records each differ from a valid one in a single field, so each error
  // can come from that field alone.
  Json fraction = new_state("wfstate_aaaaaaaaaaaa");
  fraction["sort_order"] = 1.5;
  Json nameless = new_state("wfstate_aaaaaaaaaaaa");
  nameless.erase("name");
  Json text_box = new_state("wfstate_aaaaaaaaaaaa");
  text_box["x"] = "10";
  struct Case {
    const char* label;
    Json args;
    std::string error;
  };
  // A key that is absent and a key that holds null get different texts. Numbers are not converted:
  // 1.5 is not rounded to an integer, and "10" is not read as a number.
  const std::vector<Case> cases = {
      {"missing key", Json::object(),
       prefix + "command workflow_state_save missing required key workflowState"},
      {"null record", {{"workflowState", nullptr}}, prefix + "invalid type: null, expected struct WorkflowState"},
      {"fraction for an integer", {{"workflowState", fraction}}, prefix + "invalid type: floating point `1.5`, expected i64"},
      {"missing field", {{"workflowState", nameless}}, prefix + "missing field `name`"},
      {"string for a number", {{"workflowState", text_box}}, prefix + "invalid type: string \"10\", expected f64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(h.rejection("workflow_state_save", c.args), c.error);
  }
  // Well formed, so it passes the reading of the arguments and is refused by the operation. Its id
  // is new, so the submitted "system" flag is what triggers the refusal, not a stored state.
  Json system = new_state("wfstate_bbbbbbbbbbbb");
  system["role_flags"] = Json::array({"map_visible", "system"});
  EXPECT_EQ(h.rejection("workflow_state_save", {{"workflowState", system}}),
            payload("system deleted state cannot be modified", "validation_error"));
  // Covers all the refusals above at once: none of them stored a state.
  EXPECT_EQ(state_ids(h.value("workflow_get")).size(), 7u);
}

TEST(WorkflowCommands, a_field_given_twice_in_a_record_is_refused) {
  CommandHarness h;
  struct Case {
    const char* command;
    std::string args;
    std::string error;
  };
  // Written as raw text because a Json object holds one value for a key, so the repeat would be
  // gone before the command saw it.
  const std::vector<Case> cases = {
      {"workflow_state_save",
       R"({"workflowState":{"id":"wfstate_eeeeeeeeeeee","name":"A","color":"#000000","x":1,"y":1,"width":1,)"
       R"("height":1,"role_flags":["map_visible"],"sort_order":1,"name":"B"}})",
       "invalid args `workflowState` for command `workflow_state_save`: duplicate field `name`"},
      {"workflow_transition_save",
       R"({"transition":{"id":"wftrans_eeeeeeeeeeee","workflow_id":"default","from_state_id":"wfstate_paused",)"
       R"("to_state_id":"wfstate_review","tier":"primary","requires_reason":false,"requires_review":false,)"
       R"("draggable":true,"tier":"decision"}})",
       "invalid args `transition` for command `workflow_transition_save`: duplicate field `tier`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // call_text passes the repeated key along beside the parsed arguments; call has no such note
    // to give.
    CommandResult r = h.call_text(c.command, c.args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
  }
  Json definition = h.value("workflow_get");
  EXPECT_EQ(state_ids(definition).size(), 7u);
  EXPECT_EQ(definition["transitions"].size(), 19u);

  // The same record without the repeat is saved.
  CommandResult saved = h.call_text(
      "workflow_state_save",
      R"({"workflowState":{"id":"wfstate_eeeeeeeeeeee","name":"A","color":"#000000","x":1,"y":1,"width":1,)"
      R"("height":1,"role_flags":["map_visible"],"sort_order":1}})");
  // Shows that the rest of the record was acceptable, so the refusal above was due to the repeated
  // name.
  EXPECT_TRUE(saved.ok) << saved.error;
}

TEST(WorkflowCommands, state_delete_removes_an_empty_state_with_its_transitions) {
  CommandHarness h;
  h.value("workflow_state_save", {{"workflowState", new_state("wfstate_cccccccccccc")}});
  // The state has to be saved first, because a transition to an unknown state is refused.
  h.value("workflow_transition_save", {{"transition", transition("wftrans_cccccccccccc", "wfstate_active",
                                                                  "wfstate_cccccccccccc")}});
  // Without this check, the count of 0 after the delete could also mean that the transition had
  // not been stored.
  EXPECT_EQ(transitions_touching(h.value("workflow_get"), "wfstate_cccccccccccc"), 1u);

  EXPECT_TRUE(h.value("workflow_state_delete", {{"stateId", "wfstate_cccccccccccc"}}).is_null());
  Json after = h.value("workflow_get");
  EXPECT_EQ(state_ids(after).size(), 7u);
  EXPECT_EQ(transitions_touching(after, "wfstate_cccccccccccc"), 0u);
}

TEST(WorkflowCommands, state_delete_refusals) {
  CommandHarness h;
  // The state is given as "paused", without the prefix, and the idea still lands in
  // wfstate_paused: the last row below counts it there.
  h.value("idea_add", {{"title", "one idea"}, {"body", ""}, {"workflowStateId", "paused"}});
  struct Case {
    const char* state;
    std::string error;
  };
  // Inbox is refused for its protected flag, although it holds no ideas here. Paused is not
  // protected, so its refusal comes from the idea added above.
  const std::vector<Case> cases = {
      {"wfstate_nope", payload("workflow_state not found: wfstate_nope", "not_found")},
      {"wfstate_inbox", payload("protected state cannot be removed", "validation_error")},
      {"wfstate_deleted", payload("protected state cannot be removed", "validation_error")},
      {"wfstate_paused", payload("cannot delete state with 1 ideas", "validation_error")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(h.rejection("workflow_state_delete", {{"stateId", c.state}}), c.error);
  }
  // The wrong type is caught while the arguments are read, before any state is looked up, hence
  // the plain text instead of a payload.
  EXPECT_EQ(h.rejection("workflow_state_delete", {{"stateId", 5}}),
            "invalid args `stateId` for command `workflow_state_delete`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(state_ids(h.value("workflow_get")).size(), 7u);
}

TEST(WorkflowCommands, transition_save_answers_the_stored_row) {
  CommandHarness h;
  // A new pair is stored under the submitted id, whatever workflow it names.
  Json fresh = transition("wftrans_111111111111", "wfstate_paused", "wfstate_review");
  // Any text is accepted here, but the row is stored under "default", so the expected record is
  // changed to that before the comparison.
  fresh["workflow_id"] = "some other workflow";
  fresh["decision_type"] = "select";
  Json stored = h.value("workflow_transition_save", {{"transition", fresh}});
  fresh["workflow_id"] = "default";
  EXPECT_EQ(stored, fresh);

  // An existing pair keeps its own id and takes the new flags.
  std::string existing;
  // Kept in a variable because the loop below refers into it; before C++23, looping over
  // h.value(...)["transitions"] directly would leave the reference pointing at a destroyed
  // temporary.
  Json definition = h.value("workflow_get");
  for (const Json& t : definition["transitions"]) {
    if (t["from_state_id"] == "wfstate_inbox" && t["to_state_id"] == "wfstate_active") existing = t["id"];
  }
  // Seeded ids are not fixed, so the row is found by its two ends. Stopping here keeps a failed
  // search from being reported as a wrong id.
  ASSERT_FALSE(existing.empty());
  Json again = transition("wftrans_222222222222", "wfstate_inbox", "wfstate_active");
  again["requires_reason"] = true;
  again["tier"] = "decision";
  stored = h.value("workflow_transition_save", {{"transition", again}});
  // The two ends identify a transition: the submitted wftrans_222222222222 is dropped and the row
  // is updated in place, so an id the page already holds stays valid.
  EXPECT_EQ(stored["id"], existing);
  EXPECT_EQ(stored["requires_reason"], true);
  EXPECT_EQ(stored["tier"], "decision");

  // An id taken by another pair gives way to a fresh one.
  stored = h.value("workflow_transition_save",
                   {{"transition", transition("wftrans_111111111111", "wfstate_paused", "wfstate_voted")}});
  // wftrans_111111111111 already belongs to paused to review, and this pair is paused to voted.
  // The pattern asks for 32 hex digits, so the submitted id with its 12 cannot pass.
  EXPECT_TRUE(std::regex_match(stored["id"].get<std::string>(), std::regex("wftrans_[0-9a-f]{32}"))) << stored;
  EXPECT_EQ(stored["to_state_id"], "wfstate_voted");
}

TEST(WorkflowCommands, transition_save_refusals) {
  CommandHarness h;
  const std::string prefix = "invalid args `transition` for command `workflow_transition_save`: ";
  // The field is required even though its value is replaced on saving.
  Json no_workflow = transition("wftrans_333333333333", "wfstate_paused", "wfstate_review");
  no_workflow.erase("workflow_id");
  Json null_flag = transition("wftrans_333333333333", "wfstate_paused", "wfstate_review");
  // null is not taken as false, nor as a missing field.
  null_flag["draggable"] = nullptr;
  struct Case {
    const char* label;
    Json transition;
    std::string error;
  };
  // In the "unknown source" row neither state exists and the error names wfstate_nope, so the
  // source is looked up first. The last two rows use states that do exist and are refused for
  // their place in the flow: Archived cannot be left on the map, and Inbox cannot be entered.
  const std::vector<Case> cases = {
      {"without workflow_id", no_workflow, prefix + "missing field `workflow_id`"},
      {"null flag", null_flag, prefix + "invalid type: null, expected a boolean"},
      {"unknown source", transition("wftrans_333333333333", "wfstate_nope", "wfstate_gone"),
       payload("workflow_state not found: wfstate_nope", "not_found")},
      {"unknown target", transition("wftrans_333333333333", "wfstate_paused", "wfstate_gone"),
       payload("workflow_state not found: wfstate_gone", "not_found")},
      {"sink source", transition("wftrans_333333333333", "wfstate_archived", "wfstate_review"),
       payload("state 'Archived' cannot be the source of a map connection", "validation_error")},
      {"entry target", transition("wftrans_333333333333", "wfstate_review", "wfstate_inbox"),
       payload("state 'Inbox' cannot be the target of a map connection", "validation_error")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(h.rejection("workflow_transition_save", {{"transition", c.transition}}), c.error);
  }
  EXPECT_EQ(h.value("workflow_get")["transitions"].size(), 19u);
}

TEST(WorkflowCommands, transition_delete_answers_null_for_known_and_unknown_ids) {
  CommandHarness h;
  h.value("workflow_transition_save",
          {{"transition", transition("wftrans_444444444444", "wfstate_paused", "wfstate_review")}});
  EXPECT_TRUE(h.value("workflow_transition_delete", {{"transitionId", "wftrans_444444444444"}}).is_null());
  // The id is already gone, and the answer is the same, so a page may repeat a delete without
  // handling an error.
  EXPECT_TRUE(h.value("workflow_transition_delete", {{"transitionId", "wftrans_444444444444"}}).is_null());
  EXPECT_EQ(h.value("workflow_get")["transitions"].size(), 19u);
  // An unknown id is accepted but a missing one is not: the arguments are read before the delete
  // is tried.
  EXPECT_EQ(h.rejection("workflow_transition_delete"),
            "invalid args `transitionId` for command `workflow_transition_delete`: command "
            "workflow_transition_delete missing required key transitionId");
}

TEST(WorkflowCommands, edits_need_write_safe_and_reads_need_nothing) {
  // The vault is the same as elsewhere; the role given here is what changes the answers below.
  CommandHarness h(core::Role::ProposeOnly);
  // The record is a valid one, so the role is what refuses it. The page receives the general
  // internal error, which does not mention the role.
  EXPECT_EQ(h.rejection("workflow_state_save", {{"workflowState", new_state("wfstate_dddddddddddd")}}),
            kInternalError);
  // No such transition exists, and with a role that may write the answer would be null, so this
  // rejection also comes from the role.
  EXPECT_EQ(h.rejection("workflow_transition_delete", {{"transitionId", "wftrans_x"}}), kInternalError);
  EXPECT_EQ(h.value("workflow_get")["states"].size(), 7u);
}

}  // namespace
}  // namespace lumeno::desktop
