/*
 * Turns property text into a configuration tree in a single pass. Each logical line is assembled
 * from its continued pieces, cut into raw key and raw value, and only then unescaped, so an
 * escaped separator stays part of the key. The dots of the unescaped key become nested maps in the
 * builder, which are closed again before the next line is read. The first failure ends the parse,
 * reported at the offset where its logical line begins.
 */
#include "support/properties.h"

#include <algorithm>
#include <string>
#include <vector>

namespace support::config {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Reads the logical lines of a property file one at a time, joining
// continued lines and leaving escapes in place.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  // The next line that is neither blank nor a comment, or false at the end.
  bool Next(std::string& line, std::size_t& offset) {
    while (pos_ < text_.size()) {
      SkipBlanks();
      offset = pos_;
      std::string_view natural = NaturalLine();
      // Tested before any continuation, so a comment ending in a backslash does not swallow the
      // following line.
      if (natural.empty() || natural[0] == '#' || natural[0] == '!') continue;
      line.clear();
      while (true) {
        std::size_t backslashes = 0;
        while (backslashes < natural.size() && natural[natural.size() - 1 - backslashes] == '\\') ++backslashes;
        // An even run is made of escaped backslashes and ends the line; an odd run leaves one
        // over, which is cut off and joins the next line. Three trailing backslashes keep two and
        // continue.
        if (backslashes % 2 == 0) {
          line += natural;
          return true;
        }
        line += natural.substr(0, natural.size() - 1);
        if (pos_ >= text_.size()) return true;
        SkipBlanks();
        natural = NaturalLine();
      }
    }
    return false;
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }
  // Up to the line end, which is consumed ("\n", "\r" or "\r\n").
  std::string_view NaturalLine() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsLineEnd(text_[pos_])) ++pos_;
    const std::string_view line = text_.substr(start, pos_ - start);
    // The clamp matters on a last line without a line end, where adding 1 would step past the
    // text.
    pos_ = std::min(text_.size(), pos_ + (text_.substr(pos_, 2) == "\r\n" ? 2 : 1));
    return line;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Resolves the escapes of `raw`; the error text names what was wrong.
Result<std::string> Unescape(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is dropped.
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      if (raw[i] != '\\') out += raw[i];
      continue;
    }
    const char c = raw[++i];
    switch (c) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        std::optional<char32_t> cp = HexValue(raw.substr(i + 1, 4));
        if (!cp || raw.substr(i + 1, 4).size() != 4) return NewError("malformed \\uxxxx escape");
        // Leaves i on the last hex digit; the loop's own increment then moves past it.
        i += 4;
        if (*cp >= 0xD800 && *cp <= 0xDBFF && raw.substr(i + 1, 2) == "\\u") {
          const std::optional<char32_t> low = HexValue(raw.substr(i + 3, 4));
          if (low && *low >= 0xDC00 && *low <= 0xDFFF && raw.substr(i + 3, 4).size() == 4) {
            // For D83D followed by DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The 6 skipped
            // next are the second escape's backslash, u and four digits.
            cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
            i += 6;
          }
        }
        if (!AppendUtf8(out, *cp)) return NewError("\\u escape of a lone surrogate");
        break;
      }
      default: out += c;
    }
  }
  return out;
}

// Splits a logical line into its raw key and raw value.
void SplitLine(std::string_view line, std::string_view& key, std::string_view& value) {
  std::size_t i = 0;
  for (; i < line.size(); ++i) {
    if (line[i] == '\\') {
      // Skips the escaped character, so it cannot end the key. After a trailing backslash i lands
      // one past the end, hence the clamps below.
      ++i;
    } else if (line[i] == '=' || line[i] == ':' || IsBlank(line[i])) {
      break;
    }
  }
  key = line.substr(0, std::min(i, line.size()));
  while (i < line.size() && IsBlank(line[i])) ++i;
  // At most one separator is taken: "a = b" gives "b", while "a==b" gives "=b".
  if (i < line.size() && (line[i] == '=' || line[i] == ':')) ++i;
  while (i < line.size() && IsBlank(line[i])) ++i;
  value = line.substr(std::min(i, line.size()));
}

}  // namespace

Result<Value> ParseProperties(std::string_view text) {
  TreeBuilder builder;
  LineReader lines(text);
  std::string line;
  std::size_t offset = 0;
  while (lines.Next(line, offset)) {
    std::string_view raw_key, raw_value;
    SplitLine(line, raw_key, raw_value);
    Result<std::string> key = Unescape(raw_key);
    Result<std::string> value = Unescape(raw_value);
    if (Error err = key.err ? key.err : value.err) return NewError(PositionText(text, offset, err->Error()));

    // "a.b.c=v" opens a and b as maps and sets c inside them.
    std::size_t opened = 0;
    std::string_view rest = key.value;
    for (std::size_t dot; (dot = rest.find('.')) != std::string_view::npos; rest.remove_prefix(dot + 1), ++opened) {
      Error err = builder.Key(rest.substr(0, dot));
      if (!err) err = builder.BeginMap();
      if (err) return NewError(PositionText(text, offset, err->Error()));
    }
    Error err = builder.Key(rest);
    if (!err) err = builder.Scalar(std::move(value.value));
    // Closes as many maps as this key opened, so the next key starts at the root again.
    for (; !err && opened > 0; --opened) err = builder.EndMap();
    if (err) return NewError(PositionText(text, offset, err->Error()));
  }
  return builder.Finish();
}

}  // namespace support::config
