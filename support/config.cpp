/*
 * Finds a configuration file, reads it within a size limit and parses it into a tree that lookups
 * then walk. Load drives this: FindFile picks the path, ReadFile fetches the bytes, and Parse
 * checks them and passes them to the parser its format table names for the extension. The file or
 * the base name and directories must be set before Load, which uses what is held at that moment.
 * With overrides on, Has and TextMap ask the environment before the tree; MapKeys reads the tree
 * alone.
 */
#include "support/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "support/config_formats.h"
#include "support/quote.h"
#include "support/text.h"
#include "support/hcl.h"
#include "support/properties.h"
#include "support/termsafe.h"

namespace support::config {

namespace {

using Parser = Result<Value> (*)(std::string_view);

struct Format {
  const char* extension;
  Parser parse;
};

// Search order of the extensions.
constexpr Format kFormats[] = {
    {"json", ParseJson},           {"toml", ParseToml},      {"yaml", ParseYaml}, {"yml", ParseYaml},
    {"properties", ParseProperties}, {"props", ParseProperties}, {"prop", ParseProperties}, {"hcl", ParseHcl},
};

// The match is exact, letter case included: "JSON" finds nothing.
const Format* FindFormat(std::string_view extension) {
  for (const Format& f : kFormats) {
    if (extension == f.extension) return &f;
  }
  return nullptr;
}

// The extension of the last path element without its dot, "" when it has none.
std::string Extension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "/etc/app.d/conf" has its dot at 8 and its
  // slash at 10, so the result is "".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot + 1);
}

// "open <path>: no such file or directory": the system's text, lower-cased at
// the start like the rest of the tool's messages.
Error FileError(const char* op, const std::string& path, int error) {
  std::string text = std::generic_category().message(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return NewError(std::string(op) + " " + path + ": " + text);
}

}  // namespace

Result<std::string> ReadFile(const std::string& path, std::size_t limit) { return ReadFile(path, limit, nullptr); }

bool OwnedByAnotherUser(const struct stat& st) { return st.st_uid != ::geteuid() && st.st_uid != 0; }

Result<std::string> ReadFile(const std::string& path, std::size_t limit, const OpenedCheck& check) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FileError("open", path, errno);
  // Closes the descriptor on every return below. A returned error has already taken its text from
  // errno by then, so close cannot change it.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (check) {
    // The file read is the file checked: no path is looked up twice.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) return FileError("stat", path, errno);
    if (Error err = check(opened)) return err;
  }

  const auto too_large = [&] {
    return NewError("read " + path + ": file too large (more than " + std::to_string(limit) + " bytes)");
  };
  struct stat st {};
  // An early refusal for regular files only, since the size of a pipe or device says nothing about
  // what it will deliver. The check in the loop still holds the limit when this one does not apply
  // or the file grows meanwhile.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) > limit) {
    return too_large();
  }
  std::string data;
  char buf[64 * 1024];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileError("read", path, errno);
    if (n == 0) break;
    // Tested before appending, so data never exceeds the limit; a file of exactly `limit` bytes
    // passes.
    if (data.size() + static_cast<std::size_t>(n) > limit) return too_large();
    data.append(buf, static_cast<std::size_t>(n));
  }
  return data;
}

namespace {

// stat follows symbolic links, so a link to a regular file counts, while a directory with a
// matching name is passed over.
bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Absolute and lexically clean, without a trailing slash.
std::string AbsoluteClean(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path.empty() ? "." : path, ec);
  if (ec) p = path;
  std::string out = p.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

Result<Value> Parse(const std::string& extension, std::string_view text) {
  const Format* format = FindFormat(extension);
  if (!format) return NewError("Unsupported Config Type " + Quote(extension));
  // A byte order mark is no content. The TOML reader drops one itself, so it
  // is handed the text with its mark: a second one is then a stray character
  // to it.
  const std::string_view marked = text;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // One check for every format: the readers then only see well-formed text.
  if (const std::size_t bad = FindInvalidUTF8(text); bad != std::string_view::npos) {
    // The position is worked out on the text without its byte order mark, so the mark does not
    // shift it.
    return NewError(PositionText(text, bad, "invalid UTF-8"));
  }
  return format->parse(format->parse == ParseToml ? marked : text);
}

std::vector<std::string> SearchOrder() {
  std::vector<std::string> out;
  for (const Format& f : kFormats) out.emplace_back(f.extension);
  return out;
}

Reader::Reader(Environment env) : env_(std::move(env)) {}

void Reader::UseFile(std::string path) { file_ = std::move(path); }
void Reader::SetBaseName(std::string name) { name_ = std::move(name); }
void Reader::EnableEnvironmentOverrides() { env_overrides_ = true; }

void Reader::AddSearchDir(const std::string& dir) {
  std::string clean = AbsoluteClean(Expand(dir));
  for (const std::string& known : dirs_) {
    // Both sides are already cleaned, so "/etc/" and "/etc/." meet as "/etc". The first one added
    // keeps its place in the search.
    if (known == clean) return;
  }
  dirs_.push_back(std::move(clean));
}

// $NAME and ${NAME} from the environment; unset names expand to "".
std::string Reader::Expand(const std::string& text) const {
  const auto is_name = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '$' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    std::string name;
    std::size_t end;
    // An unclosed "${HOME" falls to the other branch, where "{" is no name character. The name
    // stays empty, so the "$" is kept and the rest is copied as plain text.
    if (text[i + 1] == '{' && (end = text.find('}', i + 2)) != std::string::npos) {
      name = text.substr(i + 2, end - i - 2);
    } else {
      for (end = i + 1; end < text.size() && is_name(text[end]); ++end) name += text[end];
      // Steps back to the last character of the name, because the outer loop adds one. In
      // "$HOME/x" end stops at 5, goes back to 4, and scanning resumes at the slash.
      --end;
    }
    if (name.empty()) {
      out += text[i];
      continue;
    }
    // The value is appended as it is and not scanned again, so a "$" inside it stays.
    if (env_) out += env_(name).value_or("");
    i = end;
  }
  return out;
}

