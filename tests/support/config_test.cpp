/*
 * Exercises a reader that turns JSON, TOML, YAML, properties and HCL text into one tree of lowered
 * keys and text leaves. Syntax tests go through Parsed, which flattens the tree into sorted lines
 * or gives the error text, so one string comparison covers a whole input. File tests write into a
 * temporary directory and drive a Reader: it is given a file or directories to search, Load reads,
 * and lookups answer from the result. Variables reach the Reader through the map-backed FakeEnv.
 * The last group feeds hostile input and pins the limits on depth, number of values and size.
 */
#include "support/config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testsupport/tempdir.h"

namespace {

using support::config::Parse;
using support::config::Reader;
using support::config::Value;
using StringMap = std::map<std::string, std::string>;
using Env = std::map<std::string, std::string>;

// The map moves into the lambda, so the returned function owns its variables and may outlive the
// caller's argument. An unset name gives nullopt while a variable set to "" gives an empty text;
// the override tests depend on that difference.
support::config::Environment FakeEnv(Env vars) {
  return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// "a.b=c" lines of every leaf, in key order: a whole tree on one screen.
void FlattenInto(const Value& v, const std::string& prefix, std::string& out) {
  // Recurses into maps and writes a line per leaf, so a map without entries leaves no trace: "m":
  // {} in the JSON row of LeavesBecomeText adds nothing to the expected text.
  for (const auto& [key, child] : v.entries) {
    // Levels are joined with a dot, and a dot inside a key looks the same: the HCL key
    // key-with.dots_1 prints just like a map key-with that holds dots_1.
    const std::string path = prefix.empty() ? key : prefix + "." + key;
    if (child.is_map) {
      FlattenInto(child, path, out);
    } else {
      // The line break is added whatever the text ends with. A heredoc value that already ends in
      // one therefore shows up as two in the expected strings.
      out += path + "=" + child.text + "\n";
    }
  }
}

// The parsed tree as flattened lines, or the error text after "error: ".
std::string Parsed(const std::string& extension, const std::string& text) {
  // The "error: " prefix puts failures and trees in one string type, so a table row can expect
  // either without a second column.
  support::Result<Value> r = Parse(extension, text);
  if (!r.ok()) return "error: " + r.err->Error();
  std::string out;
  FlattenInto(r.value, "", out);
  return out;
}

// Gives a null error a visible text, so a comparison that fails prints the unexpected message
// instead of a bare pointer mismatch.
std::string ErrorText(const support::Error& err) { return err ? err->Error() : "<no error>"; }

// ---- One profile in all eight formats.

const StringMap kProfile = {
    {"dsn", "https://api.example.test/v1"},
    {"admintoken", "adm-1"},
    {"superadmintoken", "sup-2"},
    {"mfrtoken", "mfr-3"},
    {"retries", "5"},
    {"ratio", "1.5"},
    {"verbose", "true"},
};

// The texts spell the values of kProfile in different ways, and these must all become the same
// text: ratio is written 1.5, 1.50 and 15e-1, retries 5 and +5, verbose true and True.
struct FormatCase {
  std::string extension;
  std::string text;
};

// Key case differs on purpose: the reader lowers every level.
const FormatCase kFormatCases[] = {
    {"json", R"({"Development": {"DSN": "https://api.example.test/v1", "AdminToken": "adm-1",
      "superadmintoken": "sup-2", "mfrtoken": "mfr-3", "retries": 5, "ratio": 1.5, "verbose": true}})"},
    {"toml", R"([Development]
DSN = "https://api.example.test/v1"
AdminToken = "adm-1"
superadmintoken = 'sup-2'
mfrtoken = """mfr-3"""
retries = 5
ratio = 1.5
verbose = true
)"},
    {"yaml", R"(Development:
  DSN: https://api.example.test/v1
  AdminToken: adm-1
  superadmintoken: "sup-2"
  mfrtoken: 'mfr-3'
  retries: 5
  ratio: 1.50
  verbose: True
)"},
    {"yml", R"(development: {dsn: "https://api.example.test/v1", admintoken: adm-1, superadmintoken: sup-2,
  mfrtoken: mfr-3, retries: +5, ratio: 15e-1, verbose: true})"},
    {"properties", R"(# profile for development
Development.DSN=https://api.example.test/v1
development.AdminToken: adm-1
development.superadmintoken   sup-2
! another comment style
  development.mfrtoken = mfr-3
development.retries=5
development.ratio=1.5
development.verbose=true
)"},
    {"props", "development.dsn=https\\://api.example.test/v1\r\ndevelopment.admintoken=adm-\\\n    1\r\n"
              "development.superadmintoken=sup-2\ndevelopment.mfrtoken=mfr-3\ndevelopment.retries=5\n"
              "development.ratio=1.5\ndevelopment.verbose=true"},
    {"prop", "development.dsn=https://api.example.test/v1\ndevelopment.admintoken=adm-1\n"
             "development.superadmintoken=sup-2\ndevelopment.mfrtoken=mfr-3\ndevelopment.retries=5\n"
             "development.ratio=1.5\ndevelopment.verbose=true\n"},
    {"hcl", R"(# profile
Development {
  DSN = "https://api.example.test/v1"   // inline comment
  AdminToken = "adm-1"
  /* block
     comment */
  superadmintoken = "sup-2"
  mfrtoken = "mfr-3"
  retries = 5
  ratio = 1.5
  verbose = true
}
)"},
};

class ConfigFiles : public ::testing::Test {
 protected:
  // The framework builds a new fixture object for each test, so files do not leak from one test
  // into the next. Rows inside one test do share the directory.
  testsupport::TempDir dir_;
};

TEST_F(ConfigFiles, EveryFormatGivesTheSameProfile) {
  for (const FormatCase& c : kFormatCases) {
    SCOPED_TRACE(c.extension);
    // The extension alone tells the reader which syntax to use, so the file name is built from the
    // row. The three spellings yaml and yml, or properties and props, lead to the same result.
    const std::string path = dir_.Write("profile." + c.extension, c.text);
    Reader r(FakeEnv({}));
    r.UseFile(path);
    ASSERT_EQ(ErrorText(r.Load()), "<no error>");
    EXPECT_EQ(r.FileUsed(), path);
    EXPECT_TRUE(r.Has("development"));
    EXPECT_TRUE(r.Has("Development"));
    // Three spellings of the same key are asked for here: stored keys are lowered and so is the
    // key of a lookup.
    EXPECT_EQ(r.TextMap("DEVELOPMENT"), kProfile);
    EXPECT_EQ(r.MapKeys(), std::vector<std::string>{"development"});
    EXPECT_FALSE(r.Has("production"));
    // nullopt means that the key is not there at all. A key that is there but holds a text gives
    // an empty map instead, as the lookup tests below show.
    EXPECT_EQ(r.TextMap("production"), std::nullopt);
  }
}

// ---- Leaf texts and the shared tree rules, format by format.

