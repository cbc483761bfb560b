// Result<T> is how every fallible core function answers: its value, or an Error. An Error
// carries either a CoreError (which the command layer maps to an error code) or a plain
// message (reported as an internal error). TRY(expr) returns the error early and otherwise
// yields the value, so a ten-step operation reads as ten lines.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "core/core_error.h"

namespace lumeno::core {

class Error {
 public:
  static Error message(std::string text) { return Error(std::move(text)); }
  // A message that names the step which failed, carrying the failure underneath as its cause.
  static Error message(std::string text, Error cause) {
    Error error(std::move(text));
    error.cause_ = std::make_shared<const Error>(std::move(cause));
    return error;
  }
  Error(CoreError core) : value_(std::move(core)) {}  // NOLINT: a CoreError is an Error

  // The carried CoreError, or null for a plain message.
  const CoreError* core() const { return std::get_if<CoreError>(&value_); }
  bool is_core() const { return core() != nullptr; }

  // The text a user reads: the message, or the CoreError's display text.
  std::string text() const {
    if (const auto* c = core()) return c->display();
    return std::get<std::string>(value_);
  }

  // The failure underneath, when this error was given one.
  const Error* cause() const { return cause_.get(); }

  // The text followed by every cause's, joined by ": ", for logs that must show why.
  std::string text_with_causes() const {
    std::string out = text();
    for (const Error* c = cause(); c != nullptr; c = c->cause()) out += ": " + c->text();
    return out;
  }

  bool operator==(const Error& other) const { return value_ == other.value_; }

 private:
  explicit Error(std::string text) : value_(std::move(text)) {}
  std::variant<std::string, CoreError> value_;
  std::shared_ptr<const Error> cause_;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  Result(Error error) : value_(std::in_place_index<1>, std::move(error)) {}  // NOLINT
  Result(CoreError error) : value_(std::in_place_index<1>, Error(std::move(error))) {}  // NOLINT

  bool ok() const { return value_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(value_); }
  const T& value() const& { return std::get<0>(value_); }
  T&& value() && { return std::get<0>(std::move(value_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const& { return std::get<1>(value_); }
  Error&& error() && { return std::get<1>(std::move(value_)); }

  // For TRY: the error moved out.
  Error release_error() { return std::get<1>(std::move(value_)); }
  T release_value() { return std::get<0>(std::move(value_)); }

 private:
  std::variant<T, Error> value_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}  // NOLINT
  Result(CoreError error) : error_(Error(std::move(error))) {}  // NOLINT

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const& { return *error_; }
  Error release_error() { return std::move(*error_); }
  void release_value() {}

 private:
  std::optional<Error> error_;
};

using Status = Result<void>;

inline Error plain(std::string text) { return Error::message(std::move(text)); }
inline Error plain(std::string text, Error cause) { return Error::message(std::move(text), std::move(cause)); }

}  // namespace lumeno::core

// Evaluates a Result; on failure returns its error from the enclosing function, otherwise
// yields the value (void for Result<void>).
#define TRY(expr)                                  \
  ({                                               \
    auto _try_result = (expr);                     \
    if (!_try_result.ok()) return _try_result.release_error(); \
    _try_result.release_value();                   \
  })
