/*
 * Reads JSON text into a JsonValue tree limited to what a JsonShape names, and writes such trees
 * and strings back as JSON. ParseJson hands the text to the nlohmann parser, whose events drive a
 * TreeBuilder; the builder asks the shape about each key or element and keeps the value or passes
 * it over. Depth and value limits are applied during the parse, before a large tree can form. A
 * finished tree is moved to the caller, while a failure leaves the caller's value untouched.
 */
#include "quorsvc/models/json.h"

#include <charconv>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "support/escape.h"
#include "support/text.h"

namespace quorsvc::models {

// In an object keys[i] belongs to items[i], so both grow together; in an array keys stays empty.
struct JsonValue::Children {
  std::vector<std::string> keys;
  std::vector<JsonValue> items;
};

JsonValue::JsonValue() = default;
JsonValue::JsonValue(Kind kind) : kind_(kind) {
  if (kind == Kind::kArray || kind == Kind::kObject) children_ = std::make_unique<Children>();
}
// Defaulted here rather than in the class because destroying the owned Children needs its full
// definition.
JsonValue::~JsonValue() = default;
JsonValue::JsonValue(JsonValue&&) noexcept = default;
JsonValue& JsonValue::operator=(JsonValue&&) noexcept = default;

std::size_t JsonValue::size() const { return children_ ? children_->items.size() : 0; }
// Needs i < size(): at() throws past the end, and a scalar has no Children to index at all.
JsonValue& JsonValue::item(std::size_t i) { return children_->items.at(i); }
const JsonValue& JsonValue::item(std::size_t i) const { return children_->items.at(i); }
const std::string& JsonValue::key(std::size_t i) const { return children_->keys.at(i); }

// The key is dropped unless this is an object. The returned reference holds until the next Append
// to the same parent, which may move the items.
JsonValue& JsonValue::Append(std::string key, JsonValue child) {
  if (!children_) children_ = std::make_unique<Children>();
  if (kind_ == Kind::kObject) children_->keys.push_back(std::move(key));
  return children_->items.emplace_back(std::move(child));
}

// A nullptr result tells the builder to pass the member's value over. A map gives the same shape
// for any key; an object knows just its declared ones.
const JsonShape* JsonShape::Member(std::string_view key) const {
  switch (kind) {
    case Kind::kAnything: return this;
    case Kind::kMap: return element;
    case Kind::kObject:
      for (const auto& [name, shape] : members) {
        if (name == key) return shape;
      }
      return nullptr;
    case Kind::kScalar:
    case Kind::kArray: return nullptr;
  }
  return nullptr;
}

const JsonShape* JsonShape::Element() const {
  if (kind == Kind::kAnything) return this;
  return kind == Kind::kArray ? element : nullptr;
}

const JsonShape& JsonShape::Anything() {
  static const JsonShape anything;
  return anything;
}

std::string_view KindName(JsonValue::Kind kind) {
  switch (kind) {
    case JsonValue::Kind::kNull: return "null";
    case JsonValue::Kind::kBool: return "bool";
    case JsonValue::Kind::kNumber: return "number";
    case JsonValue::Kind::kString: return "string";
    case JsonValue::Kind::kArray: return "array";
    case JsonValue::Kind::kObject: return "object";
  }
  return "value";
}

namespace {

using Json = nlohmann::json;

// Builds a JsonValue from the parser's events, keeping what the shape names.
// Refuses to go deeper than kMaxJsonDepth or to keep more than
// kMaxJsonValues values; either stops the parse at once.
class TreeBuilder {
 public:
  // Keeps a pointer, so the shape must outlive the builder.
  explicit TreeBuilder(const JsonShape& shape) : root_shape_(&shape) {}

  bool null() { return Add(JsonValue(JsonValue::Kind::kNull)); }
  bool boolean(bool b) {
    if (Skipping()) return true;
    JsonValue v(JsonValue::Kind::kBool);
    v.set_boolean(b);
    return Add(std::move(v));
  }
  bool number_integer(Json::number_integer_t n) { return Skipping() || Number(std::to_string(n)); }
  bool number_unsigned(Json::number_unsigned_t n) { return Skipping() || Number(std::to_string(n)); }
  // Floats, and integers too long for 64 bits, arrive with their text.
  bool number_float(Json::number_float_t, const Json::string_t& text) { return Skipping() || Number(text); }
  bool string(Json::string_t& s) {
    if (Skipping()) return true;
    JsonValue v(JsonValue::Kind::kString);
    v.text() = std::move(s);
    return Add(std::move(v));
  }
  bool binary(Json::binary_t&) { return Fail("binary values are not JSON"); }
  bool start_object(std::size_t) { return Open(JsonValue::Kind::kObject); }
  bool key(Json::string_t& k) {
    // Must come first: inside a skipped container, open_.back() is an outer kept one, and matching
    // the key against its shape could pick up a wrong member.
    if (skip_depth_ > 0) return true;
    next_shape_ = open_.back().shape->Member(k);
    key_ = next_shape_ != nullptr ? std::move(k) : std::string();
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(JsonValue::Kind::kArray); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    return Fail(Sanitize(support::WithoutJsonErrorTag(ex.what())));
  }

  const std::string& error() const { return error_; }
  bool has_root() const { return has_root_; }
  JsonValue& root() { return root_; }

 private:
  struct OpenContainer {
    JsonValue* value;
    const JsonShape* shape;
  };

  // The shape of the value about to arrive; nullptr: pass it over.
  const JsonShape* Incoming() const {
    if (skip_depth_ > 0) return nullptr;
    if (open_.empty()) return root_shape_;
    // An object's value follows the key just read, so next_shape_ is fresh even after a nested
    // object has overwritten it. Array elements have no key and share one shape.
    return open_.back().value->kind() == JsonValue::Kind::kObject ? next_shape_ : open_.back().shape->Element();
  }
  bool Skipping() const { return Incoming() == nullptr; }

