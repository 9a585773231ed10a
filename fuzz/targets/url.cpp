// The service address of a profile. Property: the parts of an accepted URL
// hold no control character and, written out again, parse to the same parts.
#include "fuzz/fuzz_support.h"
#include "support/url.h"

namespace {

std::string Compose(const support::URL& u) {
  std::string out;
  if (!u.scheme.empty()) out += u.scheme + ":";
  // The parser has no flag for "//"; an authority is there when it holds
  // something, or when the path would otherwise read as one.
  if (!u.user.empty() || !u.host.empty() || u.path.starts_with("//")) {
    out += "//";
    if (!u.user.empty()) out += u.user + "@";
    out += u.host;
  }
  out += u.path;
  if (!u.raw_query.empty()) out += "?" + u.raw_query;
  if (!u.fragment.empty()) out += "#" + u.fragment;
  return out;
}

bool SameParts(const support::URL& a, const support::URL& b) {
  return a.scheme == b.scheme && a.user == b.user && a.host == b.host && a.path == b.path &&
         a.raw_query == b.raw_query && a.fragment == b.fragment;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  auto parsed = support::ParseURL(text);
  if (!parsed.ok()) return 0;
  const support::URL& u = parsed.value;
  for (const std::string* part : {&u.scheme, &u.user, &u.host, &u.path, &u.raw_query, &u.fragment})
    for (unsigned char c : *part) FUZZ_CHECK(c >= 0x20 && c != 0x7f, text);
  for (char c : u.scheme) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'), text);
  const std::string composed = Compose(u);
  auto again = support::ParseURL(composed);
  FUZZ_CHECK(again.ok() && SameParts(again.value, u), composed);
  return 0;
}
