// CoreError is the core's domain error: the variant tells the command layer which error
// code a failure maps to. Build one with the named constructors, e.g.
// CoreError::not_found("idea", id).
#pragma once

#include <string>

namespace lumeno::core {

class CoreError {
 public:
  // The order is the index the command layer maps to an error code.
  enum class Kind { Validation, NotFound, PermissionDenied, Conflict, StorageBusy, StateTransition, Internal };

  static CoreError validation(std::string field, std::string message);
  static CoreError not_found(std::string entity, std::string id);
  static CoreError permission_denied(std::string action);
  static CoreError conflict(std::string text);
  static CoreError storage_busy(std::string text);
  static CoreError state_transition(std::string from, std::string to);
  static CoreError internal(std::string text);

  Kind kind() const { return kind_; }
  int index() const { return static_cast<int>(kind_); }

  // Validation: field; NotFound: entity; StateTransition: from; the others: their one text.
  const std::string& first() const { return first_; }
  // Validation: message; NotFound: id; StateTransition: to; the others: empty.
  const std::string& second() const { return second_; }

  std::string display() const;
  std::string debug() const;

  bool operator==(const CoreError&) const = default;

 private:
  CoreError(Kind kind, std::string first, std::string second)
      : kind_(kind), first_(std::move(first)), second_(std::move(second)) {}

  Kind kind_;
  std::string first_;
  std::string second_;
};

}  // namespace lumeno::core