TEST(ConfigValues, LeavesBecomeText) {
  // Null becomes an empty text, and numbers take their shortest form: 2.50 gives 2.5 and 1e3 gives
  // 1000. Lists are joined with commas, inner lists are spread out and maps in them dropped, while
  // a null keeps its place: ["x", 1, [2.0, true], {"dropped": 1}, null] gives "x,1,2,true,".
  // Quoted or tagged YAML stays as written, so '1.50' keeps its zero. An HCL integer too long for
  // 64 bits is read as a float, hence the rounded 100000000000000000000.
  struct Case {
    std::string extension, text, want;
  } cases[] = {
      {"json", R"({"a": {"n": null, "i": -7, "big": 18446744073709551615, "f": 2.50, "e": 1e3,
        "t": false, "list": ["x", 1, [2.0, true], {"dropped": 1}, null], "empty": [], "m": {}}})",
       "a.big=18446744073709551615\na.e=1000\na.empty=\na.f=2.5\na.i=-7\na.list=x,1,2,true,\na.n=\na.t=false\nb=\n"},
      {"yaml", "a:\n  n: ~\n  n2:\n  i: -0x1F\n  o: 0o17\n  f: .5\n  inf: -.inf\n  q: \"5\"\n  s: '1.50'\n"
               "  list:\n    - x\n    - [1, 2]\n    - {dropped: 1}\n  tag: !!str 1.50\n  word: yes\n"
               "  int: 007\n",
       "a.f=0.5\na.i=-31\na.inf=-inf\na.int=7\na.list=x,1,2\na.n=\na.n2=\na.o=15\na.q=5\na.s=1.50\n"
       "a.tag=1.50\na.word=yes\n"},
      {"toml", "[a]\nd = 1979-05-27\nt = 07:32:00\ndt = 1979-05-27T07:32:00Z\nlist = [1, \"x\", [2]]\n"
               "f = 1e2\nneg = -0.0\n[a.sub]\nk = 'v'\n",
       "a.d=1979-05-27\na.dt=1979-05-27T07:32:00Z\na.f=100\na.list=1,x,2\na.neg=-0\na.sub.k=v\na.t=07:32:00\n"},
      {"hcl", "a {\n  neg = -12\n  f = 1.25e1\n  list = [\"x\", 2, [true]]\n  n = null\n  big = 99999999999999999999\n}",
       "a.big=100000000000000000000\na.f=12.5\na.list=x,2,true\na.n=\na.neg=-12\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    std::string text = c.text;
    // Inserts a second top-level key just before the brace that closes the document, so a null is
    // also tried outside the nested map. It accounts for the "b=" line in that row.
    if (c.extension == "json") text.insert(text.size() - 1, R"(, "b": null)");
    EXPECT_EQ(Parsed(c.extension, text), c.want);
  }
}

