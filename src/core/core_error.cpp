/*
 * Builds the core's errors from a kind and one or two texts, and turns them back into text in two
 * forms. The factories fill the same two slots, whose meaning depends on the kind; display() words
 * them as a message, while debug() names the variant and its fields. Both switch on the kind, so a
 * new kind needs a factory and a case in each.
 */
#include "core/core_error.h"

#include <nlohmann/json.hpp>

namespace lumeno::core {

CoreError CoreError::validation(std::string field, std::string message) {
  return {Kind::Validation, std::move(field), std::move(message)};
}
CoreError CoreError::not_found(std::string entity, std::string id) {
  return {Kind::NotFound, std::move(entity), std::move(id)};
}
CoreError CoreError::permission_denied(std::string action) {
  return {Kind::PermissionDenied, std::move(action), {}};
}
CoreError CoreError::conflict(std::string text) { return {Kind::Conflict, std::move(text), {}}; }
CoreError CoreError::storage_busy(std::string text) { return {Kind::StorageBusy, std::move(text), {}}; }
CoreError CoreError::state_transition(std::string from, std::string to) {
  return {Kind::StateTransition, std::move(from), std::move(to)};
}
CoreError CoreError::internal(std::string text) { return {Kind::Internal, std::move(text), {}}; }

std::string CoreError::display() const {
  switch (kind_) {
    // The field name is left out here: validation("kind", "bad") displays as "bad", and "kind"
    // shows only through first() or debug().
    case Kind::Validation:
      return second_;
    case Kind::NotFound:
      return first_ + " not found: " + second_;
    case Kind::PermissionDenied:
      return "permission denied: " + first_;
    case Kind::StateTransition:
      return "invalid status transition: " + first_ + " -> " + second_;
    case Kind::Conflict:
    case Kind::StorageBusy:
    case Kind::Internal:
      return first_;
  }
  return first_;
}

namespace {
// Makes a JSON string literal, so quotes, backslashes and control characters inside a text are
// escaped. The replace handler matters: with the default one, dump throws on invalid UTF-8.
std::string quoted(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

std::string CoreError::debug() const {
  switch (kind_) {
    case Kind::Validation:
      return "Validation { field: " + quoted(first_) + ", message: " + quoted(second_) + " }";
    case Kind::NotFound:
      return "NotFound { entity: " + quoted(first_) + ", id: " + quoted(second_) + " }";
    case Kind::PermissionDenied:
      return "PermissionDenied { action: " + quoted(first_) + " }";
    case Kind::StateTransition:
      return "StateTransition { from: " + quoted(first_) + ", to: " + quoted(second_) + " }";
    case Kind::Conflict:
      return "Conflict(" + quoted(first_) + ")";
    case Kind::StorageBusy:
      return "StorageBusy(" + quoted(first_) + ")";
    case Kind::Internal:
      return "Internal(" + quoted(first_) + ")";
  }
  return {};
}

}  // namespace lumeno::core
