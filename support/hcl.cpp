#include "support/hcl.h"


#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/escape.h"
#include "support/quote.h"
#include "support/text.h"

namespace support::config {

namespace {

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }
bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// Letters and digits past ASCII as the C library's UTF-8 locale classes them;
// without that locale only ASCII letters make identifiers.
bool IsLetter(char32_t c) { return c < 0x80 ? IsAsciiLetter(c) : IsUnicodeLetter(c); }

bool IsLetterOrDigit(char32_t c) {
  return c < 0x80 ? IsAsciiLetter(c) || IsDigit(static_cast<char>(c)) : IsUnicodeLetterOrDigit(c);
}

bool IsIdentChar(char32_t c) { return IsLetterOrDigit(c) || c == '-' || c == '.'; }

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
  Error Fail(std::string_view message) const { return FailAt(pos_, message); }
  Error FailAt(std::size_t offset, std::string_view message) const {
    return NewError(PositionText(text_, offset, message));
  }
  // Builder errors carry no position; give them the current one.
  Error At(Error err) const { return err ? Fail(err->Error()) : nullptr; }

  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool AtEnd() const { return pos_ >= text_.size(); }

  // Byte length of the code point at the current position when `accept`
  // takes it, else 0.
  template <class Accept>
  std::size_t Take(Accept accept) const {
    char32_t cp = 0;
    const int len = AtEnd() ? 0 : DecodeUTF8(text_, pos_, &cp);
    return len > 0 && accept(cp) ? static_cast<std::size_t>(len) : 0;
  }
  template <class Accept>
  std::string_view TakeWhile(Accept accept) {
    const std::size_t start = pos_;
    while (const std::size_t n = Take(accept)) pos_ += n;
    return text_.substr(start, pos_ - start);
  }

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

  // An identifier or a quoted string.
  Result<std::string> ParseKey() {
    if (Peek() == '"') return ParseString();
    if (Take(IsLetter) == 0) return Fail("expected a key");
    return std::string(TakeWhile(IsIdentChar));
  }

