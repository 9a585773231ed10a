#include "support/hcl.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace support::config {

namespace {

bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Recursive descent over the text. Nesting is bounded because every object
// and list goes through the builder, which refuses to open more than
// kMaxDepth levels before the parser descends another step.
class HclParser {
 public:
  HclParser(std::string_view text, TreeBuilder& builder) : text_(text), b_(builder) {}

  Error ParseFile() {
    if (Error err = ParseBody()) return err;
    if (pos_ < text_.size()) return Fail("unexpected '}'");
    return nullptr;
  }

 private:
  Error Fail(std::string_view message) const { return NewError(PositionText(text_, pos_, message)); }
  // Builder errors carry no position; give them the current one.
  Error At(Error err) const { return err ? Fail(err->Error()) : nullptr; }

  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool AtEnd() const { return pos_ >= text_.size(); }

  // Skips white space (line ends included) and comments.
  Error Skip() {
    while (!AtEnd()) {
      const char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++pos_;
      } else if (c == '#' || text_.substr(pos_, 2) == "//") {
        while (!AtEnd() && text_[pos_] != '\n') ++pos_;
      } else if (text_.substr(pos_, 2) == "/*") {
        const std::size_t end = text_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) return Fail("comment not terminated");
        pos_ = end + 2;
      } else {
        break;
      }
    }
    return nullptr;
  }

  // Entries up to a closing brace or the end of the text.
  Error ParseBody() {
    while (true) {
      if (Error err = Skip()) return err;
      if (AtEnd() || Peek() == '}') return nullptr;
      if (Error err = ParseEntry()) return err;
      if (Error err = Skip()) return err;
      if (Peek() == ',') ++pos_;
    }
  }

  Result<std::string> ParseKey() {
    if (Peek() == '"') return ParseString();
    if (!IsIdentStart(Peek())) return Fail("expected a key");
    const std::size_t start = pos_;
    while (!AtEnd() && IsIdentChar(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  // key [label ...] ( "=" value | "{" body "}" )
  Error ParseEntry() {
    std::size_t opened = 0;
    while (true) {
      Result<std::string> key = ParseKey();
      if (key.err) return key.err;
      if (Error err = At(b_.Key(key.value))) return err;
      if (Error err = Skip()) return err;
      if (Peek() == '=') {
        ++pos_;
        if (Error err = Skip()) return err;
        if (Error err = ParseValue()) return err;
        break;
      }
      if (Peek() == '{') {
        if (Error err = ParseObject()) return err;
        break;
      }
      if (Peek() != '"' && !IsIdentStart(Peek())) return Fail("expected '=' or '{' after a key");
      if (Error err = At(b_.BeginMap())) return err;  // a label: one map further in
      ++opened;
    }
    for (; opened > 0; --opened) {
      if (Error err = At(b_.EndMap())) return err;
    }
    return nullptr;
  }

  Error ParseObject() {
    ++pos_;  // '{'
    if (Error err = At(b_.BeginMap())) return err;
    if (Error err = ParseBody()) return err;
    if (Peek() != '}') return Fail("expected '}'");
    ++pos_;
    return At(b_.EndMap());
  }

  Error ParseList() {
    ++pos_;  // '['
    if (Error err = At(b_.BeginList())) return err;
    while (true) {
      if (Error err = Skip()) return err;
      if (Peek() == ']') break;
      if (Error err = ParseValue()) return err;
      if (Error err = Skip()) return err;
      if (Peek() == ',') {
        ++pos_;
      } else if (Peek() != ']') {
        return Fail("expected ',' or ']'");
      }
    }
    ++pos_;
    return At(b_.EndList());
  }

  Error ParseValue() {
    const char c = Peek();
    if (c == '{') return ParseObject();
    if (c == '[') return ParseList();
    Result<std::string> scalar;
    if (c == '"') {
      scalar = ParseString();
    } else if (text_.substr(pos_, 2) == "<<") {
      scalar = ParseHeredoc();
    } else if (IsDigit(c) || c == '-' || c == '.') {
      scalar = ParseNumber();
    } else {
      scalar = ParseWord();
    }
    if (scalar.err) return scalar.err;
    return At(b_.Scalar(std::move(scalar.value)));
  }

  Result<std::string> ParseWord() {
    const std::size_t start = pos_;
    while (!AtEnd() && IsIdentChar(text_[pos_])) ++pos_;
    const std::string_view word = text_.substr(start, pos_ - start);
    if (word == "true" || word == "false") return std::string(word);
    if (word == "null") return std::string();
    pos_ = start;
    return Fail("expected a value");
  }

  // -?digits[.digits][(e|E)[+-]digits], at least one mantissa digit.
  Result<std::string> ParseNumber() {
    const std::size_t start = pos_;
    std::size_t mantissa_digits = 0;
    bool is_float = false;
    const auto digits = [&] {
      std::size_t n = 0;
      for (; IsDigit(Peek()); ++n) ++pos_;
      return n;
    };
    if (Peek() == '-') ++pos_;
    mantissa_digits += digits();
    if (Peek() == '.') {
      is_float = true, ++pos_;
      mantissa_digits += digits();
    }
    if (mantissa_digits > 0 && (Peek() == 'e' || Peek() == 'E')) {
      is_float = true, ++pos_;
      if (Peek() == '+' || Peek() == '-') ++pos_;
      if (digits() == 0) mantissa_digits = 0;
    }
    if (mantissa_digits == 0 || IsIdentChar(Peek())) {
      pos_ = start;
      return Fail("malformed number");
    }
    const std::string number(text_.substr(start, pos_ - start));
    std::int64_t n = 0;
    if (!is_float && std::from_chars(number.data(), number.data() + number.size(), n).ec == std::errc()) {
      return NumberText(n);
    }
    return NumberText(std::strtod(number.c_str(), nullptr));
  }

  Result<std::string> ParseString() {
    ++pos_;  // opening quote
    std::string out;
    while (true) {
      if (AtEnd() || Peek() == '\n') return Fail("string not terminated");
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      const char e = Peek();
      ++pos_;
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'u':
        case 'U': {
          const std::size_t width = e == 'u' ? 4 : 8;
          const std::string_view digits = text_.substr(pos_, width);
          const std::optional<char32_t> cp = digits.size() == width ? HexValue(digits) : std::nullopt;
          if (!cp || !AppendUtf8(out, *cp)) return Fail("invalid unicode escape");
          pos_ += width;
          break;
        }
        default:
          --pos_;
          return Fail("unknown escape sequence");
      }
    }
  }

  // <<ID ... ID, or <<-ID with the terminator and the text indented: the
  // smallest indentation of the text lines is removed.
  Result<std::string> ParseHeredoc() {
    pos_ += 2;
    const bool indented = Peek() == '-';
    if (indented) ++pos_;
    const std::size_t id_start = pos_;
    while (!AtEnd() && IsIdentChar(text_[pos_])) ++pos_;
    const std::string_view id = text_.substr(id_start, pos_ - id_start);
    if (Peek() == '\r') ++pos_;
    if (id.empty() || Peek() != '\n') return Fail("malformed heredoc anchor");
    ++pos_;
    std::vector<std::string_view> lines;
    while (true) {
      if (AtEnd()) return Fail("heredoc not terminated");
      const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
      std::string_view line = text_.substr(pos_, end - pos_);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      pos_ = end;
      const std::size_t lead = indented ? line.find_first_not_of(" \t") : 0;
      if (lead != std::string_view::npos && line.substr(lead) == id) break;
      if (pos_ < text_.size()) ++pos_;
      lines.push_back(line);
    }
    std::size_t strip = std::string_view::npos;
    for (std::string_view line : lines) {
      const std::size_t lead = line.find_first_not_of(" \t");
      if (lead != std::string_view::npos) strip = std::min(strip, lead);
    }
    std::string out;
    for (std::string_view line : lines) {
      out += indented ? line.substr(std::min(strip, line.size())) : line;
      out += '\n';
    }
    return out;
  }

  std::string_view text_;
  TreeBuilder& b_;
  std::size_t pos_ = 0;
};

}  // namespace

Result<Value> ParseHcl(std::string_view text) {
  TreeBuilder builder;
  if (Error err = HclParser(text, builder).ParseFile()) return err;
  return builder.Finish();
}

}  // namespace support::config
