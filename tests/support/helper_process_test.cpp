#include "support/helper_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/testsupport/process.h"
#include "tests/testsupport/tempdir.h"

namespace {

class HelperProcess : public ::testing::Test {
 protected:
  support::HelperResult Run(const std::string& script, const std::string& input = "",
                            std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const std::string path = dir_.Write("helper", script);
    chmod(path.c_str(), 0700);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    support::HelperRun run{fd, {path, "get"}, {"PATH=/usr/bin:/bin", "MARK=1"}, input, timeout, 1000};
    auto result = support::RunHelper(run);
    close(fd);
    return result;
  }
  testsupport::TempDir dir_;
};

TEST_F(HelperProcess, ItsInputArgumentsAndEnvironmentAndItsAnswer) {
  // A script is read from the descriptor: its interpreter names it /dev/fd/N.
  const auto r = Run("#!/bin/sh\necho \"${0%/*} $1 $MARK $(cat)\"\nexit 4\n", "in");
  EXPECT_EQ(r.outcome, support::HelperResult::Outcome::kExited);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.output, "/dev/fd get 1 in\n");
}

TEST_F(HelperProcess, WhatItRunsIsTheFileOpenedNotThePathAfterwards) {
  const std::string path = dir_.Write("helper", "#!/bin/sh\necho checked\n");
  chmod(path.c_str(), 0700);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // Replaced under the same name after the check: the opened one still runs.
  ASSERT_EQ(rename(dir_.Write("other", "#!/bin/sh\necho swapped\n").c_str(), path.c_str()), 0);
  chmod(path.c_str(), 0700);
  const auto r = support::RunHelper({fd, {path}, {}, "", std::chrono::seconds(10), 1000});
  close(fd);
  EXPECT_EQ(r.output, "checked\n");
}

TEST_F(HelperProcess, LimitsEndItWithItsWholeGroup) {
  auto r = Run("#!/bin/sh\nsleep 27.1828 &\nsleep 27.1828\n", "", std::chrono::milliseconds(300));
  EXPECT_EQ(r.outcome, support::HelperResult::Outcome::kTimedOut);
  const auto left = testsupport::RunProcess({"/usr/bin/pgrep", "-f", "sleep 27.1828"}, testsupport::BaseEnvironment());
  EXPECT_EQ(left.exit_code, 1) << left.out;

  r = Run("#!/bin/sh\nwhile :; do echo aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa; done\n");
  EXPECT_EQ(r.outcome, support::HelperResult::Outcome::kTooLarge);

  // Its output closed, it must still exit in time.
  r = Run("#!/bin/sh\nexec >&-\nsleep 27.1828\n", "", std::chrono::milliseconds(300));
  EXPECT_EQ(r.outcome, support::HelperResult::Outcome::kTimedOut);
}

TEST_F(HelperProcess, WhatCannotRunSaysWhy) {
  const auto r = Run("not a program\n");
  EXPECT_EQ(r.outcome, support::HelperResult::Outcome::kCannotRun);
  EXPECT_EQ(r.why, "Exec format error");
}

}  // namespace
