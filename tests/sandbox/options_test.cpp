// The sandbox's numeric options: a value out of range is refused with one
// text whether it came as a flag or was set in code by a test or bench.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "sandbox/command.h"
#include "sandbox/server.h"

namespace {

using namespace std::chrono_literals;

// Puts each bad value through ReadServerOptions as a flag's text and through Server::Start as a
// typed value. Equal texts mean the typed side must print a number the way it was typed as a flag:
// 1.5 gives '1.5' and -1ms gives '-1'.
TEST(SandboxOptions, FlagsAndOptionsInCodeAreRefusedAlike) {
  // The two setters of a row put the same bad value on the two option types; error is the one text
  // expected from both.
  const struct {
    std::function<void(sandbox::Options&)> flag;
    std::function<void(sandbox::ServerOptions&)> code;
    std::string error;
  } rows[] = {
      {[](auto& o) { o.port = "70000"; }, [](auto& o) { o.port = 70000; },
       "--port must be a number from 0 to 65535, received '70000'"},
      {[](auto& o) { o.fail_share = "1.5"; }, [](auto& o) { o.faults.fail_share = 1.5; },
       "--fail-share must be a number from 0 to 1, received '1.5'"},
      {[](auto& o) { o.fail_requests = "3-2"; }, [](auto& o) { o.faults.fail_from = 3, o.faults.fail_to = 2; },
       "--fail-requests must be N or N-M with 1 <= N <= M, received '3-2'"},
      {[](auto& o) { o.fail_status = "600"; }, [](auto& o) { o.faults.fail_status = 600; },
       "--fail-status must be a number from 400 to 599, received '600'"},
      {[](auto& o) { o.delay = "-1"; }, [](auto& o) { o.faults.delay = -1ms; },
       "--delay must be a number from 0 to 3600000, received '-1'"},
      {[](auto& o) { o.delay_jitter = "3600001"; }, [](auto& o) { o.faults.delay_jitter = 3600001ms; },
       "--delay-jitter must be a number from 0 to 3600000, received '3600001'"},
      {[](auto& o) { o.close_after = "1000001"; }, [](auto& o) { o.faults.close_after = 1000001; },
       "--close-after must be a number from 0 to 1000000, received '1000001'"},
      {[](auto& o) { o.hang_up_every = "1000001"; }, [](auto& o) { o.faults.hang_up_every = 1000001; },
       "--hang-up-every must be a number from 0 to 1000000, received '1000001'"},
      {[](auto& o) { o.hang_up_share = "-0.5"; }, [](auto& o) { o.faults.hang_up_share = -0.5; },
       "--hang-up-share must be a number from 0 to 1, received '-0.5'"},
      {[](auto& o) { o.preload = "1000001"; }, [](auto& o) { o.preload = 1000001; },
       "--preload must be a number from 0 to 1000000, received '1000001'"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.error);
    // New objects for each row: the setter's field is the one departure from the defaults, so no
    // earlier row can cause the refusal.
    sandbox::Options flags;
    row.flag(flags);
    const auto read = sandbox::ReadServerOptions(flags);
    // Stops here if the value was accepted, because err is dereferenced next.
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.err->Error(), row.error);

    sandbox::ServerOptions code;
    row.code(code);
    const auto started = sandbox::Server::Start(code);
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.err->Error(), row.error);
  }
  // The edges of each range are taken.
  sandbox::ServerOptions edges;
  // Assigning the braced list replaces faults as a whole; a field it does not name, such as
  // fail_from, gets its default.
  edges.faults = {.fail_share = 1,
                  .fail_status = 599,
                  .delay = 3600000ms,
                  .close_after = 1000000,
                  .hang_up_every = 1000000,
                  .hang_up_share = 1};
  const auto started = sandbox::Server::Start(edges);
  // The streamed text is evaluated only when the expectation fails, so err is not touched after a
  // successful start.
  EXPECT_TRUE(started.ok()) << started.err->Error();
}

}  // namespace
