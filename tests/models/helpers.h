// Table helpers for the document tests: decode-then-encode and
// decode-then-validate as plain functions, so one table row can name any
// document type, and a one-line picture of a validation failure.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "quorsvc/models/document.h"
#include "quorsvc/models/validation.h"
#include "support/formats.h"

namespace quorsvc::models::test {

inline constexpr std::string_view kUUID = "3fa85f64-5717-4562-b3fc-2c963f66afa6";

// A validation failure as text: a composite as name:[children] (no name, no
// "name:"), a leaf as its name (<unnamed> if none). A leaf located anywhere but
// "body" says so, so every table also checks the location.
inline std::string Describe(const support::Error& err) {
  if (!err) return "";
  if (auto list = support::As<CompositeValidationError>(err)) {
    std::string out = list->Name().empty() ? "[" : list->Name() + ":[";
    for (std::size_t i = 0; i < list->Errors().size(); ++i) {
      if (i > 0) out += ' ';
      out += Describe(list->Errors()[i]);
    }
    return out + "]";
  }
  if (auto leaf = support::As<ValidationError>(err)) {
    std::string out = leaf->Name().empty() ? "<unnamed>" : leaf->Name();
    if (leaf->In() != "body") out += "@" + leaf->In();
    return out;
  }
  return "not a validation failure: " + err->Error();
}

// Decodes json as a T and encodes it again; a decoding error comes back as
// "error: <text>".
template <class T>
std::string ReEncode(std::string_view json) {
  T doc;
  if (auto err = Decode(json, doc)) return "error: " + err->Error();
  return Encode(doc);
}

// Decodes json as a T and describes what Validate with the default registry says.
template <class T>
std::string ValidateJSON(std::string_view json) {
  T doc;
  if (auto err = Decode(json, doc)) return "error: " + err->Error();
  return Describe(doc.Validate(support::FormatRegistry::Default()));
}

// A row that names a document type, a JSON text and what should come of it.
struct DocCase {
  std::string_view type;
  std::string (*run)(std::string_view);
  std::string_view json;
  std::string_view expected;
  bool expect_input = false;  // a round trip that must give its input back
};

// ROUND_TRIP(T, json): json decodes as a T and encodes to the same bytes.
#define ROUND_TRIP(T, json) ::quorsvc::models::test::DocCase{#T, &::quorsvc::models::test::ReEncode<T>, json, "", true}
// REENCODES(T, json, out): json decodes as a T and encodes to out.
#define REENCODES(T, json, out) ::quorsvc::models::test::DocCase{#T, &::quorsvc::models::test::ReEncode<T>, json, out}
// VALIDATES(T, json, picture): the Describe picture of Validate ("" = valid).
#define VALIDATES(T, json, expected) ::quorsvc::models::test::DocCase{#T, &::quorsvc::models::test::ValidateJSON<T>, json, expected}

inline void RunCases(std::initializer_list<DocCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::string(c.json.substr(0, 200)));
    EXPECT_EQ(c.run(c.json), std::string(c.expect_input ? c.json : c.expected));
  }
}

}  // namespace quorsvc::models::test
