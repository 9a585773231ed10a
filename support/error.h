// Failures as values. A function that can fail returns an Error (null when it
// succeeded) or a Result<T>; nothing below the front end throws across a layer.
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace support {

// Anything that can be reported as a failure. Subclasses carry what a caller
// may inspect (a typed API answer, a service error record) besides the text.
class ErrorValue {
 public:
  virtual ~ErrorValue() = default;
  virtual std::string Error() const = 0;
};

// Null means success.
using Error = std::shared_ptr<const ErrorValue>;

// A failure that is nothing but its text.
class TextError : public ErrorValue {
 public:
  explicit TextError(std::string text) : text_(std::move(text)) {}
  std::string Error() const override { return text_; }

 private:
  std::string text_;
};

inline Error NewError(std::string text) { return std::make_shared<const TextError>(std::move(text)); }

// The one "end of input" failure: a decoder returns it for a body that holds no
// value at all, and readers that treat an empty body as "no payload" test for it
// by identity.
inline const Error& EndOfInput() {
  static const Error eof = NewError("EOF");
  return eof;
}

// The failure as a T, or null when it is another kind (or no failure at all).
template <class T>
std::shared_ptr<const T> As(const Error& err) {
  return std::dynamic_pointer_cast<const T>(err);
}

// A value together with the failure that may have replaced it.
template <class T>
struct Result {
  T value{};
  Error err;

  Result() = default;
  Result(T v) : value(std::move(v)) {}  // NOLINT: implicit, so a function returns either
  Result(Error e) : err(std::move(e)) {}  // NOLINT
  Result(T v, Error e) : value(std::move(v)), err(std::move(e)) {}

  bool ok() const { return !err; }
};

// What a response reader makes of an answer, and what a transport passes on:
// `value` the typed answer when it is the success, else null and `err` the
// failure (itself a typed answer for a documented error status). Both halves
// are Errors, so every construction names which one it fills.
struct ReaderResult {
  Error value;
  Error err;

  ReaderResult() = default;
  ReaderResult(Error v, Error e) : value(std::move(v)), err(std::move(e)) {}

  bool ok() const { return !err; }
};

}  // namespace support
