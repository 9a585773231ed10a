/*
 * Converts JSON, TOML and YAML text into the one tree of texts that the configuration reader uses.
 * Each parser feeds a TreeBuilder with the same sequence of calls: a key, then its value, which is
 * a scalar or a matched begin and end of a map or list. The builder starts inside the root map, so
 * the top level is never opened or closed explicitly. JSON arrives as events during parsing,
 * whereas TOML and YAML are parsed into library documents first and then walked recursively. The
 * first error stops the work, and library exceptions are turned into error values before they can
 * leave the parsers.
 */
#include "support/config_formats.h"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <charconv>
#include <cstdlib>
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <toml++/toml.h>
#include <type_traits>

#include "support/text.h"

namespace support::config {

namespace {

const char kNotAMap[] = "the top level is not a map of keys";

// ---- JSON: streamed into the builder, so no document tree of unbounded depth
// is ever built.

class JsonEvents final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit JsonEvents(TreeBuilder& builder) : b_(builder) {}
  // Null while all goes well. ParseJson reads it after the parse, because the parser itself only
  // reports true or false.
  Error err;

  bool null() override { return Leaf(""); }
  bool boolean(bool v) override { return Leaf(v ? "true" : "false"); }
  bool number_integer(number_integer_t v) override { return Leaf(NumberText(static_cast<std::int64_t>(v))); }
  bool number_unsigned(number_unsigned_t v) override { return Leaf(NumberText(static_cast<std::uint64_t>(v))); }
  // The number's source text is ignored, so 1.5 and 1.50 give the same text.
  bool number_float(number_float_t v, const string_t&) override { return Leaf(NumberText(static_cast<double>(v))); }
  bool string(string_t& v) override { return Leaf(std::move(v)); }
  bool binary(binary_t&) override { return Fail("binary values are not supported"); }
  bool key(string_t& v) override { return Ok(b_.Key(v)); }

  // The outermost object is the builder's root map.
  bool start_object(std::size_t) override { return depth_++ == 0 || Ok(b_.BeginMap()); }
  // Mirrors start_object. For {"a":{"b":1}} the depth goes 1, 2, 1, 0: only the inner object
  // reaches BeginMap and EndMap, and the outer one only moves the counter.
  bool end_object() override { return --depth_ == 0 || Ok(b_.EndMap()); }
  bool start_array(std::size_t) override { return depth_++ != 0 ? Ok(b_.BeginList()) : Fail(kNotAMap); }
  // Needs no test for the root: an array at the top level was refused in start_array, which ended
  // the parse.
  bool end_array() override {
    --depth_;
    return Ok(b_.EndList());
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    return Fail(std::string(WithoutJsonErrorTag(ex.what())));
  }

 private:
  bool Leaf(std::string text) { return depth_ == 0 ? Fail(kNotAMap) : Ok(b_.Scalar(std::move(text))); }
  // Stores the outcome and returns what the parser expects from a handler: false stops the parse
  // at once, so the stored error is not overwritten by later events.
  bool Ok(Error e) {
    err = std::move(e);
    return !err;
  }
  bool Fail(std::string text) { return Ok(NewError(std::move(text))); }

