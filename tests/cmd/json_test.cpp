// The JSON text every JSON-mode line is written with.
#include <gtest/gtest.h>

#include "cmd/skeleton.h"

namespace {

// Compares cmd::DumpJson with exact bytes: quotes, controls, DEL and C1 code points come out
// escaped, other non-ASCII stays raw, and each undecodable byte becomes its own U+FFFD, so 0xff
// 0x9b gives two.
TEST(DumpJson, OneLineOfValidUtf8WithNoRawControls) {
  struct Case {
    const char* name;
    std::string text;
    std::string out;
  } cases[] = {
      {"plain", "enabled", R"({"v":"enabled"})"},
      {"C0 controls and quotes escaped", "a\"b\n\t\x1b", R"({"v":"a\"b\n\t\u001b"})"},
      {"DEL and C1 controls escaped, the first to the last", "x\x7f y\xc2\x9b z\xc2\x80 \xc2\x9f",
       R"({"v":"x\u007f y\u009b z\u0080 \u009f"})"},
      {"other non-ASCII kept as it is", "\xc2\xa0 \xc3\xa9 \xe6\x97\xa5", "{\"v\":\"\xc2\xa0 \xc3\xa9 \xe6\x97\xa5\"}"},
      {"bytes that are not UTF-8 replaced", "a\xff\x9b" "b", "{\"v\":\"a\xef\xbf\xbd\xef\xbf\xbd" "b\"}"},
  };
  for (const auto& c : cases) EXPECT_EQ(cmd::DumpJson({{"v", c.text}}), c.out) << c.name;
  // Inserting b before a tells insertion order from sorted keys; {1, 2} becomes an array.
  EXPECT_EQ(cmd::DumpJson({{"b", 1}, {"a", {1, 2}}}), R"({"b":1,"a":[1,2]})") << "members keep their order";
}

}  // namespace