  // Keeps v where it belongs; returns the kept value, or nullptr when v is
  // passed over.
  JsonValue* Keep(JsonValue v) {
    if (Skipping()) return nullptr;
    ++values_;
    if (open_.empty()) {
      root_ = std::move(v);
      has_root_ = true;
      return &root_;
    }
    return &open_.back().value->Append(std::move(key_), std::move(v));
  }
  bool Add(JsonValue v) {
    // Passed-over values are free: they neither count towards the limit nor fail because of it.
    if (!Skipping() && values_ >= kMaxJsonValues) return TooMany();
    Keep(std::move(v));
    return true;
  }
  bool Number(std::string text) {
    JsonValue v(JsonValue::Kind::kNumber);
    v.text() = std::move(text);
    return Add(std::move(v));
  }
  bool Open(JsonValue::Kind kind) {
    // Skipped containers count too, so unknown members cannot nest deeper than known ones.
    if (open_.size() + skip_depth_ >= kMaxJsonDepth) {
      return Fail("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
    const JsonShape* shape = Incoming();
    if (shape == nullptr) {
      // For an unknown "x" in {"x":{"y":[1]}}, the depth goes to 1 at the object and 2 at the
      // array, then back to 0, where keys are matched again.
      ++skip_depth_;
      return true;
    }
    if (values_ >= kMaxJsonValues) return TooMany();
    // A parent gets no new child while this one is open, so the pointer holds.
    open_.push_back({Keep(JsonValue(kind)), shape});
    return true;
  }
  bool Close() {
    // Skipped containers lie inside kept ones, so while any is open the closing event belongs to
    // it.
    if (skip_depth_ > 0) {
      --skip_depth_;
    } else {
      open_.pop_back();
    }
    return true;
  }
  bool TooMany() { return Fail("JSON holds more than " + std::to_string(kMaxJsonValues) + " values"); }
  bool Fail(std::string message) {
    // Returning false makes the parser stop. ParseJson detects the failure by this text, so it
    // must not be empty.
    error_ = std::move(message);
    return false;
  }
  // The parser quotes the offending token, which may be huge or hold raw bytes.
  static std::string Sanitize(std::string_view text) {
    // The cut comes before escaping, so the result can be longer than 200 bytes.
    constexpr std::size_t kMax = 200;
    return support::Escaped(text.substr(0, kMax), support::Escaping::kAsciiOnly) + (text.size() > kMax ? "..." : "");
  }

  const JsonShape* root_shape_;
  // open_ holds pointers into this tree, so the builder must stay where it is during the parse.
  JsonValue root_;
  bool has_root_ = false;
  std::vector<OpenContainer> open_;
  std::size_t skip_depth_ = 0;       // containers passed over, still open
  const JsonShape* next_shape_ = nullptr;  // of the member whose key came last
  std::size_t values_ = 0;
  std::string key_;
  std::string error_;
};

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

support::Error ParseJson(std::string_view text, JsonValue& out, const JsonShape& shape) {
  std::size_t start = 0;
  while (start < text.size() && IsJsonSpace(text[start])) ++start;
  // An empty or all-space body gets its own error, so callers can tell it from malformed JSON.
  if (start == text.size()) return support::EndOfInput();

  TreeBuilder builder(shape);
  try {
    // Not strict: the first value is read and whatever follows is left alone.
    Json::sax_parse(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), &builder,
                    Json::input_format_t::json, /*strict=*/false);
  } catch (const std::exception& ex) {
    return support::NewError(std::string("invalid JSON: ") + ex.what());
  }
  // Tested before has_root: text that breaks off, such as {"a":1, has already stored a root when
  // the error arrives.
  if (!builder.error().empty()) return support::NewError("invalid JSON: " + builder.error());
  if (!builder.has_root()) return support::NewError("invalid JSON: no value");
  out = std::move(builder.root());
  return nullptr;
}

void AppendJsonString(std::string& out, std::string_view text) {
  // Room for the text and two quotes; escapes may still make it grow.
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  support::AppendEscaped(out, text, support::Escaping::kJsonLiteral);
  out += '"';
}

void AppendJson(std::string& out, const JsonValue& value) {
  switch (value.kind()) {
    case JsonValue::Kind::kNull: out += "null"; return;
    case JsonValue::Kind::kBool: out += value.boolean() ? "true" : "false"; return;
    // Written from the kept text, not from a double, so 1.50 stays 1.50 and long integers lose no
    // digits.
    case JsonValue::Kind::kNumber: out += value.text(); return;
    case JsonValue::Kind::kString: AppendJsonString(out, value.text()); return;
    case JsonValue::Kind::kArray:
    case JsonValue::Kind::kObject: {
      const bool object = value.kind() == JsonValue::Kind::kObject;
      out += object ? '{' : '[';
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0) out += ',';
        if (object) {
          // Members go out in the order received, and a repeated key is written each time it came.
          AppendJsonString(out, value.key(i));
          out += ':';
        }
        AppendJson(out, value.item(i));  // depth bounded by kMaxJsonDepth
      }
      out += object ? '}' : ']';
      return;
    }
  }
}

std::string QuoteForMessage(std::string_view text, std::size_t max) {
  // Cut at a code point boundary, so a character is never split.
  const std::size_t end = support::CodePointBoundary(text, max);
  // max limits the text before escaping, so the quoted form may be longer. The dots follow the
  // closing quote, which keeps them apart from the text itself.
  return "\"" + support::Escaped(text.substr(0, end), support::Escaping::kMessageExcerpt) + "\"" +
         (end < text.size() ? "..." : "");
}

}  // namespace quorsvc::models
