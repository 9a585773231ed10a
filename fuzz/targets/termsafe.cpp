// The escaping policies of support/escape.h: server text on a terminal, the
// quoted values in the tool's messages, JSON string literals. Each is
// checked against the independent UTF-8 decoder of fuzz_support.h rather than
// against the code's own, and the JSON ones against the JSON library's reader.
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.h"
#include "support/escape.h"
#include "support/quote.h"
#include "support/termsafe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  const std::size_t invalid = fuzz::FirstInvalidUtf8(text);

  // Nothing that steers a terminal survives; harmless text passes unchanged.
  const std::string safe = support::TerminalSafe(text);
  FUZZ_CHECK(fuzz::TerminalHazard(safe).empty(), text);
  if (fuzz::TerminalHazard(text).empty()) FUZZ_CHECK(safe == text, text);
  const std::string line = support::TerminalSafeLine(text);
  FUZZ_CHECK(fuzz::TerminalHazard(line).empty() && line.find('\n') == std::string::npos, text);

  // The UTF-8 helpers agree with the independent decoder.
  FUZZ_CHECK(support::FindInvalidUTF8(text) == invalid, text);
  std::size_t code_points = 0;
  for (std::size_t i = 0; i < text.size(); ++code_points) {
    const auto strict = fuzz::DecodeStrict(text, i);
    char32_t cp = 0;
    const int length = support::DecodeUTF8(text, i, &cp);
    FUZZ_CHECK(strict ? (length == static_cast<int>(strict->length) && cp == strict->value) : length == 0, text);
    i += strict ? strict->length : 1;
  }
  FUZZ_CHECK(support::CodePointCount(text) == code_points, text);

  // A quoted text is one printable line between double quotes.
  const std::string quoted = support::Quote(text);
  FUZZ_CHECK(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"', text);
  FUZZ_CHECK(fuzz::TerminalHazard(quoted).empty() && quoted.find('\n') == std::string::npos, text);
  const std::string back = support::BackquoteOrQuote(text);
  if (back.starts_with('`')) {
    FUZZ_CHECK(back == "`" + std::string(text) + "`" && invalid == std::string_view::npos, text);
    for (unsigned char c : text) FUZZ_CHECK((c >= 0x20 || c == '\t') && c != 0x7f && c != '`', text);
  } else {
    FUZZ_CHECK(back == quoted, text);
  }

  // Both JSON literals read back as the text when it is UTF-8, and always read
  // back; the terminal's one also holds nothing that steers a terminal.
  for (const auto how : {support::Escaping::kJsonLiteral, support::Escaping::kJsonForTerminal}) {
    const std::string literal = "\"" + support::Escaped(text, how) + "\"";
    const auto read = nlohmann::json::parse(literal, nullptr, false);
    FUZZ_CHECK(read.is_string(), literal);
    if (invalid == std::string_view::npos) FUZZ_CHECK(read.get<std::string>() == text, literal);
    if (how == support::Escaping::kJsonForTerminal) FUZZ_CHECK(fuzz::TerminalHazard(literal).empty(), literal);
  }
  return 0;
}