  TreeBuilder& b_;
  // Counts open objects and arrays together; 0 means that nothing has been opened yet.
  std::size_t depth_ = 0;
};

// ---- TOML

// The TOML library keeps nested tables made from dotted keys and table
// headers as a chain of owned nodes, so a key of 100,000 parts overflows the
// stack while it is built or freed; its own limit covers only arrays and
// inline tables. Estimate the key depth first: per line, the dots outside
// strings and comments plus the open brackets plus the dots of the table
// header in force. A lone dot inside a number run ("1.5") is not counted.
Error CheckTomlKeyDepth(std::string_view text) {
  // `open` carries over line ends, since arrays may span lines. `line_dots` starts again on each
  // line, and `header_dots` lasts until the next table header replaces it.
  std::size_t header_dots = 0, line_dots = 0, open = 0;
  bool at_line_start = true, in_header = false;
  // Covers the characters of numbers, dates and times as well as bare keys, so that each of these
  // is taken as one run.
  const auto bare = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '+' || c == '.' || c == ':';
  };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\n') {
      // The dots of a finished header count towards the lines below it: after "[a.b.c]" the line
      // "x.y = 1" has 2 + 1 = 3.
      if (in_header) header_dots = line_dots;
      line_dots = 0, at_line_start = true, in_header = false, ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // With a bracket already open, a "[" at the start of a line is an element of a multi-line
    // array and not a table header.
    if (at_line_start && c == '[' && open == 0) in_header = true;
    at_line_start = false;
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '"' || c == '\'') {
      const char triple[] = {c, c, c};
      const bool multi = text.substr(i, 3) == std::string_view(triple, 3);
      const std::string_view close = multi ? text.substr(i, 3) : text.substr(i, 1);
      std::size_t j = i + close.size();
      // Dots and brackets inside quotes are skipped, so a quoted key part adds no depth. Only
      // double-quoted strings have escapes; there a backslash takes the next character with it, so
      // an escaped quote does not end the string.
      while (j < text.size() && text.substr(j, close.size()) != close && (multi || text[j] != '\n')) {
        j += (c == '"' && text[j] == '\\') ? 2 : 1;
      }
      i = std::min(text.size(), j + close.size());
    } else if (bare(c)) {
      std::size_t j = i, dots = 0, last_dot = 0;
      for (; j < text.size() && bare(text[j]); ++j) {
        if (text[j] == '.') ++dots, last_dot = j;
      }
      // "1.5" adds nothing, "a.b" adds 1 and "1.2.3" adds 2, because a run with more than one dot
      // is never taken for a number.
      const bool number_dot = dots == 1 && last_dot > i && last_dot + 1 < j && digit(text[last_dot - 1]) &&
                              digit(text[last_dot + 1]);
      line_dots += number_dot ? 0 : dots;
      i = j;
    } else {
      if (c == '[' || c == '{') ++open;
      // The guard keeps a stray closing bracket from wrapping the unsigned counter round to a huge
      // depth.
      if ((c == ']' || c == '}') && open > 0) --open;
      ++i;
    }
    // Tested after every token, so the scan stops at the first one that goes too deep. A sum equal
    // to kMaxDepth still passes. Every branch above has moved `i` forward, so `i - 1` is the last
    // character taken.
    if (header_dots + open + line_dots > kMaxDepth) {
      return NewError(PositionText(text, i - 1, "nesting deeper than " + std::to_string(kMaxDepth) + " levels"));
    }
  }
  return nullptr;
}

std::string TomlLeafText(const toml::node& node) {
  return node.visit([](const auto& v) -> std::string {
    using T = std::remove_cvref_t<decltype(v)>;
    if constexpr (std::is_same_v<T, toml::value<std::string>>) {
      return v.get();
    } else if constexpr (std::is_same_v<T, toml::value<std::int64_t>> || std::is_same_v<T, toml::value<double>>) {
      return NumberText(v.get());
    } else if constexpr (std::is_same_v<T, toml::value<bool>>) {
      return v.get() ? "true" : "false";
    } else if constexpr (std::is_same_v<T, toml::table> || std::is_same_v<T, toml::array>) {
      // WalkToml handles tables and arrays before it gets here, but visit instantiates the lambda
      // for every node type, so they need a branch.
      return {};
    } else {
      std::ostringstream os;  // dates and times in their TOML form
      os << v;
      return os.str();
    }
  });
}

Error WalkTomlEntries(const toml::table& table, TreeBuilder& b);

// Recurses together with WalkTomlEntries. An early error return leaves maps or lists open in the
// builder, which does no harm because ParseToml then drops the builder without finishing it.
Error WalkToml(const toml::node& node, TreeBuilder& b) {
  if (const toml::table* table = node.as_table()) {
    if (Error err = b.BeginMap()) return err;
    if (Error err = WalkTomlEntries(*table, b)) return err;
    return b.EndMap();
  }
  if (const toml::array* array = node.as_array()) {
    if (Error err = b.BeginList()) return err;
    for (const toml::node& item : *array) {
      if (Error err = WalkToml(item, b)) return err;
    }
    return b.EndList();
  }
  return b.Scalar(TomlLeafText(node));
}

