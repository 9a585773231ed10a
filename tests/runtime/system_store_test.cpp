#include "runtime/system_store.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A filesystem holding exactly the given files, folders and hashed folders.
runtime::StoreProbe Holding(std::set<std::string> files, std::set<std::string> folders, std::set<std::string> hashed) {
  return {[files](const std::string& p) { return files.count(p) > 0; },
          [folders, hashed](const std::string& p) { return folders.count(p) > 0 || hashed.count(p) > 0; },
          [hashed](const std::string& p) { return hashed.count(p) > 0; }};
}

TEST(SystemStore, TheFirstLocationThatExistsInOrder) {
  struct Case {
    std::string name;
    runtime::StoreProbe probe;
    runtime::SystemStore want;
  };
  const std::string debian = "/etc/ssl/certs/ca-certificates.crt";
  const std::string rhel = "/etc/pki/tls/certs/ca-bundle.crt";
  const std::vector<Case> cases = {
      {"Debian: the bundle's hashed folder", Holding({debian}, {}, {"/etc/ssl/certs"}),
       {"/etc/ssl/certs", true, debian}},
      {"Debian's bundle alone, its folder not hashed", Holding({debian}, {"/etc/ssl/certs"}, {}),
       {debian, false, ""}},
      {"RHEL, its folder also present", Holding({rhel}, {"/etc/pki/tls/certs"}, {}), {rhel, false, ""}},
      {"RHEL's bundle wins over a later one", Holding({rhel, "/etc/ssl/cert.pem"}, {}, {}), {rhel, false, ""}},
      // A hashed folder beside any other bundle is not taken for it.
      {"RHEL's bundle in a hashed folder", Holding({rhel}, {}, {"/etc/pki/tls/certs"}), {rhel, false, ""}},
      {"openSUSE", Holding({"/etc/ssl/ca-bundle.pem"}, {}, {}), {"/etc/ssl/ca-bundle.pem", false, ""}},
      {"the extracted trust", Holding({"/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem"}, {}, {}),
       {"/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem", false, ""}},
      {"Alpine", Holding({"/etc/ssl/cert.pem"}, {"/etc/ssl/certs"}, {}), {"/etc/ssl/cert.pem", false, ""}},
      {"a folder only", Holding({}, {"/etc/ssl/certs"}, {}), {"/etc/ssl/certs", true, ""}},
      {"the second folder", Holding({}, {"/etc/pki/tls/certs"}, {}), {"/etc/pki/tls/certs", true, ""}},
      {"a folder at a bundle's path is no bundle", Holding({}, {debian}, {}), {}},
      {"nothing", Holding({}, {}, {}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = runtime::FindSystemStore(c.probe);
    EXPECT_EQ(got.path, c.want.path);
    EXPECT_EQ(got.folder, c.want.folder);
    EXPECT_EQ(got.bundle, c.want.bundle);
  }
}

TEST(SystemStore, TheTraceNamesWhatIsRead) {
  EXPECT_EQ(runtime::DescribeSystemStore({"/etc/ssl/cert.pem", false, ""}), "trust: system CAs /etc/ssl/cert.pem");
  EXPECT_EQ(runtime::DescribeSystemStore({"/etc/pki/tls/certs", true, ""}),
            "trust: system CAs folder /etc/pki/tls/certs");
  EXPECT_EQ(runtime::DescribeSystemStore({"/etc/ssl/certs", true, "/etc/ssl/certs/ca-certificates.crt"}),
            "trust: system CAs /etc/ssl/certs/ca-certificates.crt, read through its hashed folder /etc/ssl/certs");
  const std::string none = runtime::DescribeSystemStore({});
  EXPECT_TRUE(none.starts_with("trust: no system CAs (looked at /etc/ssl/certs/ca-certificates.crt, ")) << none;
}

}  // namespace
