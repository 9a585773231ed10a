// The child-process helper the end-to-end suites stand on: if it lost output,
// input or the exit status, those suites would pass without checking anything.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/testsupport/process.h"
#include "tests/testsupport/tempdir.h"

namespace {

using testsupport::RunProcess;

TEST(RunProcess, CapturesStreamsStatusAndEnvironment) {
  testsupport::TempDir home;
  auto env = testsupport::BaseEnvironment();
  env["HOME"] = home.path();
  const std::string big(200000, 'i');  // more than a pipe holds
  testsupport::ProcessOptions options;
  options.stdin_text = big + "\nsecond line\n";
  options.cwd = home.path();
  const auto run = RunProcess(
      {"/bin/sh", "-c", "wc -c; echo \"home=$HOME pwd=$(pwd) user=${USER-unset}\"; echo oops >&2; exit 7"}, env,
      options);
  EXPECT_EQ(run.out, std::to_string(big.size() + 13) + "\nhome=" + home.path() + " pwd=" + home.path() +
                         " user=unset\n");
  EXPECT_EQ(run.err, "oops\n");
  EXPECT_EQ(run.exit_code, 7);
  EXPECT_FALSE(run.timed_out);
}

TEST(RunProcess, EndsAChildThatOutstaysItsTime) {
  testsupport::ProcessOptions options;
  // Far below the child's 30 seconds, yet long enough for a loaded machine
  // to start the shell.
  options.timeout = std::chrono::seconds(5);
  const auto run = RunProcess({"/bin/sh", "-c", "echo started; exec sleep 30"}, testsupport::BaseEnvironment(), options);
  EXPECT_TRUE(run.timed_out);
  EXPECT_EQ(run.signal, SIGKILL);
  EXPECT_EQ(run.out, "started\n");
}

TEST(RunProcess, AChildThatIgnoresItsInputDoesNotBlock) {
  testsupport::ProcessOptions options;
  options.stdin_text = std::string(1 << 20, 'x');
  const auto run = RunProcess({"/bin/sh", "-c", "exit 0"}, testsupport::BaseEnvironment(), options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_FALSE(run.timed_out);
}

}  // namespace