Result<std::string> Reader::FindFile() const {
  // A named file is not tested here; if it is missing, ReadFile reports that.
  if (!file_.empty()) return file_;
  // Directories come before formats: an .hcl file in the first directory wins over a .json file in
  // the second.
  for (const std::string& dir : dirs_) {
    for (const Format& f : kFormats) {
      const std::string candidate = (dir == "/" ? "" : dir) + "/" + name_ + "." + f.extension;
      if (IsRegularFile(candidate)) return candidate;
    }
  }
  return NewError("Config File " + Quote(name_) + " Not Found in " + Quote(JoinBracketed(dirs_)));
}

Error Reader::Load() {
  // Emptied first, so that after a failed Load lookups find no entries from an earlier file.
  tree_ = Value::Map();
  Result<std::string> file = FindFile();
  if (!file.ok()) return file.err;
  used_ = file.value;

  const std::string extension = Extension(used_);
  // Checked before reading, so a bad extension is reported even if the file cannot be opened, and
  // without the "While parsing config: " prefix that an error from Parse gets.
  if (!FindFormat(extension)) return NewError("Unsupported Config Type " + Quote(extension));
  Result<std::string> text = ReadFile(used_, kMaxFileBytes);
  if (!text.ok()) return text.err;
  Result<Value> tree = Parse(extension, text.value);
  if (!tree.ok()) return NewError("While parsing config: " + tree.err->Error());
  tree_ = std::move(tree.value);
  return nullptr;
}

bool Reader::EnvOverrides(const std::string& lowered_key) const {
  if (!env_overrides_ || !env_) return false;
  // Dots are kept in the variable's name: "development.dsn" asks for "DEVELOPMENT.DSN".
  const std::optional<std::string> value = env_(UpperAscii(lowered_key));
  return value && !value->empty();
}

const Value* Reader::Find(const std::string& lowered_key) const {
  const Value* node = &tree_;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = lowered_key.find('.', start);
    if (!node->is_map) return nullptr;
    // For "development.dsn" the first dot is at 11, giving "development", and start becomes 12.
    // The last step finds no dot, and substr cuts the huge count down to the rest, "dsn". An entry
    // whose own name holds a dot is therefore not reachable.
    const auto it = node->entries.find(lowered_key.substr(start, dot - start));
    if (it == node->entries.end()) return nullptr;
    node = &it->second;
    if (dot == std::string::npos) return node;
    start = dot + 1;
  }
}

bool Reader::Has(const std::string& key) const {
  const std::string lowered = AsciiLower(key);
  return EnvOverrides(lowered) || Find(lowered) != nullptr;
}

std::optional<std::map<std::string, std::string>> Reader::TextMap(const std::string& key) const {
  const std::string lowered = AsciiLower(key);
  // This comes before the tree lookup, so a set variable gives an empty map, not nullopt, even
  // when the file has no such entry.
  if (EnvOverrides(lowered)) return std::map<std::string, std::string>{};
  const Value* node = Find(lowered);
  if (!node) return std::nullopt;
  std::map<std::string, std::string> out;
  for (const auto& [name, value] : node->entries) out[name] = value.text;
  return out;
}

std::vector<std::string> Reader::MapKeys() const {
  std::vector<std::string> out;
  for (const auto& [name, value] : tree_.entries) {
    if (value.is_map) out.push_back(name);
  }
  return out;
}

}  // namespace support::config