// Fills the map that is already open: the root when called from ParseToml, otherwise the one
// WalkToml has just begun.
Error WalkTomlEntries(const toml::table& table, TreeBuilder& b) {
  for (const auto& [key, node] : table) {
    if (Error err = b.Key(key.str())) return err;
    if (Error err = WalkToml(node, b)) return err;
  }
  return nullptr;
}

// ---- YAML

bool AllOf(std::string_view s, bool (*pred)(char)) {
  // Empty text is not a match, which keeps "0x", "0o" and a lone sign from being read as numbers.
  if (s.empty()) return false;
  for (char c : s) {
    if (!pred(c)) return false;
  }
  return true;
}
bool IsOctDigit(char c) { return c >= '0' && c <= '7'; }

// [-+]? ( \.[0-9]+ | [0-9]+ ( \. [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool IsYamlFloat(std::string_view s) {
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  std::string_view mantissa = s.substr(0, s.find_first_of("eE"));
  // The mantissa is shorter than the text only when an "e" was found. "1e5" splits into "1" and
  // "5"; "1e" leaves an empty exponent and is refused.
  if (mantissa.size() < s.size()) {
    std::string_view exponent = s.substr(mantissa.size() + 1);
    if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.remove_prefix(1);
    if (!AllOf(exponent, IsDigit)) return false;
  }
  const std::size_t dot = mantissa.find('.');
  if (dot == std::string_view::npos) return AllOf(mantissa, IsDigit);
  const std::string_view whole = mantissa.substr(0, dot), fraction = mantissa.substr(dot + 1);
  // Either side of the dot may be empty, but not both: "1." and ".5" are floats and "." is not.
  return (whole.empty() || AllOf(whole, IsDigit)) && (fraction.empty() || AllOf(fraction, IsDigit)) &&
         !(whole.empty() && fraction.empty());
}

// Takes the digits without sign or prefix, as from_chars accepts neither here. Returns nullopt
// when the value does not fit: above 64 unsigned bits, or below the smallest signed 64-bit integer
// when negative.
std::optional<std::string> IntegerText(std::string_view digits, int base, bool negative) {
  std::uint64_t n = 0;
  const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), n, base);
  if (res.ec != std::errc() || res.ptr != digits.data() + digits.size()) return std::nullopt;
  if (!negative || n == 0) return NumberText(n);
  // The magnitude of a negative number may be one more than INT64_MAX, so -9223372036854775808
  // passes and -9223372036854775809 does not.
  if (n > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
  return "-" + std::to_string(n);
}

// The YAML core schema's reading of a plain (unquoted, untagged) scalar:
// booleans, integers (decimal, 0x, 0o) and floats get their text form;
// anything else stays as written.
std::string PlainScalarText(const std::string& s) {
  static const std::string_view kTrue[] = {"true", "True", "TRUE"}, kFalse[] = {"false", "False", "FALSE"};
  for (std::string_view t : kTrue) {
    if (s == t) return "true";
  }
  for (std::string_view f : kFalse) {
    if (s == f) return "false";
  }
  std::string_view body = s;
  const bool negative = body.starts_with('-');
  if (negative || body.starts_with('+')) body.remove_prefix(1);
  std::optional<std::string> integer;
  // "0xFF" becomes "255" and "0o17" becomes "15". A leading zero alone does not mean octal: "007"
  // is read as decimal and gives "7", so a value that must keep its zeros has to be quoted.
  if (body.starts_with("0x") && AllOf(body.substr(2), IsHexDigit)) {
    integer = IntegerText(body.substr(2), 16, negative);
  } else if (body.starts_with("0o") && AllOf(body.substr(2), IsOctDigit)) {
    integer = IntegerText(body.substr(2), 8, negative);
  } else if (AllOf(body, IsDigit)) {
    integer = IntegerText(body, 10, negative);
  }
  if (integer) return *integer;
  // Also catches decimal integers that IntegerText refused as too large, which therefore become
  // floating-point text. An oversized hex or octal number does not match and stays as written.
  if (IsYamlFloat(s)) return NumberText(std::strtod(s.c_str(), nullptr));
  if (body == ".inf" || body == ".Inf" || body == ".INF") return negative ? "-inf" : "inf";
  if (s == ".nan" || s == ".NaN" || s == ".NAN") return "nan";
  return s;
}