  // key ( "=" value | label* "{" body "}" )
  Error ParseEntry() {
    std::size_t labels = 0;
    while (true) {
      Result<std::string> key = ParseKey();
      if (key.err) return key.err;
      if (Error err = At(b_.Key(key.value))) return err;
      if (Error err = Skip()) return err;
      if (Peek() == '=') {
        // "key label = value" would be read as a block by some and as a
        // key by others; the language refuses it.
        if (labels > 0) return Fail("expected '{' after a label, saw '='");
        ++pos_;
        if (Error err = Skip()) return err;
        if (Error err = ParseValue()) return err;
        break;
      }
      if (Peek() == '{') {
        if (Error err = ParseObject()) return err;
        break;
      }
      if (Peek() != '"' && Take(IsLetter) == 0) return Fail("expected '=' or '{' after a key");
      if (Error err = At(b_.BeginMap())) return err;  // a label: one map further in
      ++labels;
    }
    for (; labels > 0; --labels) {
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
    const std::string_view word = TakeWhile(IsIdentChar);
    if (word == "true" || word == "false") return std::string(word);
    if (word == "null") return std::string();
    return FailAt(start, "expected a value");
  }

  // [-] then 0x hexadecimal digits, 0 and octal digits, or a decimal number.
  Result<std::string> ParseNumber() {
    const std::size_t start = pos_;
    const bool negative = Peek() == '-';
    if (negative) ++pos_;
    Result<std::string> number;
    if (Peek() == '0' && (pos_ + 1 < text_.size() && (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X'))) {
      number = ParseHexNumber(start, negative);
    } else {
      number = ParseDecimalOrOctal(start, negative);
    }
    if (!number.err && Take(IsIdentChar) > 0) return FailAt(start, "malformed number");
    return number;
  }

  Result<std::string> ParseHexNumber(std::size_t start, bool negative) {
    pos_ += 2;  // "0x"
    const std::size_t digits = pos_;
    while (IsHexDigit(Peek())) ++pos_;
    if (pos_ == digits) return FailAt(start, "malformed number");
    return IntegerText(text_.substr(digits, pos_ - digits), 16, negative, start);
  }

  // digits[.digits][(e|E)[+-]digits], at least one mantissa digit. An integer
  // written with a leading 0 is octal ("042" is 34); "0159.5" is a float.
  Result<std::string> ParseDecimalOrOctal(std::size_t start, bool negative) {
    const std::size_t int_start = pos_;
    std::size_t mantissa_digits = 0;
    bool is_float = false;
    const auto digits = [&] {
      std::size_t n = 0;
      for (; IsDigit(Peek()); ++n) ++pos_;
      return n;
    };
    mantissa_digits += digits();
    const std::string_view integer = text_.substr(int_start, pos_ - int_start);
    if (Peek() == '.') {
      is_float = true, ++pos_;
      mantissa_digits += digits();
    }
    if (mantissa_digits > 0 && (Peek() == 'e' || Peek() == 'E')) {
      is_float = true, ++pos_;
      if (Peek() == '+' || Peek() == '-') ++pos_;
      if (digits() == 0) mantissa_digits = 0;
    }
    if (mantissa_digits == 0) return FailAt(start, "malformed number");
    if (!is_float && integer.size() > 1 && integer.front() == '0') {
      if (!std::all_of(integer.begin(), integer.end(), IsOctalDigit)) return FailAt(start, "malformed octal number");
      return IntegerText(integer.substr(1), 8, negative, start);
    }
    const std::string number(text_.substr(start, pos_ - start));
    std::int64_t n = 0;
    if (!is_float && std::from_chars(number.data(), number.data() + number.size(), n).ec == std::errc()) {
      return NumberText(n);
    }
    // A decimal integer past 64 bits is kept as the nearest float.
    return NumberText(std::strtod(number.c_str(), nullptr));
  }

  // The signed 64-bit integer written as `digits` in `base`.
  Result<std::string> IntegerText(std::string_view digits, int base, bool negative, std::size_t start) const {
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    if (ec != std::errc() || magnitude > limit) return FailAt(start, "number out of range");
    return NumberText(negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude));
  }

  // "..." on one line: escapes decoded, interpolations kept as written.
  Result<std::string> ParseString() {
    const std::size_t open = pos_;
    ++pos_;  // opening quote
    std::string out;
    while (true) {
      if (AtEnd() || Peek() == '\n') return Fail("string not terminated");
      if (text_.substr(pos_, 2) == "${") {
        if (Error err = ParseInterpolation(out)) return err;
        continue;
      }
      const char c = text_[pos_++];
      if (c == '"') break;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (Error err = ParseEscape(out)) return err;
    }
    // \x and octal escapes write single bytes; together they must still make
    // UTF-8, as the rest of the file has to.
    if (FindInvalidUTF8(out) != std::string::npos) return FailAt(open, "string escapes give invalid UTF-8");
    return out;
  }

  // ${...} up to its matching brace, copied as written: what is inside is an
  // expression for whoever evaluates it, so nothing there is unescaped, and
  // quotes and line breaks inside do not end the string. Escapes inside must
  // still be well formed, so a backslash never hides a brace.
  Error ParseInterpolation(std::string& out) {
    const std::size_t start = pos_;
    pos_ += 2;  // "${"
    std::string ignored;
    for (std::size_t depth = 1; depth > 0;) {
      if (AtEnd()) return FailAt(start, "string not terminated: '${' is never closed");
      const char c = text_[pos_++];
      if (c == '{') {
        ++depth;
      } else if (c == '}') {
        --depth;
      } else if (c == '\\') {
        if (Error err = ParseEscape(ignored)) return err;
      }
    }
    out.append(text_.substr(start, pos_ - start));
    return nullptr;
  }

  // The escape after a backslash.
  Error ParseEscape(std::string& out) {
    const char e = Peek();
    switch (e) {
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 'x': return ParseHexByteEscape(out);
      case 'u':
      case 'U': return ParseUnicodeEscape(out);
      default:
        if (IsOctalDigit(e)) return ParseOctalEscape(out);
        return Fail("unknown escape sequence");
    }
    ++pos_;
    return nullptr;
  }

  // \xNN: exactly two hexadecimal digits, one byte.
  Error ParseHexByteEscape(std::string& out) {
    ++pos_;  // 'x'
    const std::string_view digits = text_.substr(pos_, 2);
    const std::optional<char32_t> value = digits.size() == 2 ? HexValue(digits) : std::nullopt;
    if (!value) return Fail("invalid \\x escape: expected two hexadecimal digits");
    out += static_cast<char>(*value);
    pos_ += 2;
    return nullptr;
  }

  // \NNN: exactly three octal digits, one byte (at most \377).
  Error ParseOctalEscape(std::string& out) {
    const std::string_view digits = text_.substr(pos_, 3);
    if (digits.size() != 3 || !std::all_of(digits.begin(), digits.end(), IsOctalDigit) || digits[0] > '3') {
      return Fail("invalid octal escape: expected three octal digits up to 377");
    }
    out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
    pos_ += 3;
    return nullptr;
  }

  // \uNNNN or \UNNNNNNNN: a code point, written as UTF-8.
  Error ParseUnicodeEscape(std::string& out) {
    const std::size_t width = Peek() == 'u' ? 4 : 8;
    ++pos_;
    const std::string_view digits = text_.substr(pos_, width);
    const std::optional<char32_t> cp = digits.size() == width ? HexValue(digits) : std::nullopt;
    if (!cp || !AppendUtf8(out, *cp)) return Fail("invalid unicode escape");
    pos_ += width;
    return nullptr;
  }

  // <<ID ... ID, the closing ID alone on its line after optional blanks.
  Result<std::string> ParseHeredoc() {
    pos_ += 2;
    const bool indented = Peek() == '-';
    if (indented) ++pos_;
    const std::string_view id = TakeWhile(IsLetterOrDigit);
    if (Peek() == '\r') ++pos_;
    if (id.empty() || Peek() != '\n') return Fail("malformed heredoc anchor");
    ++pos_;
    std::vector<std::string_view> lines;
    std::string_view closing_indent;
    while (true) {
      if (AtEnd()) return Fail("heredoc not terminated");
      const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
      std::string_view line = text_.substr(pos_, end - pos_);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      pos_ = end;
      const std::size_t lead = line.find_first_not_of(" \t\f\v");
      if (lead != std::string_view::npos && line.substr(lead) == id) {
        closing_indent = line.substr(0, lead);
        break;
      }
      if (pos_ < text_.size()) ++pos_;
      lines.push_back(line);
    }
    return indented ? Unindented(lines, closing_indent) : Joined(lines);
  }

  static std::string Joined(const std::vector<std::string_view>& lines) {
    std::string out;
    for (std::string_view line : lines) (out += line) += '\n';
    return out;
  }

  // <<- removes the closing marker's indentation from every line; a line
  // that does not start with it leaves the whole text as written.
  static std::string Unindented(std::vector<std::string_view> lines, std::string_view indent) {
    const bool all_indented =
        std::all_of(lines.begin(), lines.end(), [&](std::string_view line) { return line.starts_with(indent); });
    if (all_indented) {
      for (std::string_view& line : lines) line.remove_prefix(indent.size());
    }
    return Joined(lines);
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
