// Small parsers and formatters the sandbox needs at its edge: request bodies,
// path segments, identifiers, CIDR blocks, dates and JSON:API error documents.
// All of them take hostile text and answer with a value or a failure.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/error.h"

namespace sandbox {

using Clock = std::chrono::system_clock;
using json = nlohmann::json;

inline constexpr std::string_view kMediaType = "application/vnd.api+json";
inline constexpr std::size_t kMaxBodyBytes = 1 << 20;
inline constexpr int kMaxJsonDepth = 32;

// Parses a request body as one JSON value. Refuses bodies nested deeper than
// kMaxJsonDepth before the parser sees them, so no input can exhaust the stack.
support::Result<json> ParseJsonBody(std::string_view body);

// Serialises a document; invalid UTF-8 that came in through a path is replaced,
// never thrown about.
std::string Dump(const json& doc);

// {"errors":[{"detail":..,"status":..,"title":..}]}
json ErrorDocument(int status, std::string_view title, std::string_view detail);

// The reason phrase the sandbox uses as error title ("Not Found").
std::string_view StatusTitle(int status);

// Decodes %XX escapes (a "+" stays a "+"); nullopt for a malformed escape.
std::optional<std::string> PercentDecode(std::string_view text);
// The same for query values, where "+" stands for a blank.
std::optional<std::string> QueryDecode(std::string_view text);
// Escapes everything but the unreserved characters, for links to a passphrase.
std::string PercentEncode(std::string_view text);

// The lower-case form of a version-4 UUID in 8-4-4-4-12 form (either case),
// nullopt for anything else.
std::optional<std::string> CanonicalUUIDv4(std::string_view text);

// An IPv4 block "a.b.c.d" or "a.b.c.d/n": four groups of one to three digits,
// each at most 255, and a prefix length from 0 to 32 (32 when absent).
struct Ipv4Block {
  std::uint32_t address = 0;
  int prefix = 32;
  bool Contains(std::uint32_t ip) const;
};
std::optional<Ipv4Block> ParseIpv4Block(std::string_view text);

// "" or "/a/b": one leading slash, no trailing one ("alpha/" -> "/alpha").
std::string NormalizeBasePath(std::string_view path);

// RFC 3339 in UTC with whole seconds: 2024-05-01T12:00:00Z.
std::string FormatTime(Clock::time_point t);

// A calendar day "YYYY-MM-DD" as the UTC midnight that starts it.
std::optional<Clock::time_point> ParseDay(std::string_view text);


// The number of characters of UTF-8 text (code points, not bytes).
std::size_t Utf8Length(std::string_view text);

}  // namespace sandbox
