// The JSON form of the workflow records in both directions: the writers for a state, a
// transition and the whole definition (every key present, absent values as null, the box as
// floats), and the readers of the "workflowState" and "transition" arguments that the page sends
// with its edits. The readers take an object with the records' snake_case keys or an array of
// the field values in field order, check every value's JSON type strictly and skip members under
// other keys. A refusal is a plain error whose text is the detail the command layer reports as
// its argument-decoding failure: "missing field `{key}`", "invalid type: {found}, expected
// {expected}", "invalid value: ...", or "invalid length {n}, expected ...".
#pragma once

#include "core/json_text.h"
#include "core/result.h"
#include "core/workflow.h"

namespace lumeno::core {

Json serialize_workflow_state(const WorkflowState& state);
Json serialize_workflow_transition(const WorkflowTransition& transition);
Json serialize_workflow_definition(const WorkflowDefinition& definition);

// Left out, workflow_id reads as the empty text and created_at, updated_at as 0 (the save never
// takes them from the caller); slug left out or null is absent; every other key is required.
Result<WorkflowState> deserialize_workflow_state_arg(const Json& value);
// Every key is required but decision_type, which may be left out or null.
Result<WorkflowTransition> deserialize_workflow_transition_arg(const Json& value);

}  // namespace lumeno::core