// Two maps under the same lowered key are merged entry by entry; when one side is a leaf, the
// later one replaces the earlier. "Later" means later in the file: sorting the raw JSON keys first
// would put "X" before "x" and let the map win, but the row expects x=leaf. The properties row
// tries both directions, leaf over map with x and map over leaf with y.
TEST(ConfigValues, RepeatedKeysMergeMapsAndOtherwiseTheLastWins) {
  struct Case {
    std::string extension, text, want;
  } cases[] = {
      {"json", R"({"Dev": {"a": 1, "b": 1}, "dev": {"b": 2}, "x": {"k": 1}, "X": "leaf"})", "dev.a=1\ndev.b=2\nx=leaf\n"},
      {"properties", "dev.a=1\ndev.b=1\nDEV.b=2\nx.k=1\nx=leaf\ny=leaf\ny.k=1\n", "dev.a=1\ndev.b=2\nx=leaf\ny.k=1\n"},
      {"hcl", "dev { a = 1 }\ndev { b = 2 }\nDev = { a = 3 }\n", "dev.a=3\ndev.b=2\n"},
      {"yaml", "dev: {a: 1, b: 1}\nDEV: {b: 2}\n", "dev.a=1\ndev.b=2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(Parsed(c.extension, c.text), c.want);
  }
}

TEST(ConfigValues, PropertiesSyntax) {
  struct Case {
    std::string text, want;
  } cases[] = {
      {"a=1\nb:2\nc 3\nd\te\nf\n", "a=1\nb=2\nc=3\nd=e\nf=\n"},
      {"a = x = y\nb : : z\nc  =  \n", "a=x = y\nb=: z\nc=\n"},                  // only the first separator counts
      {"  # comment\n\t! comment\n\n   \nk=v # not a comment\n", "k=v # not a comment\n"},
      {"k=one \\\n    two \\\n\tthree\n", "k=one two three\n"},                  // continuation drops the indent
      {"k=ends in backslash\\\\\nj=next\n", "j=next\nk=ends in backslash\\\n"},  // even count: no continuation
      {"k=a\\tb\\nc\\rd\\fe\\\\f\\qg\n", "k=a\tb\nc\rd\fe\\fqg\n"},
      {"k=\\u00e9\\u20AC\\uD83D\\uDE00\n", "k=\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n"},
      {"my\\ key\\=x\\:y=v\n", "my key=x:y=v\n"},
      {"a.b.c=1\na.b.d=2\na.e=3\n", "a.b.c=1\na.b.d=2\na.e=3\n"},
      {"r=1\rs=2\r\nt=3", "r=1\ns=2\nt=3\n"},
      {"k=last line continues\\", "k=last line continues\n"},
      {"k=bad \\u12G4\n", "error: line 1, column 1: malformed \\uxxxx escape"},
      {"ok=1\n  k=\\uD800\n", "error: line 2, column 3: \\u escape of a lone surrogate"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parsed("properties", c.text), c.want) << c.text;
}

TEST(ConfigValues, HclSyntax) {
  // A block and an assigned object give the same tree, and each label of a block adds a level:
  // service "api" "eu" becomes service.api.eu. An error position depends on the fault: an open
  // string is reported where the input ends, column 10 for the nine characters of a = "open, but
  // an open comment where it starts, column 5. An unknown escape points at the letter after the
  // backslash. Windows line ends inside a heredoc come out as plain ones.
  struct Case {
    std::string text, want;
  } cases[] = {
      {"a = 1\nb = \"two\", c = true", "a=1\nb=two\nc=true\n"},
      {"dev { x = 1 }\nprod = { x = 2 }", "dev.x=1\nprod.x=2\n"},
      {"service \"api\" \"eu\" { port = 443 }", "service.api.eu.port=443\n"},
      {"\"quoted key\" = \"v\"\nkey-with.dots_1 = \"w\"", "key-with.dots_1=w\nquoted key=v\n"},
      {"s = \"q\\\"b\\\\n\\n\\t\\u00e9\\U0001F600 ${var}\"", "s=q\"b\\n\n\t\xC3\xA9\xF0\x9F\x98\x80 ${var}\n"},
      {"a { b { c { d = \"deep\" } } }", "a.b.c.d=deep\n"},
      {"h = <<EOF\nline 1\n  line 2\nEOF\nafter = 1", "after=1\nh=line 1\n  line 2\n\n"},
      {"h = <<-EOT\n    one\n      two\n    EOT\n", "h=one\n  two\n\n"},
      {"h = <<EOF\r\nwindows\r\nEOF\r\n", "h=windows\n\n"},
      {"h = <<EOF x\n", "error: line 1, column 10: malformed heredoc anchor"},
      {"list = [\n  \"a\",  # comment\n  \"b\",\n]\n", "list=a,b\n"},
      {"# only\n// comments\n/* here */", ""},
      {"a = \"open", "error: line 1, column 10: string not terminated"},
      {"a = \"bad \\q\"", "error: line 1, column 11: unknown escape sequence"},
      {"a {\n  b = 1\n", "error: line 3, column 1: expected '}'"},
      {"a = 1 }", "error: line 1, column 7: unexpected '}'"},
      {"a = /* open", "error: line 1, column 5: comment not terminated"},
      {"a = 1.2.3", "error: line 1, column 5: malformed number"},
      {"a = -", "error: line 1, column 5: malformed number"},
      {"a = word", "error: line 1, column 5: expected a value"},
      {"a 1", "error: line 1, column 3: expected '=' or '{' after a key"},
      {"a = [1 2]", "error: line 1, column 8: expected ',' or ']'"},
      {"a = \"\\uD800\"", "error: line 1, column 8: invalid unicode escape"},
      {"h = <<EOF\nno end\n", "error: line 3, column 1: heredoc not terminated"},
      {"= 1", "error: line 1, column 1: expected a key"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parsed("hcl", c.text), c.want) << c.text;
}

// A table per HCL construct: each row is a file and its flattened tree or error.
struct HclCase {
  // The text is what the file holds and want what Parsed returns, an "error: " line included.
  std::string text, want;
};

// Uses EXPECT, so a bad row does not hide those after it, and prints the input because the
// comparison alone would not show which row failed.
void ExpectHcl(const std::vector<HclCase>& cases) {
  for (const HclCase& c : cases) EXPECT_EQ(Parsed("hcl", c.text), c.want) << c.text;
}

// From "${" to its matching brace the text is copied with its backslashes, and quotes inside do
// not end the outer string. Inner braces are counted: in "${a {b}" the one closing brace ends the
// inner pair, so "${" is reported as open, at its own column 6. Copied does not mean unchecked, as
// \q is refused inside as well.
TEST(ConfigValues, HclInterpolationsAreKeptAsWritten) {
  ExpectHcl({
      {R"(bar = "${file("bing/bong.txt")}")", "bar=${file(\"bing/bong.txt\")}\n"},
      {R"(k = "${HH\\:mm\\:ss}")", "k=${HH\\\\:mm\\\\:ss}\n"},
      {R"(k = "${replace(var.x, "\"", "{}")} done")", "k=${replace(var.x, \"\\\"\", \"{}\")} done\n"},
      {R"(token = "a${b}c$${d}{e}}\n")", "token=a${b}c$${d}{e}}\n\n"},  // escapes outside are still read
      {"k = \"${a +\n  b}\"", "k=${a +\n  b}\n"},                         // a line break inside does not end it
      {R"("${key}" = 1)", "${key}=1\n"},
      {R"(k = "${")", "error: line 1, column 6: string not terminated: '${' is never closed"},
      {"k = \"${a}\nb\"", "error: line 1, column 10: string not terminated"},
      {R"(k = "${a {b}")", "error: line 1, column 6: string not terminated: '${' is never closed"},
      {R"(k = "${a\q}")", "error: line 1, column 10: unknown escape sequence"},
  });
}

// Byte escapes are put together first and the finished string is then checked as UTF-8: \xc3\xA9
// passes as one character, while \xff or a lone \303 is refused at column 5, the opening quote.
// The other errors point behind the backslash, since the fault lies in one escape. Octal stops at
// 377, which is 255; \400 would be 256 and not fit a byte.
TEST(ConfigValues, HclEscapes) {
  ExpectHcl({
      {R"(k = "\a\b\f\v|\"\\")", "k=\a\b\f\v|\"\\\n"},
      {R"(k = "\r|\n|\t")", "k=\r|\n|\t\n"},
      {R"(k = "\x41\x7e \xc3\xA9")", "k=A~ \xC3\xA9\n"},
      {R"(k = "\101\060 \303\251")", "k=A0 \xC3\xA9\n"},
      {R"(k = "\u00e9\u20AC \U0001F600")", "k=\xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80\n"},
      {R"(k = "\xff")", "error: line 1, column 5: string escapes give invalid UTF-8"},
      {R"(k = "\303")", "error: line 1, column 5: string escapes give invalid UTF-8"},
      {R"(k = "\x4")", "error: line 1, column 8: invalid \\x escape: expected two hexadecimal digits"},
      {R"(k = "\xg0")", "error: line 1, column 8: invalid \\x escape: expected two hexadecimal digits"},
      {R"(k = "\400")", "error: line 1, column 7: invalid octal escape: expected three octal digits up to 377"},
      {R"(k = "\12")", "error: line 1, column 7: invalid octal escape: expected three octal digits up to 377"},
      {R"(k = "\08")", "error: line 1, column 7: invalid octal escape: expected three octal digits up to 377"},
      {R"(k = "\u12")", "error: line 1, column 8: invalid unicode escape"},
      {R"(k = "\UDC000000")", "error: line 1, column 8: invalid unicode escape"},
      {R"(k = "\'")", "error: line 1, column 7: unknown escape sequence"},
  });
}

// A closing marker counts only when it is alone on its line apart from indentation, so EOF2 and
// xEOF are content. The line break before the marker belongs to the value, but with no line
// between the markers the value is empty. The last marker may end the file without a line break. A
// hyphen does not belong to an anchor: EOF-1 is refused at column 10, the hyphen itself.
TEST(ConfigValues, HclHeredocs) {
  ExpectHcl({
      // <<- removes the closing marker's indentation, not the smallest one.
      {"h = <<-EOT\n      one\n        two\n    EOT\n", "h=  one\n    two\n\n"},
      {"h = <<-EOT\n\t\tone\n\t\t\ttwo\n\t\tEOT\n", "h=one\n\ttwo\n\n"},
      {"h = <<-EOT\n  one\nEOT\n", "h=  one\n\n"},
      // A line indented less than the marker, an empty one included, leaves all as written.
      {"h = <<-EOT\n    one\n  two\n    EOT\n", "h=    one\n  two\n\n"},
      {"h = <<-EOT\n    one\n\n    two\n    EOT\n", "h=    one\n\n    two\n\n"},
      {"h = <<-EOT\n    one\n\ttwo\n    EOT\n", "h=    one\n\ttwo\n\n"},
      // Plain << keeps every line; its marker may be indented too.
      {"h = <<EOF\n  x\n  EOF\n", "h=  x\n\n"},
      {"h = <<EOF\nEOF2\nxEOF\nEOF\nk = 1", "h=EOF2\nxEOF\n\nk=1\n"},
      {"h = <<EOF\nEOF\n", "h=\n"},
      {"h = <<END_1\nx\nEND_1", "h=x\n\n"},
      {"h = <<EOF-1\nx\nEOF-1\n", "error: line 1, column 10: malformed heredoc anchor"},
      {"h = <<-\nx\n", "error: line 1, column 8: malformed heredoc anchor"},
  });
}

// A leading zero makes an integer octal, so 042 is 4 * 8 + 2 = 34 and 09 is malformed, but a
// fraction or exponent keeps it decimal: 0159.5 stays 159.5. The range is that of a signed 64-bit
// integer with the sign taken into account: -0x8000000000000000 is the smallest value and
// accepted, the same digits without the minus are one above the largest and refused.
TEST(ConfigValues, HclNumbers) {
  ExpectHcl({
      {"a = 0x42\nb = 0XfF\nc = -0x42", "a=66\nb=255\nc=-66\n"},
      {"a = 042\nb = -042\nc = 00\nd = 0", "a=34\nb=-34\nc=0\nd=0\n"},
      {"a = 42\nb = 0159.5\nc = 01e2\nd = 0.25", "a=42\nb=159.5\nc=100\nd=0.25\n"},  // floats stay decimal
      {"a = 0x7fffffffffffffff\nb = -0x8000000000000000", "a=9223372036854775807\nb=-9223372036854775808\n"},
      {"a = 0777777777777777777777\nb = -01000000000000000000000",
       "a=9223372036854775807\nb=-9223372036854775808\n"},
      {"a = 0x8000000000000000", "error: line 1, column 5: number out of range"},
      {"a = 01000000000000000000000", "error: line 1, column 5: number out of range"},
      {"a = 09", "error: line 1, column 5: malformed octal number"},
      {"a = 0x", "error: line 1, column 5: malformed number"},
      {"a = -0xg", "error: line 1, column 5: malformed number"},
      {"a = 0x1.5", "error: line 1, column 5: malformed number"},
      {"a = 0x1f_", "error: line 1, column 5: malformed number"},
  });
}

// Bare labels count like quoted ones, and quoted and bare may be mixed. After a label only a block
// may follow, so an "=" there is an error at the place of the "=", even when it stands on a later
// line as in the last row.
TEST(ConfigValues, HclKeysAndLabels) {
  ExpectHcl({
      {"\xC3\xA4\xC3\xB6\xC3\xBC = 1", "\xC3\xA4\xC3\xB6\xC3\xBC=1\n"},                            // äöü
      {"\xE6\x97\xA5\xE6\x9C\xAC = \"x\"", "\xE6\x97\xA5\xE6\x9C\xAC=x\n"},                        // 日本
      {"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87 { a\xC3\xA9-1.b = 2 }", "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87.a\xC3\xA9-1.b=2\n"},
      {"\xE2\x82\xAC = 1", "error: line 1, column 1: expected a key"},  // € is no letter
      {"a \xE2\x82\xAC", "error: line 1, column 3: expected '=' or '{' after a key"},
      {"foo bar { x = 1 }\nfoo \"baz\" qux { y = 2 }", "foo.bar.x=1\nfoo.baz.qux.y=2\n"},
      {"foo bar = {}", "error: line 1, column 9: expected '{' after a label, saw '='"},
      {"foo \"bar\" = 1", "error: line 1, column 11: expected '{' after a label, saw '='"},
      {"a {\n  foo bar\n    = 1\n}", "error: line 3, column 5: expected '{' after a label, saw '='"},
  });
}

// One byte order mark is no content in any format; a second one is.
TEST(ConfigValues, ByteOrderMark) {
  // The mark's three bytes, put in front by concatenation so that each row shows whether it has
  // one mark or two.
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string extension, text, want;
  } cases[] = {
      {"toml", bom + "a = 1\n", "a=1\n"},
      {"json", bom + "{\"a\": 1}", "a=1\n"},
      {"yaml", bom + "a: 1\n", "a=1\n"},
      {"properties", bom + "a=1\n", "a=1\n"},
      {"hcl", bom + "a = 1\n", "a=1\n"},
      {"toml", bom + bom + "a = 1\n",
       "error: line 1, column 1: Error while parsing root table: expected space or tab, saw '\\uFEFF'"},
      {"hcl", bom + bom + "a = 1\n", "error: line 1, column 1: expected a key"},
      // Positions count from after the mark.
      {"toml", bom + "a = \"\xFF\"\n", "error: line 1, column 6: invalid UTF-8"},
      {"toml", bom + "a = 1 b\n",
       "error: line 1, column 7: Error while parsing key-value pair: expected a comment or whitespace, saw 'b'"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parsed(c.extension, c.text), c.want) << c.extension << ": " << c.text;
}

// ---- Finding the file.

class ConfigSearch : public ::testing::Test {
 protected:
  // The member initialisers have run by now, so both paths are set; an empty home and work then
  // exist before any test body starts.
  ConfigSearch() {
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(work_);
  }
  // Searches home, then work, like the front end does.
  std::string Found() {
    // HOME points into the temporary directory, so a profile in the real home of whoever runs the
    // tests cannot be found.
    Reader r(FakeEnv({{"HOME", home_}}));
    r.SetBaseName(".quorctl");
    r.AddSearchDir("$HOME");
    r.AddSearchDir(work_);
    if (support::Error err = r.Load()) return "error: " + err->Error();
    // Cuts the temporary path and the slash after it, so a row can expect "home/.quorctl.yaml"
    // although the directory differs from run to run.
    return r.FileUsed().substr(dir_.path().size() + 1);
  }

  // Must stay the first member: home_ and work_ are initialised from it, and members are
  // initialised in the order of declaration.
  testsupport::TempDir dir_;
  std::string home_ = dir_.File("home");
  std::string work_ = dir_.File("work");
};

TEST_F(ConfigSearch, HomeComesFirstThenExtensionOrder) {
  const std::string profile = "development:\n  dsn: x\n";
  // The directory decides before the extension does: home with hcl, the last choice, beats work
  // with json, the first. An unknown extension, a missing one and a name without the leading dot
  // are passed over, so the last row ends up in work.
  struct Case {
    std::vector<std::string> files;
    std::string want;
  } cases[] = {
      {{"work/.quorctl.yaml"}, "work/.quorctl.yaml"},
      {{"work/.quorctl.json", "home/.quorctl.hcl"}, "home/.quorctl.hcl"},
      {{"home/.quorctl.yml", "home/.quorctl.yaml"}, "home/.quorctl.yaml"},
      {{"home/.quorctl.hcl", "home/.quorctl.prop", "home/.quorctl.props", "home/.quorctl.properties"},
       "home/.quorctl.properties"},
      {{"home/.quorctl.prop", "home/.quorctl.hcl"}, "home/.quorctl.prop"},
      {{"home/.quorctl.yml", "home/.quorctl.toml", "home/.quorctl.json"}, "home/.quorctl.json"},
      {{"home/.quorctl.ini", "home/.quorctl", "home/quorctl.yaml", "work/.quorctl.toml"}, "work/.quorctl.toml"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(home_);
    std::filesystem::remove_all(work_);
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(work_);
    for (const std::string& f : c.files) {
      // Every file holds valid text for its own format.
      const std::string ext = f.substr(f.rfind('.') + 1);
      // Found parses the file it picks, so text in the wrong syntax would turn a right choice into
      // an error. The prefix "prop" covers properties, props and prop; the rest, ini and the bare
      // name included, get YAML.
      const std::string text = ext == "json"   ? R"({"development": {"dsn": "x"}})"
                               : ext == "toml" ? "[development]\ndsn = 'x'\n"
                               : ext == "hcl"  ? "development { dsn = \"x\" }\n"
                               : ext.starts_with("prop") ? "development.dsn=x\n"
                                                         : profile;
      dir_.Write(f, text);
    }
    EXPECT_EQ(Found(), c.want) << c.files[0];
  }
}

TEST_F(ConfigSearch, OnlyRegularFilesCount) {
  // A directory with the name that would be tried first. It must be skipped without an error, so
  // that the toml file after it is still reached.
  std::filesystem::create_directories(home_ + "/.quorctl.json");
  dir_.Write("home/.quorctl.toml", "[development]\ndsn = 'x'\n");
  EXPECT_EQ(Found(), "home/.quorctl.toml");
}

TEST_F(ConfigSearch, NothingFoundNamesTheBaseNameAndTheDirectories) {
  // Both directories exist but are empty. The message lists them in the order they were added,
  // with a blank between them.
  EXPECT_EQ(Found(), "error: Config File \".quorctl\" Not Found in \"[" + home_ + " " + work_ + "]\"");
}

TEST_F(ConfigSearch, DirectoriesAreExpandedMadeAbsoluteCleanedAndDeduplicated) {
  const std::string cwd = std::filesystem::current_path().string();
  // The listed directories are the only view of what AddSearchDir made of its input, so each row
  // is read from the error text. "${HOME}/./cfg/../" becomes "/home/alice//./cfg/../", is cleaned
  // to "/home/alice" and then equals the second entry, which is dropped. An unset variable expands
  // to nothing: "$HOME/$UNSET/x" gives "/h/x". A lone "$" and an unclosed "${X" stay as written
  // and count as relative names.
  struct Case {
    Env env;
    std::vector<std::string> dirs;
    std::string want;
  } cases[] = {
      {{{"HOME", "/home/alice"}}, {"$HOME", "."}, "[/home/alice " + cwd + "]"},
      {{{"HOME", "/home/alice/"}}, {"${HOME}/./cfg/../", "/home/alice"}, "[/home/alice]"},
      {{}, {"$HOME"}, "[" + cwd + "]"},  // unset HOME expands to nothing: the working directory
      {{{"HOME", "/h"}}, {"$HOME/$UNSET/x", "rel/dir"}, "[/h/x " + cwd + "/rel/dir]"},
      {{{"X", "/srv"}}, {"$X$X", "$", "${X"}, "[/srv/srv " + cwd + "/$ " + cwd + "/${X]"},
  };
  for (const Case& c : cases) {
    Reader r(FakeEnv(c.env));
    // A name that no directory should hold, because these rows search real places such as the
    // working directory and Load has to fail.
    r.SetBaseName(".quorctl-test-never-there");
    for (const std::string& d : c.dirs) r.AddSearchDir(d);
    EXPECT_EQ(ErrorText(r.Load()),
              "Config File \".quorctl-test-never-there\" Not Found in \"" + c.want + "\"")
        << c.dirs[0];
  }
}

TEST_F(ConfigSearch, ExplicitFileWinsOverTheSearch) {
  // A file that the search would find, so the result shows which of the two ways was taken.
  dir_.Write("home/.quorctl.yaml", "development:\n  dsn: from-home\n");
  const std::string explicit_file = dir_.Write("work/other.yaml", "development:\n  dsn: from-flag\n");
  Reader r(FakeEnv({{"HOME", home_}}));
  r.SetBaseName(".quorctl");
  r.AddSearchDir("$HOME");
  r.UseFile(explicit_file);
  ASSERT_EQ(ErrorText(r.Load()), "<no error>");
  EXPECT_EQ(r.FileUsed(), explicit_file);
  // Compares the whole map: the explicit file replaces the search, and nothing of the home profile
  // is merged in.
  EXPECT_EQ(r.TextMap("development"), (StringMap{{"dsn", "from-flag"}}));
}

// ---- Failure texts of Load.

TEST_F(ConfigFiles, FailureTexts) {
  const std::string d = dir_.path();
  dir_.Write("plain.ini", "a=1\n");
  dir_.Write("noext", "a=1\n");
  dir_.Write("tar.gz", "a=1\n");
  std::filesystem::create_directories(d + "/folder.yaml");
  // A valid file that serves as a wrong parent: opening file.yaml/x.yaml makes the system answer
  // "not a directory".
  dir_.Write("file.yaml", "a: 1\n");
  dir_.Write("bad.json", "{\"a\": }");
  dir_.Write("bad.properties", "k=\\uZZZZ\n");
  dir_.Write("bad.hcl", "a = {");
  dir_.Write("bad.toml", "a = \n");
  dir_.Write("bad.yaml", "a: [1, 2\n");
  dir_.Write("list.json", "[1, 2]");
  dir_.Write("scalar.yaml", "just text\n");
  // A single Latin-1 byte for é. It is the ninth byte of its line, which is the column the error
  // gives.
  dir_.Write("notutf8.yml", "a:\n  b: caf\xE9\n");
  // The texts have three origins: the type check, the system's open or read with the path in
  // front, and the parser behind "While parsing config: ". Where the input simply ends, the
  // position is just past its last character, column 6 for the five characters of "a = {".
  struct Case {
    std::string file, want;
  } cases[] = {
      {"plain.ini", "Unsupported Config Type \"ini\""},
      {"noext", "Unsupported Config Type \"\""},
      {"tar.gz", "Unsupported Config Type \"gz\""},
      {"missing.ini", "Unsupported Config Type \"ini\""},  // the type is checked before the file is opened
      {"folder.yaml/x", "Unsupported Config Type \"\""},
      {"missing.yaml", "open " + d + "/missing.yaml: no such file or directory"},
      {"file.yaml/x.yaml", "open " + d + "/file.yaml/x.yaml: not a directory"},
      {"folder.yaml", "read " + d + "/folder.yaml: is a directory"},
      {"bad.json",
       "While parsing config: parse error at line 1, column 7: syntax error while parsing value - unexpected '}'; "
       "expected '[', '{', or a literal"},
      {"bad.properties", "While parsing config: line 1, column 1: malformed \\uxxxx escape"},
      {"bad.hcl", "While parsing config: line 1, column 6: expected '}'"},
      {"bad.toml", "While parsing config: line 1, column 5: Error while parsing key-value pair: expected value, saw '\\n'"},
      {"bad.yaml", "While parsing config: line 2, column 1: end of sequence flow not found"},
      {"list.json", "While parsing config: the top level is not a map of keys"},
      {"scalar.yaml", "While parsing config: line 1, column 1: the top level is not a map of keys"},
      {"notutf8.yml", "While parsing config: line 2, column 9: invalid UTF-8"},
  };
  for (const Case& c : cases) {
    Reader r(FakeEnv({}));
    r.UseFile(d + "/" + c.file);
    EXPECT_EQ(ErrorText(r.Load()), c.want) << c.file;
    // Several of the broken files hold a key a, so this shows that a failed Load leaves no partly
    // read tree behind.
    EXPECT_FALSE(r.Has("a")) << c.file;
  }
}

TEST_F(ConfigFiles, PermissionDeniedIsTheSystemText) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string path = dir_.Write("locked.yaml", "a: 1\n");
  // Mode 0 takes the right to read from the owner too. Only root would get past it, hence the skip
  // above.
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  Reader r(FakeEnv({}));
  r.UseFile(path);
  EXPECT_EQ(ErrorText(r.Load()), "open " + path + ": permission denied");
}

// ---- Environment override.

TEST_F(ConfigFiles, EnvironmentOverridesLookedUpKeys) {
  const std::string path = dir_.Write("c.yaml", "development:\n  dsn: https://file\nproduction:\n  dsn: https://p\n");
  // automatic says whether overrides are enabled, set whether Has must find the key. For want,
  // nullopt is a key that is not there and StringMap{} one that is there as a plain text: with
  // STAGING=x the key staging exists although the file does not mention it.
  struct Case {
    Env env;
    bool automatic;
    std::string key;
    bool set;
    std::optional<StringMap> want;
  } cases[] = {
      // The variable named like the key in upper case makes the entry a text: no profile map.
      {{{"DEVELOPMENT", "x"}}, true, "development", true, StringMap{}},
      {{{"DEVELOPMENT", "x"}}, true, "Development", true, StringMap{}},
      {{{"STAGING", "x"}}, true, "staging", true, StringMap{}},
      // Empty variables, lower-case names and nested keys do not override.
      {{{"DEVELOPMENT", ""}}, true, "development", true, StringMap{{"dsn", "https://file"}}},
      {{{"development", "x"}}, true, "development", true, StringMap{{"dsn", "https://file"}}},
      {{{"DSN", "https://env"}, {"DEVELOPMENT_DSN", "https://env"}}, true, "development", true,
       StringMap{{"dsn", "https://file"}}},
      // Without EnableEnvironmentOverrides the environment is not asked.
      {{{"DEVELOPMENT", "x"}}, false, "development", true, StringMap{{"dsn", "https://file"}}},
      {{{"STAGING", "x"}}, false, "staging", false, std::nullopt},
      {{{"DEVELOPMENT", "x"}}, true, "production", true, StringMap{{"dsn", "https://p"}}},
  };
  for (const Case& c : cases) {
    // Reading the first variable needs a non-empty map, so a row added here must set at least one.
    SCOPED_TRACE(c.key + (c.automatic ? " automatic" : " off") + " " + c.env.begin()->first);
    Reader r(FakeEnv(c.env));
    r.UseFile(path);
    if (c.automatic) r.EnableEnvironmentOverrides();
    ASSERT_EQ(r.Load(), nullptr);
    // Has and TextMap are asked for the same key because an override has to reach both: the key
    // counts as present, yet it has no entries.
    EXPECT_EQ(r.Has(c.key), c.set);
    EXPECT_EQ(r.TextMap(c.key), c.want);
  }
}

TEST_F(ConfigFiles, LookupsLowerTheKeyAndStepIntoNestedMaps) {
  // The top level holds a nested map and a plain text next to each other, so one file serves
  // lookups that find a map, a leaf or nothing.
  const std::string path = dir_.Write("c.json", R"({"Development": {"DSN": "https://x", "Nested": {"K": "v"}},
    "flat": "text"})");
  Reader r(FakeEnv({}));
  r.UseFile(path);
  ASSERT_EQ(r.Load(), nullptr);
  // A nested map appears in its parent's map as an empty text, so its key is not lost; its entries
  // are reached with a dotted key, as in the next check.
  EXPECT_EQ(r.TextMap("development"), (StringMap{{"dsn", "https://x"}, {"nested", ""}}));
  EXPECT_EQ(r.TextMap("DEVELOPMENT.nested"), (StringMap{{"k", "v"}}));
  EXPECT_TRUE(r.Has("development.dsn"));
  // Stepping on from a leaf finds nothing and is no error.
  EXPECT_FALSE(r.Has("development.dsn.more"));
  EXPECT_FALSE(r.Has("development.missing"));
  EXPECT_EQ(r.TextMap("flat"), StringMap{});  // not a map: an empty one
  EXPECT_EQ(r.TextMap("development.dsn"), StringMap{});
}

// The profiles a completion offers: maps only, lowered, in key order, and the
// environment's overrides do not hide or add any.
TEST_F(ConfigFiles, MapKeysAreTheProfilesOfTheFile) {
  const std::string path = dir_.Write("c.yaml", "Staging: {dsn: x}\nflat: text\nDevelopment:\n  dsn: y\n"
                                                "\"with space\": {dsn: z}\nempty: {}\n");
  // With overrides on, these variables would turn a lookup of development into a text and make
  // production exist. MapKeys is expected to report the file alone, so neither may change the
  // list.
  Reader r(FakeEnv({{"DEVELOPMENT", "text"}, {"PRODUCTION", "text"}}));
  r.UseFile(path);
  r.EnableEnvironmentOverrides();
  EXPECT_EQ(r.MapKeys(), std::vector<std::string>{});  // nothing read yet
  ASSERT_EQ(r.Load(), nullptr);
  // flat is left out because it is a text, while empty stays, since a map without entries is still
  // a map.
  EXPECT_EQ(r.MapKeys(), (std::vector<std::string>{"development", "empty", "staging", "with space"}));
}

// ---- Hostile files: an error, quickly, never a crash.

std::string Repeat(std::string_view piece, std::size_t n) {
  std::string out;
  // The final size is reserved at once, which keeps the strings of 100,000 pieces below from being
  // copied again and again as they grow.
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(ConfigLimits, DeepNestingIsRefusedInEveryFormat) {
  // A hundred times the limit of 1000, so a reader that recursed once per level without counting
  // would be in danger of exhausting the stack.
  constexpr std::size_t kDeep = 100'000;
  // Depth comes from more than brackets: dotted keys, table headers and HCL labels add levels as
  // well. Levels add up too: a header of 601 parts with a key of 601 parts goes over 1000 although
  // neither does alone. Dots between digits, as in "1.1 . ", count when they are part of a key. A
  // TOML list 300 deep is below the reader's limit but meets the library's.
  struct Case {
    std::string extension, text, want;
  } cases[] = {
      {"json", "{\"a\": " + Repeat("[", kDeep) + Repeat("]", kDeep) + "}", "nesting deeper than 1000 levels"},
      {"json", Repeat("{\"a\": ", kDeep) + "1" + Repeat("}", kDeep), "nesting deeper than 1000 levels"},
      {"yaml", "a: " + Repeat("[", kDeep) + Repeat("]", kDeep), "nesting too deep"},
      {"yaml", Repeat("{a: ", kDeep) + "1" + Repeat("}", kDeep), "nesting too deep"},
      {"yml", Repeat("- ", kDeep) + "x\n", "nesting too deep"},
      {"toml", "a = " + Repeat("[", kDeep) + Repeat("]", kDeep), "nesting deeper than 1000 levels"},
      {"toml", "a = " + Repeat("{b = ", kDeep) + "1" + Repeat("}", kDeep), "nesting deeper than 1000 levels"},
      {"toml", "a = " + Repeat("[", 300) + Repeat("]", 300), "maximum nested value depth"},  // the library's own limit
      {"toml", Repeat("a.", kDeep) + "a = 1\n", "nesting deeper than 1000 levels"},
      {"toml", "[" + Repeat("a.", kDeep) + "a]\n", "nesting deeper than 1000 levels"},
      {"toml", "[" + Repeat("a.", 600) + "a]\n" + Repeat("b.", 600) + "b = 1\n", "nesting deeper than 1000 levels"},
      {"toml", Repeat("1.1 . ", kDeep) + "a = 1\n", "nesting deeper than 1000 levels"},
      {"properties", Repeat("a.", kDeep) + "a=1\n", "nesting deeper than 1000 levels"},
      {"hcl", Repeat("a { ", kDeep) + Repeat("}", kDeep), "nesting deeper than 1000 levels"},
      {"hcl", "a = " + Repeat("[", kDeep) + Repeat("]", kDeep), "nesting deeper than 1000 levels"},
      {"hcl", "a " + Repeat("\"l\" ", kDeep) + "{}", "nesting deeper than 1000 levels"},
  };
  for (const Case& c : cases) {
    const std::string got = Parsed(c.extension, c.text);
    // Only a part of the message is compared, since position and wording differ between formats.
    // The output is cut short because a wrongly accepted input would print a huge tree.
    EXPECT_TRUE(got.starts_with("error: ")) << c.extension << ": " << got.substr(0, 80);
    EXPECT_NE(got.find(c.want), std::string::npos) << c.extension << ": " << got.substr(0, 200);
  }
}

TEST(ConfigLimits, NestingUpToTheLimitIsRead) {
  // 1000 maps below the top level are allowed, 1001 are not.
  const std::string deepest = Repeat("a.", 1000) + "a=1\n";
  // With one leaf the flattened form equals the properties text itself, so deepest is both input
  // and expected result. Its key has 1001 parts: 1000 maps and the leaf.
  EXPECT_EQ(Parsed("properties", deepest), deepest);
  EXPECT_EQ(Parsed("properties", "a." + deepest), "error: line 1, column 1: nesting deeper than 1000 levels");
  // Takes 1001 opening braces for the same tree, because the outermost is the top level and does
  // not count as a map below it. One more wrapping, as in the last check, goes over the limit.
  const std::string json = Repeat("{\"a\": ", 1001) + "1" + Repeat("}", 1001);
  EXPECT_EQ(Parsed("json", json), deepest);
  EXPECT_EQ(Parsed("json", "{\"b\": " + json + "}"), "error: nesting deeper than 1000 levels");
}

TEST(ConfigLimits, TomlDepthEstimateSkipsStringsCommentsAndNumbers) {
  // Dots and brackets that are not structure must not count towards the limit.
  const std::string text = "a = [" + Repeat("1.5, ", 2000) + "2.5]\n" +        //
                           "s = \"" + Repeat("x.[{", 2000) + "\"\n" +          //
                           "l = '" + Repeat("y.[{", 2000) + "'\n" +            //
                           "m = \"\"\"\n" + Repeat("z.\"[", 2000) + "\"\"\"\n" + //
                           "# " + Repeat("c.[", 2000) + "\n" +                //
                           "t = 1979-05-27T07:32:00.999Z\n";
  // Each kind of text holds 2000 or more dots or brackets, so wrongly counting a single one of
  // them would already pass the limit of 1000. The quotes inside the three-quote string must not
  // end it early.
  const std::string got = Parsed("toml", text);
  EXPECT_FALSE(got.starts_with("error: ")) << got.substr(0, 200);
}

// Text the TOML reader once met with undefined behaviour or a failed internal
// check: characters near its non-ASCII whitespace, a table header or array
// without content, a date followed by something that is not a time.
TEST(ConfigLimits, HostileTomlGivesAParseError) {
  // The parts of the messages that repeat; a row adds its position in front and the character that
  // was seen at the end.
  const std::string root = "Error while parsing root table: ";
  const std::string not_key = "expected keys, tables, whitespace or comments, saw ";
  const std::string no_header_key = "Error while parsing table header: expected bare key starting character or "
                                    "string delimiter, saw ";
  struct Case {
    std::string text, want;  // want: after "error: "
  } cases[] = {
      // Characters in the blocks of U+00A0, U+3000 and U+FEFF that are no whitespace.
      {"\xC3\xA9", "line 1, column 1: " + root + not_key + "'\xC3\xA9'"},              // U+00E9
      {"\xEF\xBB\xBB", "line 1, column 1: " + root + not_key + "'\xEF\xBB\xBB'"},      // U+FEFB
      {"\xC4\x80 = 1", "line 1, column 1: " + root + not_key + "'\xC4\x80'"},          // U+0100
      {"\xE3\x80\x81", "line 1, column 1: " + root + not_key + "'\xE3\x80\x81'"},      // U+3001
      {"\xEF\xBB\xBE", "line 1, column 1: " + root + not_key + "'\xEF\xBB\xBE'"},      // U+FEFE
      {"a = 1\nb\xC3\xA9 = 2", "line 2, column 2: Error while parsing key-value pair: expected '=', saw '\xC3\xA9'"},
      {"a =\xC3\xA9 1", "line 1, column 4: Error while parsing value: could not determine value type"},
      {"a = [1,\xC3\xA9]", "line 1, column 8: Error while parsing value: could not determine value type"},
      {"a = {b = 1,\xEF\xBB\xBB}",
       "line 1, column 12: Error while parsing inline table: expected key or closing '}', saw '\xEF\xBB\xBB'"},
      // Non-ASCII whitespace, which TOML does not allow.
      {"\xC2\xA0" "a = 1", "line 1, column 1: " + root + "expected space or tab, saw '\\u00A0'"},
      {"a = 1\xE2\x80\x80",
       "line 1, column 6: Error while parsing key-value pair: expected space or tab, saw '\\u2000'"},
      {"a\xE3\x80\x80= 1", "line 1, column 2: Error while parsing key: expected space or tab, saw '\\u3000'"},
      {"a = 1\n\xEF\xBB\xBF" "b = 2", "line 2, column 1: " + root + "expected space or tab, saw '\\uFEFF'"},
      // Headers and arrays without content, dates followed by no time.
      {"[\n", "line 1, column 2: " + no_header_key + "'\\n'"},
      {"[[\n", "line 1, column 3: " + no_header_key + "'\\n'"},
      {"[=]", "line 1, column 2: " + no_header_key + "'='"},
      {"a = [}]", "line 1, column 6: Error while parsing array: expected value, saw '}'"},
      {"a = 1979-05-27T!2:00:00", "line 1, column 16: Error while parsing date-time: expected 2-digit hour, saw '!'"},
      {"a = 1979-05-27 0 ",
       "line 1, column 16: Error while parsing key-value pair: expected a comment or whitespace, saw '0'"},
      {"a = [1979-05-27 1,]", "line 1, column 17: Error while parsing array: expected comma or closing ']', saw '1'"},
      // Lone continuation bytes and a cut sequence never reach the TOML reader.
      {"\x80", "line 1, column 1: invalid UTF-8"},
      {"a = \"\xBF\"", "line 1, column 6: invalid UTF-8"},
      {"a = 1\n\xC3", "line 2, column 1: invalid UTF-8"},
  };
  // The prefix is added here, so want holds the bare message.
  for (const Case& c : cases) EXPECT_EQ(Parsed("toml", c.text), "error: " + c.want) << c.text;
}

TEST(ConfigLimits, AliasExpansionIsBounded) {
  // Each level refers to the previous one nine times: 9^9 values if expanded.
  std::string text = "l0: &l0 [x, x, x, x, x, x, x, x, x]\n";
  // Eight references with a comma and one without make nine, so level i has nine times the leaves
  // of level i - 1: l0 has 9, l1 has 81, l5 has 531,441 and l6 already 4,782,969.
  for (int i = 1; i <= 9; ++i) {
    text += "l" + std::to_string(i) + ": &l" + std::to_string(i) + " [" +
            Repeat("*l" + std::to_string(i - 1) + ", ", 8) + "*l" + std::to_string(i - 1) + "]\n";
  }
  EXPECT_EQ(Parsed("yaml", text), "error: more than 1000000 values");

  // Six levels (9^6 = 531441 leaves under l5) stay below the limit and are
  // expanded in full: the count above is what stops the larger file.
  const std::string six_levels = text.substr(0, text.find("l6:"));
  // Levels l0 to l5 together have 597,870 leaves, well under a million.
  const std::string got = Parsed("yaml", six_levels);
  const std::size_t l5 = got.find("l5=");
  ASSERT_NE(l5, std::string::npos) << got.substr(0, 100);
  // l5 is the last key, so the rest of the output is its line alone: "l5=" and a line break,
  // 531,441 letters and one comma fewer than letters, which makes 2 * 531441 - 1.
  EXPECT_EQ(got.size() - l5, std::string("l5=\n").size() + 2 * 531441 - 1);

  // A long text repeated by aliases is bounded by its size; the file itself
  // is within the file cap.
  const std::string big = "big: &b \"" + std::string(1 << 19, 'x') + "\"\nrep: [" + Repeat("*b, ", 40) + "*b]\n";
  ASSERT_LE(big.size(), support::config::kMaxFileBytes);
  // The 41 references alone stand for 41 * 524,288 = 21,495,808 bytes, over the limit of
  // 16,777,216, although the number of values stays tiny. Only a limit on size can stop this one.
  EXPECT_EQ(Parsed("yaml", big), "error: more than 16777216 bytes of keys and texts");
}

TEST(ConfigLimits, GarbageGivesAParseError) {
  std::string garbage;
  // A fixed seed, so each run tests the same bytes and a failure can be repeated.
  std::uint32_t state = 12345;
  for (int i = 0; i < 64 * 1024; ++i) {
    // A linear congruential generator; unsigned arithmetic wraps around by definition. Its low
    // bits repeat after short periods, so the byte is taken from bits 16 to 23.
    state = state * 1103515245 + 12345;
    garbage += static_cast<char>(state >> 16);
  }
  // Valid UTF-8 but meaningless: control characters and brackets.
  std::string controls;
  // The literal has nine characters, and index 9 is its terminating zero byte, so the text
  // contains zero bytes as well.
  for (int i = 0; i < 4096; ++i) controls += "\x01{[\"\x7f:\t=\n"[i % 10];
  for (const std::string extension : {"json", "toml", "yaml", "properties", "hcl"}) {
    // All formats give the same text here: the check for UTF-8 comes before the parser of the
    // format.
    EXPECT_EQ(Parsed(extension, garbage), "error: line 1, column 1: invalid UTF-8") << extension;
    const std::string got = Parsed(extension, controls);
    if (extension != "properties") {  // any line is a property
      EXPECT_TRUE(got.starts_with("error: ")) << extension << ": " << got.substr(0, 100);
    }
  }
}

// Bytes this process has read through read() and similar calls so far, or
// nullopt where the kernel does not tell.
std::optional<std::size_t> BytesReadSoFar() {
  // Linux keeps these counters per process. Where the file cannot be opened the loop below does
  // not run and the callers leave out their check on the count.
  std::ifstream io("/proc/self/io");
  std::string name;
  std::size_t value = 0;
  // The lines have the form "name: value", so reading a word and a number in turn goes through
  // them; the colon stays on the name.
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  return std::nullopt;
}

TEST_F(ConfigFiles, OversizedFilesAreRefusedUnread) {
  // Sparse: 100 MB long without using the disk.
  const std::string huge = dir_.Write("huge.yaml", "");
  // Lengthening the file leaves a hole instead of written blocks, so the size is real for the
  // reader but costs no space.
  std::filesystem::resize_file(huge, 100'000'000);
  const std::string over = dir_.Write("over.json", "");
  // One byte over the cap, the smallest size that must be refused. It is tested next to the huge
  // file because a limit off by one would still refuse that one.
  std::filesystem::resize_file(over, support::config::kMaxFileBytes + 1);
  for (const std::string& path : {huge, over}) {
    Reader r(FakeEnv({}));
    r.UseFile(path);
    const std::optional<std::size_t> before = BytesReadSoFar();
    EXPECT_EQ(ErrorText(r.Load()), "read " + path + ": file too large (more than 1048576 bytes)");
    const std::optional<std::size_t> after = BytesReadSoFar();
    // Refused on its size: not even one buffer of it was read.
    if (before && after) {
      // Reading /proc/self/io is itself counted in the second figure, so the difference is not
      // zero even when the file was left alone; the bound leaves room for that.
      EXPECT_LT(*after - *before, std::size_t{4096}) << path;
    }
  }
}

// Something that is not a regular file has no size to refuse it on: reading
// stops at the cap.
TEST_F(ConfigFiles, EndlessFilesStopAtTheCap) {
  const std::string link = dir_.path() + "/endless.yaml";
  // The link carries the .yaml ending that the type check wants, while opening it leads to a
  // device that delivers zero bytes without end. Without a cap on the bytes read, Load would not
  // return.
  std::filesystem::create_symlink("/dev/zero", link);
  Reader r(FakeEnv({}));
  r.UseFile(link);
  const std::optional<std::size_t> before = BytesReadSoFar();
  EXPECT_EQ(ErrorText(r.Load()), "read " + link + ": file too large (more than 1048576 bytes)");
  const std::optional<std::size_t> after = BytesReadSoFar();
  if (before && after) {
    // Twice the cap leaves room for reading in blocks that run past it, but still shows that
    // reading stopped soon after.
    EXPECT_LE(*after - *before, 2 * support::config::kMaxFileBytes);
  }
}

TEST_F(ConfigFiles, FilesUpToTheCapAreReadAndOneByteMoreIsNot) {
  constexpr std::size_t kCap = support::config::kMaxFileBytes;
  // The JSON around the filler. Its length is subtracted below, so the file gets exactly the
  // wanted size and stays valid JSON.
  const std::string head = "{\"development\": {\"k\": 1, \"dsn\": \"", tail = "\"}}";
  // The three sizes around the limit: the cap itself is still allowed, and the first size refused
  // is one byte more.
  for (const std::size_t size : {kCap - 1, kCap, kCap + 1}) {
    SCOPED_TRACE(size);
    const std::string path =
        dir_.Write("large.json", head + std::string(size - head.size() - tail.size(), 'x') + tail);
    // Makes sure the file really has the size under test; an error in the filler length would
    // otherwise move the limit unnoticed.
    ASSERT_EQ(std::filesystem::file_size(path), size);
    Reader r(FakeEnv({}));
    r.UseFile(path);
    if (size > kCap) {
      EXPECT_EQ(ErrorText(r.Load()), "read " + path + ": file too large (more than 1048576 bytes)");
      // A refused file has no profile to look at, so the checks below are for the two accepted
      // sizes.
      continue;
    }
    ASSERT_EQ(ErrorText(r.Load()), "<no error>");
    const auto profile = r.TextMap("development");
    // Must hold before profile is dereferenced below.
    ASSERT_TRUE(profile);
    // The length of the long value shows that the text was not cut at some buffer's end.
    EXPECT_EQ(profile->at("dsn").size(), size - head.size() - tail.size());
    EXPECT_EQ(profile->at("k"), "1");
  }
}

}  // namespace
