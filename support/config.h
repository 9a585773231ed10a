// Reads the tool's configuration file: found by base name in a list of
// directories or named outright, in one of eight formats chosen by the file
// extension, into a tree of lowered keys; lookups may be overridden by the
// process environment.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "support/config_tree.h"
#include "support/error.h"

namespace support::config {

// The process environment: the value of a variable, or nullopt when unset.
using Environment = std::function<std::optional<std::string>(const std::string&)>;

// Files larger than this are refused unread. A real file is a few hundred
// bytes; the cap keeps what a parser builds from one (yaml-cpp's node tree
// takes about a hundred times the text) to a modest size.
inline constexpr std::size_t kMaxFileBytes = 1 << 20;
// Every text of a file within the cap fits the tree's text limit; only
// aliases, which repeat texts, can reach that.
static_assert(kMaxTextBytes >= kMaxFileBytes);

// The whole file at `path`, refused when it holds more than `limit` bytes.
// Opened non-blocking, so that a FIFO named there cannot stall the read.
// Failure texts name the path, never what the file holds:
//   open <path>: no such file or directory (and other file system errors)
//   read <path>: file too large (more than <limit> bytes)
Result<std::string> ReadFile(const std::string& path, std::size_t limit);
// The same, with `check` run on the opened file's own status before a byte is
// read; its error is returned instead.
using OpenedCheck = std::function<Error(const struct stat& opened)>;
Result<std::string> ReadFile(const std::string& path, std::size_t limit, const OpenedCheck& check);
// Whether a file belongs to someone else than the caller (root aside): what
// holds a secret or names what runs must be the caller's own.
bool OwnedByAnotherUser(const struct stat& st);

// Parses `text` as the format of `extension` (json, toml, yaml, yml,
// properties, props, prop, hcl: also the order a search tries); an unknown extension gives
// Unsupported Config Type "<extension>". A parse failure is the parser's own message
// (Load puts "While parsing config: " in front of it).
Result<Value> Parse(const std::string& extension, std::string_view text);

// The extensions a search tries, in that order.
std::vector<std::string> SearchOrder();

class Reader {
 public:
  explicit Reader(Environment env);

  // An explicit file; its extension picks the format. Wins over a search.
  void UseFile(std::string path);
  // The base name searched for (".quorctl" finds ".quorctl.yaml" and so on).
  void SetBaseName(std::string name);
  // A directory to search, in the order added. "$NAME" and "${NAME}" are
  // expanded from the environment, then the path is made absolute (against
  // the process's working directory) and cleaned; repeats are ignored.
  void AddSearchDir(const std::string& dir);
  // From now on a lookup of key k is answered by the environment variable
  // named like k in upper case, when that variable is set and not empty.
  void EnableEnvironmentOverrides();

  // Finds, reads and parses the file. Failure texts:
  //   Config File ".quorctl" Not Found in "[/home/alice /home/alice/project]"
  //   Unsupported Config Type "ini"
  //   While parsing config: <parser message>
  //   open <path>: no such file or directory (and other file system errors)
  //   read <path>: file too large (more than 1048576 bytes)
  Error Load();
  // The file read (or tried) by Load; empty before.
  const std::string& FileUsed() const { return used_; }

  // Keys are lowered before the lookup; dots step into nested maps
  // ("development.dsn").
  bool Has(const std::string& key) const;
  // The entry as a map of texts (a nested map shows as ""); an entry that is
  // not a map, or is overridden by the environment, gives an empty map;
  // nullopt when there is no entry.
  std::optional<std::map<std::string, std::string>> TextMap(const std::string& key) const;
  // The top-level keys whose entries are maps (the environment profiles), in
  // key order, as the file has them: the environment does not override these.
  std::vector<std::string> MapKeys() const;

 private:
  Result<std::string> FindFile() const;
  std::string Expand(const std::string& text) const;
  bool EnvOverrides(const std::string& lowered_key) const;
  const Value* Find(const std::string& lowered_key) const;

  Environment env_;
  std::string file_;
  std::string name_;
  std::vector<std::string> dirs_;
  bool env_overrides_ = false;
  std::string used_;
  Value tree_ = Value::Map();
};

}  // namespace support::config
