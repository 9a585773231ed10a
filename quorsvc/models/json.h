// The JSON text the documents are read from and written to: a parsed value
// that keeps every number as written, a bounded parser, and a writer that never
// fails (invalid UTF-8 is replaced, not rejected).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace quorsvc::models {

// Deeper input is refused while parsing: copying, printing and freeing a value
// recurse, so the sender must not choose how deep.
inline constexpr std::size_t kMaxJsonDepth = 512;
// More values than this are refused: each costs memory once built, and no
// answer of this API comes near it (a page of the audit log holds a few
// hundred).
inline constexpr std::size_t kMaxJsonValues = 100'000;

// One parsed JSON value. Numbers keep their text, so a free-form value can be
// written back digit for digit; objects keep their members in the order read.
class JsonValue {
 public:
  enum class Kind : std::uint8_t { kNull, kBool, kNumber, kString, kArray, kObject };

  JsonValue();
  explicit JsonValue(Kind kind);
  ~JsonValue();
  JsonValue(JsonValue&&) noexcept;
  JsonValue& operator=(JsonValue&&) noexcept;
  JsonValue(const JsonValue&) = delete;
  JsonValue& operator=(const JsonValue&) = delete;

  Kind kind() const { return kind_; }
  bool boolean() const { return boolean_; }
  void set_boolean(bool b) { boolean_ = b; }
  // A string's content, or a number as written.
  const std::string& text() const { return text_; }
  std::string& text() { return text_; }

  // Elements of an array, or member values of an object (keys run parallel).
  std::size_t size() const;
  JsonValue& item(std::size_t i);
  const JsonValue& item(std::size_t i) const;
  const std::string& key(std::size_t i) const;
  // Appends a child; the key is ignored for arrays. The reference stays valid
  // until the next Append on this value.
  JsonValue& Append(std::string key, JsonValue child);

 private:
  struct Children;
  Kind kind_ = Kind::kNull;
  bool boolean_ = false;
  std::string text_;
  std::unique_ptr<Children> children_;
};

std::string_view KindName(JsonValue::Kind kind);

// What a reader keeps of a JSON text: the members a document declares. The
// rest is passed over without being built, so a sender cannot make the reader
// hold what nobody reads.
struct JsonShape {
  enum class Kind : std::uint8_t {
    kAnything,  // keep the value whole (free-form members)
    kScalar,    // a text or number: a container here keeps no children
    kObject,    // a record: only its members are kept
    kArray,     // a list of `element`
    kMap,       // any keys, each value an `element`
  };
  Kind kind = Kind::kAnything;
  std::vector<std::pair<std::string_view, const JsonShape*>> members;
  const JsonShape* element = nullptr;

  // The shape of a member or element to keep, or nullptr to pass it over.
  const JsonShape* Member(std::string_view key) const;
  const JsonShape* Element() const;

  static const JsonShape& Anything();
};

// Reads the first JSON value of text into out; what follows it is ignored, as a
// streaming reader would. A text with no value at all (empty or white space)
// gives support::EndOfInput(); syntax errors, numbers beyond the double range,
// nesting deeper than kMaxJsonDepth and more than kMaxJsonValues kept values
// give an error. Only what `shape` names is kept. out is untouched on failure.
support::Error ParseJson(std::string_view text, JsonValue& out,
                         const JsonShape& shape = JsonShape::Anything());

// Appends text as a JSON string literal (support::Escaping::kJsonLiteral):
// invalid UTF-8 becomes U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);
// Appends the compact JSON text of a value.
void AppendJson(std::string& out, const JsonValue& value);

// text for an error message: quoted, escaped (support::Escaping::kMessageExcerpt),
// cut at the first code point boundary from max bytes on.
std::string QuoteForMessage(std::string_view text, std::size_t max = 64);

}  // namespace quorsvc::models
