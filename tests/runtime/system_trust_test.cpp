// With no CA configured, on Debian's layout the client finds the bundle but
// reads the hashed folder beside it and never opens the bundle file: parsing
// it costs ~25 ms per run. Checked by running this test binary again under
// strace.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "runtime/http.h"
#include "support/text.h"
#include "tests/testsupport/https_server.h"
#include "tests/testsupport/process.h"
#include "tests/testsupport/tempdir.h"

namespace {

constexpr const char* kProbeVariable = "QUORCTL_TRUST_PROBE";
constexpr const char* kBundle = "/etc/ssl/certs/ca-certificates.crt";

// In the traced child: one request with the system's trust store. The test
// CA is unknown there, so the handshake fails after the store was consulted.
void Probe() {
  testsupport::LoopbackServer server;
  runtime::HttpRequest request;
  request.url = "https://" + server.host() + "/";
  request.timeout = std::chrono::seconds(10);
  auto got = runtime::NewCurlClient()->Do(request);
  EXPECT_FALSE(got.ok());
}

TEST(SystemTrust, DoesNotOpenTheBundleFile) {
  if (std::getenv(kProbeVariable)) return Probe();
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace not installed";
  if (!std::filesystem::exists(kBundle)) GTEST_SKIP() << "no system bundle to avoid";

  testsupport::TempDir dir;
  const std::string trace = dir.File("trace");
  auto env = testsupport::BaseEnvironment();
  env[kProbeVariable] = "1";
  // LeakSanitizer cannot work under ptrace; the traced run only needs the trace.
  env["ASAN_OPTIONS"] = (env.count("ASAN_OPTIONS") ? env["ASAN_OPTIONS"] + ":" : "") + "detect_leaks=0";
  const auto self = std::filesystem::read_symlink("/proc/self/exe").string();
  const auto run = testsupport::RunProcess(
      {"/usr/bin/strace", "-f", "-qq", "-e", "trace=openat,open,stat,newfstatat,statx", "-o", trace, self,
       "--gtest_filter=SystemTrust.DoesNotOpenTheBundleFile"},
      env);
  if (run.exit_code != 0 && run.err.find("ptrace") != std::string::npos) GTEST_SKIP() << "cannot trace here: " << run.err;
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const std::string opened = testsupport::ReadFile(trace);
  // The search looks at the bundle (stat) without opening it.
  for (std::string_view line : support::Split(opened, '\n')) {
    if (line.find(kBundle) == std::string_view::npos) continue;
    EXPECT_EQ(line.find("open"), std::string_view::npos) << "the bundle file was opened: " << line;
  }
  // The hashed directory was used: OpenSSL looked for the test CA by its hash there.
  EXPECT_NE(opened.find("\"/etc/ssl/certs/"), std::string::npos) << opened.substr(0, 4000);
}

}  // namespace
