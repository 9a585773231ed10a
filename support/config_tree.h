// The tree every configuration format is read into, and the one builder all
// readers feed, so the formats agree on key case, leaf texts and limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace support::config {

// A map of lowered keys, or a leaf text.
struct Value {
  bool is_map = false;
  std::string text;
  std::map<std::string, Value> entries;

  static Value Map() {
    Value v;
    v.is_map = true;
    return v;
  }
};

// Limits that keep hostile files from exhausting the stack or memory. Real
// configuration files stay far below them. A file is at most 1 MiB, so only
// YAML aliases, which repeat what they name, come near the last two: they
// bound that expansion.
inline constexpr std::size_t kMaxDepth = 1000;          // maps and lists inside each other
inline constexpr std::size_t kMaxValues = 1'000'000;    // keys, leaves, maps and lists
inline constexpr std::size_t kMaxTextBytes = 16 << 20;  // keys and leaf texts together

// Leaf texts of non-text values.
std::string NumberText(std::int64_t n);
std::string NumberText(std::uint64_t n);
std::string NumberText(double d);  // shortest form that reads back the same, never exponent notation
// Appends the UTF-8 form of `cp`; false (and nothing appended) for a
// surrogate or a value past U+10FFFF.
bool AppendUtf8(std::string& out, char32_t cp);
// The value of a run of hexadecimal digits (at most 8), or nullopt when
// `digits` is empty or holds anything else.
std::optional<char32_t> HexValue(std::string_view digits);

// "line L, column C: message" for the byte at `offset` of `text` (lines and
// columns counted from 1, columns in bytes).
std::string PositionText(std::string_view text, std::size_t offset, std::string_view message);

// Builds a Value from parse events. The root map is open from the start.
// Rules shared by all formats:
// - keys are lowered;
// - a key met again replaces the earlier value, except that two maps under
//   one key are merged (repeated blocks, "Dev" next to "dev", dotted keys);
// - a list becomes a leaf holding its scalar items joined by ","; nested
//   lists are flattened into it and maps inside a list are dropped;
// - the limits above give an error instead of growing further.
// After a call returned an error the builder must not be used further.
class TreeBuilder {
 public:
  TreeBuilder();

  Error Key(std::string_view key);  // names the next value of the innermost map
  Error Scalar(std::string text);
  Error BeginMap();
  Error EndMap();
  Error BeginList();
  Error EndList();

  Value Finish();  // the root, once every map and list is closed

 private:
  enum class Kind { kMap, kList, kDropped };
  struct Frame {
    Kind kind;
    Value* map = nullptr;  // kMap: the map being filled
    std::string key;       // kMap: the pending key
  };

  Error Count(std::size_t text_bytes);
  Error Push(Kind kind, Value* map = nullptr);
  Value& Slot();  // the entry of the innermost map named by its pending key

  Value root_;
  std::vector<Frame> frames_;
  // Items of the outermost open list and the map entry it will fill.
  std::vector<std::string> items_;
  Value* list_slot_ = nullptr;
  std::size_t values_ = 0;
  std::size_t text_bytes_ = 0;
};

}  // namespace support::config
