/*
 * Turns parser events into one tree by keeping a stack of open containers, next to small helpers
 * for numbers, UTF-8, hex digits and error positions. A key waits in the top frame until the
 * scalar, map or list after it is written to the entry it names. Scalars inside a list gather in
 * items_ and reach the tree only when the outermost list closes. Keys, scalars and opening events
 * go through Count first, so even dropped input uses up the limits.
 */
#include "support/config_tree.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "support/text.h"

namespace support::config {

std::string NumberText(std::int64_t n) { return std::to_string(n); }
std::string NumberText(std::uint64_t n) { return std::to_string(n); }

std::string NumberText(double d) {
  char buf[400];  // room for the widest fixed-notation double (about 330 characters)
  const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}


bool AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return true;
}

std::optional<char32_t> HexValue(std::string_view digits) {
  std::uint32_t value = 0;
  // Eight digits fill exactly 32 bits, so the conversion below cannot overflow.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  // The end pointer must reach the last digit, otherwise "12g" would pass as 0x12.
  if (res.ec != std::errc() || res.ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string PositionText(std::string_view text, std::size_t offset, std::string_view message) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t line_start = before.rfind('\n');
  const std::size_t column = offset - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + std::string(message);
}

// The bottom frame points at root_ inside this object, so the builder has to stay where it was
// constructed.
TreeBuilder::TreeBuilder() : root_(Value::Map()) { frames_.push_back(Frame{Kind::kMap, &root_, {}}); }

Error TreeBuilder::Count(std::size_t text_bytes) {
  if (++values_ > kMaxValues) return NewError("more than " + std::to_string(kMaxValues) + " values");
  text_bytes_ += text_bytes;
  if (text_bytes_ > kMaxTextBytes) {
    return NewError("more than " + std::to_string(kMaxTextBytes) + " bytes of keys and texts");
  }
  return nullptr;
}

Error TreeBuilder::Push(Kind kind, Value* map) {
  // The root frame is not counted as a level: at size 1000 a push still succeeds and makes the
  // 1000th nested level, at 1001 it fails.
  if (frames_.size() > kMaxDepth) return NewError("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
  frames_.push_back(Frame{kind, map, {}});
  return nullptr;
}

Value& TreeBuilder::Slot() {
  Frame& top = frames_.back();
  return top.map->entries[top.key];
}

Error TreeBuilder::Key(std::string_view key) {
  if (Error err = Count(key.size())) return err;
  if (frames_.back().kind == Kind::kMap) frames_.back().key = AsciiLower(key);
  return nullptr;
}

Error TreeBuilder::Scalar(std::string text) {
  if (Error err = Count(text.size())) return err;
  switch (frames_.back().kind) {
    case Kind::kMap:
      Slot() = Value{false, std::move(text), {}};
      break;
    case Kind::kList:
      items_.push_back(std::move(text));
      break;
    case Kind::kDropped:
      break;
  }
  return nullptr;
}

Error TreeBuilder::BeginMap() {
  if (Error err = Count(0)) return err;
  if (frames_.back().kind != Kind::kMap) return Push(Kind::kDropped);
  Value& slot = Slot();
  // An existing map is kept, which is what merges repeated blocks; a leaf is replaced. The pointer
  // pushed next stays valid because std::map never moves its nodes and only the top frame's
  // entries are written.
  if (!slot.is_map) slot = Value::Map();
  return Push(Kind::kMap, &slot);
}

Error TreeBuilder::BeginList() {
  if (Error err = Count(0)) return err;
  switch (frames_.back().kind) {
    case Kind::kMap:
      // The entry is remembered now but filled in EndList, since nested lists push further frames
      // before the text is complete.
      list_slot_ = &Slot();
      items_.clear();
      return Push(Kind::kList);
    case Kind::kList:
      return Push(Kind::kList);  // flattened into the outer list
    case Kind::kDropped:
      break;
  }
  return Push(Kind::kDropped);
}

Error TreeBuilder::EndMap() {
  // The root frame is never popped, so frames_.back() is valid in every method.
  if (frames_.size() < 2) return NewError("unbalanced end of a map");
  frames_.pop_back();
  return nullptr;
}

Error TreeBuilder::EndList() {
  if (frames_.size() < 2) return NewError("unbalanced end of a list");
  frames_.pop_back();
  // A map below means the outermost list has just closed: [1,[2,3],4] is stored as "1,2,3,4" and
  // an empty list as "". Closing an inner or dropped list leaves items_ for the outer one.
  if (frames_.back().kind == Kind::kMap) {
    std::string joined;
    for (std::size_t i = 0; i < items_.size(); ++i) joined += (i ? "," : "") + items_[i];
    *list_slot_ = Value{false, std::move(joined), {}};
    items_.clear();
  }
  return nullptr;
}

Value TreeBuilder::Finish() { return std::move(root_); }

}  // namespace support::config
