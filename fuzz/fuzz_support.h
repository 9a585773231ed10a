// What the fuzz targets share: a failing check that every engine sees as a
// crash, a UTF-8 decoder written independently of the one under test, the
// "safe for a terminal" property, and the document round trip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "quorsvc/models/document.h"
#include "support/formats.h"

namespace fuzz {

// Prints what broke (the input is saved by the engine) and aborts, so
// libFuzzer and the replay runner both report the input as a crash.
[[noreturn]] inline void Fail(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) {
    // Bounded and escaped, so the report itself stays readable.
    std::string shown;
    for (unsigned char c : detail.substr(0, 512)) {
      if (c >= 0x20 && c < 0x7f && c != '\\') {
        shown += static_cast<char>(c);
      } else {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        shown += hex;
      }
    }
    std::fprintf(stderr, "  in: %s%s\n", shown.c_str(), detail.size() > 512 ? "..." : "");
  }
  std::abort();
}

#define FUZZ_CHECK(cond, detail)                 \
  do {                                           \
    if (!(cond)) ::fuzz::Fail(#cond, (detail));  \
  } while (0)

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// One strictly decoded code point: no overlong forms, no surrogates, nothing
// past U+10FFFF. nullopt when the bytes at text[i] are not well-formed.
struct CodePoint {
  char32_t value;
  std::size_t length;
};
inline std::optional<CodePoint> DecodeStrict(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return CodePoint{b0, 1};
  std::size_t length;
  char32_t cp;
  char32_t min;
  if ((b0 & 0xe0) == 0xc0) {
    length = 2, cp = b0 & 0x1f, min = 0x80;
  } else if ((b0 & 0xf0) == 0xe0) {
    length = 3, cp = b0 & 0x0f, min = 0x800;
  } else if ((b0 & 0xf8) == 0xf0) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  if (i + length > text.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte(i + k) & 0x3f);
  }
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return std::nullopt;
  return CodePoint{cp, length};
}

// Offset of the first byte that starts no well-formed code point, or npos.
inline std::size_t FirstInvalidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto cp = DecodeStrict(text, i);
    if (!cp) return i;
    i += cp->length;
  }
  return std::string_view::npos;
}

// Why `text` could steer a terminal, or "" when it cannot: a C0 control other
// than tab and line feed (CR and ESC included), DEL, a C1 code point, or
// bytes that are not UTF-8.
inline std::string TerminalHazard(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto cp = DecodeStrict(text, i);
    if (!cp) return "invalid UTF-8 at offset " + std::to_string(i);
    const char32_t c = cp->value;
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7f || (c >= 0x80 && c <= 0x9f)) {
      char code[8];
      std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
      return "control character U+" + std::string(code) + " at offset " + std::to_string(i);
    }
    i += cp->length;
  }
  return "";
}

// The most heap held at once since construction, beyond what was held then.
// Counted through the address sanitizer's allocation hooks; without that
// runtime (a plain build) Available() is false and nothing is measured.
class HeapMeter {
 public:
  HeapMeter();
  static bool Available();
  std::size_t Peak() const;

 private:
  long long base_;
};

// Decodes a document, validates and prints it, and checks that what it encodes
// to decodes again into a document that encodes to the same bytes: nothing a
// server sends may change meaning on its way through the tool. Decoding may
// hold memory in proportion to what the document keeps (what it encodes to),
// not to what the sender padded it with.
template <class T>
void CheckDocument(std::string_view json) {
  T doc{};
  const HeapMeter meter;
  if (doc.UnmarshalBinary(json)) return;
  const std::size_t decode_peak = meter.Peak();
  (void)doc.Validate(support::FormatRegistry::Default());
  auto first = doc.MarshalBinary();
  FUZZ_CHECK(first.ok(), json);
  FUZZ_CHECK(FirstInvalidUtf8(first.value) == std::string_view::npos, first.value);
  if (HeapMeter::Available()) {
    const std::size_t allowed = 8 * json.size() + 1024 * first.value.size() + (std::size_t{1} << 20);
    FUZZ_CHECK(decode_peak <= allowed, "decoding held " + std::to_string(decode_peak) + " bytes, allowed " +
                                           std::to_string(allowed) + ", keeping " + first.value.substr(0, 200));
  }
  T again{};
  FUZZ_CHECK(!again.UnmarshalBinary(first.value), first.value);
  auto second = again.MarshalBinary();
  FUZZ_CHECK(second.ok() && second.value == first.value, first.value);
  // Encoding replaces invalid UTF-8, so only clean texts must print the same.
  const std::string printed = quorsvc::models::Print(doc);
  if (FirstInvalidUtf8(printed) == std::string_view::npos)
    FUZZ_CHECK(quorsvc::models::Print(again) == printed, first.value);
}

using DocumentCheck = void (*)(std::string_view);

// Runs the document check the first byte picks from `checks` on the rest.
template <std::size_t N>
int CheckPickedDocument(const std::uint8_t* data, std::size_t size, const DocumentCheck (&checks)[N]) {
  if (size == 0) return 0;
  checks[data[0] % N](AsText(data + 1, size - 1));
  return 0;
}

}  // namespace fuzz