// yaml-cpp counts lines and columns from 0, while messages count from 1.
std::string YamlErrorText(const YAML::Mark& mark, const std::string& message) {
  return "line " + std::to_string(mark.line + 1) + ", column " + std::to_string(mark.column + 1) + ": " + message;
}

Error WalkYamlEntries(const YAML::Node& map, TreeBuilder& b);

Error WalkYaml(const YAML::Node& node, TreeBuilder& b) {
  switch (node.Type()) {
    case YAML::NodeType::Map: {
      if (Error err = b.BeginMap()) return err;
      if (Error err = WalkYamlEntries(node, b)) return err;
      return b.EndMap();
    }
    case YAML::NodeType::Sequence: {
      if (Error err = b.BeginList()) return err;
      for (const YAML::Node& item : node) {
        if (Error err = WalkYaml(item, b)) return err;
      }
      return b.EndList();
    }
    case YAML::NodeType::Scalar:
      // yaml-cpp gives a plain scalar without a tag the tag "?". So 0x10 becomes "16", while a
      // quoted "0x10" or one with an explicit tag is kept as written.
      return b.Scalar(node.Tag() == "?" ? PlainScalarText(node.Scalar()) : node.Scalar());
    default:  // null or undefined
      return b.Scalar("");
  }
}

Error WalkYamlEntries(const YAML::Node& map, TreeBuilder& b) {
  for (const auto& entry : map) {
    const YAML::Node& key = entry.first;
    if (key.IsMap() || key.IsSequence()) return NewError(YamlErrorText(key.Mark(), "a key must be a scalar"));
    // Keys are normalised like values, so True and true name the same key. A null key becomes the
    // empty text.
    const std::string text = !key.IsScalar() ? "" : key.Tag() == "?" ? PlainScalarText(key.Scalar()) : key.Scalar();
    if (Error err = b.Key(text)) return err;
    if (Error err = WalkYaml(entry.second, b)) return err;
  }
  return nullptr;
}

}  // namespace

Result<Value> ParseJson(std::string_view text) {
  TreeBuilder builder;
  JsonEvents events(builder);
  try {
    // The fixed message is only for a parse that fails without a handler having stored a reason; a
    // stored one is returned below.
    if (!nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &events) && !events.err) {
      return NewError("malformed JSON");
    }
  } catch (const std::exception& e) {
    return NewError(e.what());
  }
  if (events.err) return events.err;
  return builder.Finish();
}

Result<Value> ParseToml(std::string_view text) {
  // Has to come before toml::parse: a stack overflow in the library is not an exception, so the
  // handlers below could not catch it.
  if (Error err = CheckTomlKeyDepth(text)) return err;
  TreeBuilder builder;
  try {
    const toml::table table = toml::parse(text);
    if (Error err = WalkTomlEntries(table, builder)) return err;
  } catch (const toml::parse_error& e) {
    const toml::source_position& at = e.source().begin;
    return NewError("line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": " +
                    std::string(e.description()));
  } catch (const std::exception& e) {
    return NewError(e.what());
  }
  return builder.Finish();
}

Result<Value> ParseYaml(std::string_view text) {
  TreeBuilder builder;
  try {
    const YAML::Node root = YAML::Load(std::string(text));
    if (root.IsMap()) {
      if (Error err = WalkYamlEntries(root, builder)) return err;
    } else if (!root.IsNull() && root.IsDefined()) {
      return NewError(YamlErrorText(root.Mark(), kNotAMap));
    }
  } catch (const YAML::DeepRecursion& e) {
    return NewError(YamlErrorText(e.mark, "nesting too deep"));
  } catch (const YAML::Exception& e) {
    // Uses `msg` and not what(), which already contains a position and would state it twice.
    return NewError(YamlErrorText(e.mark, e.msg));
  } catch (const std::exception& e) {
    return NewError(e.what());
  }
  return builder.Finish();
}

}  // namespace support::config
