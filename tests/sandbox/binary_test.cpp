// The quorctl-sandbox executable: what it prints, the profile it writes, its
// options, and a clean stop on SIGTERM and SIGINT.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include "sandbox/pki.h"
#include "tests/testsupport/sandbox_fixture.h"
#include "tests/testsupport/process.h"
#include "tests/testsupport/tempdir.h"

// Runs the sandbox executable as a real process and checks it from outside: printed key=value
// lines, files, permission bits, HTTPS statuses and exit codes. Tests of a serving sandbox start a
// Child, wait in ReadInfo until the last expected key is printed, probe the reported address with
// GetStatus or quorctl, then stop the process with Wait. That order matters, because the printed
// lines supply the port and the CA path and also show that start-up has got that far. Runs that
// should end by themselves use Wait without a signal, or RunProcess when their error text is
// checked too. Temporary folders and processes are released by destructors, so a failed ASSERT
// leaves no sandbox behind.
extern char** environ;

namespace sandboxtest {
namespace {

using namespace std::chrono_literals;

// The sandbox as a child process whose standard output is read as it comes.
class Child {
 public:
  // Failures are not reported here but show up in later calls. If the pipe or the spawn fails,
  // pid_ is -1 and Wait returns -1; after a failed spawn the pipe has no writer left, so ReadInfo
  // meets end of file and returns an empty map.
  explicit Child(std::vector<std::string> args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on descriptor 1, so the child keeps the pipe as its standard
    // output while both original descriptors close at exec.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    args.insert(args.begin(), testsupport::SandboxBinary());
    const testsupport::SpawnArrays arrays(std::move(args), {});
    if (posix_spawn(&pid_, arrays.argv()[0], &actions, nullptr, arrays.argv(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end. While it stayed open, read would never report end of
    // file after the child exits, and ReadInfo would run to its deadline.
    close(fds[1]);
    out_ = fds[0];
  }
  // Still holding a pid means Wait has not collected the child, as after a failed ASSERT. SIGKILL
  // cannot be blocked, so the waitpid that follows returns and no zombie stays.
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // The key=value lines printed until `last_key` was, or until the output ends.
  std::map<std::string, std::string> ReadInfo(const std::string& last_key) {
    std::map<std::string, std::string> info;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      // Complete lines already buffered are used up before more is read, since one read may bring
      // several lines or half of one. Text after the line of last_key stays in buffer_ for a later
      // call.
      for (std::size_t nl; (nl = buffer_.find('\n')) != std::string::npos;) {
        const std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) info[line.substr(0, eq)] = line.substr(eq + 1);
        if (line.substr(0, eq) == last_key) return info;
      }
      // Waiting in slices of 100 ms brings control back to the deadline check even when the child
      // prints nothing; a plain read could block for good.
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char chunk[512];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      // At end of file or on an error the keys found so far are returned, and a last line without
      // a newline is left out. Callers therefore check the size or the values.
      if (n <= 0) break;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    return info;
  }

  // Sends `sig` (0: none) and waits for the exit status; -1 when it did not end in time.
  int Wait(int sig = 0) {
    if (pid_ <= 0) return -1;
    if (sig != 0) kill(pid_, sig);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // The pid is forgotten once reaped, because the system may give it to another process that
        // the destructor would then kill. A second Wait returns -1.
        pid_ = -1;
        // Death by a signal is reported as a shell does: SIGTERM, number 15, gives 143. An
        // expected 0 after a signal thus proves that the sandbox handled it and exited normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

// Permission bits only, or -1 when the path cannot be examined, which equals no real mode. A
// regular file with st_mode 0100600 gives 0600. Symbolic links are followed.
int Mode(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// Sends one GET that trusts just the given CA. The result is the HTTP status, or -1 when no
// response came, be it a refused connection or a failed TLS handshake. The whole url must be
// scheme, numeric host and port; one with a path behind the port also gives -1.
int GetStatus(const std::string& url, const std::string& ca, const std::string& path, const std::string& token) {
  // The match holds iterators into url, not copies, which is fine because url outlives it. The
  // temporary pattern is not needed after matching.
  const std::smatch m = [&] {
    std::smatch out;
    std::regex_match(url, out, std::regex(R"(https://([0-9.]+):(\d+))"));
    return out;
  }();
  if (m.empty()) return -1;
  httplib::SSLClient client(m[1].str(), std::stoi(m[2].str()));
  client.set_ca_cert_path(ca.c_str());
  client.enable_server_certificate_verification(true);
  auto res = client.Get(path.c_str(), {{"X-Auth-Token", token}});
  return res ? res->status : -1;
}

TEST(SandboxBinary, PrintsWhereItIsWritesAProfileAndStopsOnSignals) {
  for (int sig : {SIGTERM, SIGINT}) {
    testsupport::TempDir dir;
    const std::string config = dir.File("quorctl.yaml");
    Child child({"--write-config", config});
    auto info = child.ReadInfo("config");
    // The size is checked before any lookup, because operator[] on the map would insert a missing
    // key with an empty value and hide its absence.
    ASSERT_EQ(info.size(), 3u) << "signal " << sig;
    EXPECT_TRUE(std::regex_match(info["url"], std::regex(R"(https://127\.0\.0\.1:\d+)"))) << info["url"];
    EXPECT_EQ(info["config"], config);
    // Taken while the sandbox runs, for the check after the stop that the whole folder of the CA
    // is gone and not just the file.
    const std::string ca_dir = std::filesystem::path(info["ca"]).parent_path();
    EXPECT_TRUE(std::filesystem::exists(info["ca"]));

    EXPECT_EQ(Mode(config), 0600);
    const std::string yaml = testsupport::ReadFile(config);
    std::smatch m;
    // The groups are the address, three tokens of 48 hexadecimal digits and the CA path, in that
    // order. They point into yaml, so the text needs a named string that lives as long as m.
    ASSERT_TRUE(std::regex_search(yaml, m,
                                  std::regex("\ndevelopment:\n  dsn: (\\S+)\n  admintoken: ([0-9a-f]{48})\n"
                                             "  superadmintoken: ([0-9a-f]{48})\n  mfrtoken: ([0-9a-f]{48})\n"
                                             "  cafile: \"(\\S+)\"\n$")))
        << yaml;
    EXPECT_EQ(m[1], info["url"]);
    EXPECT_EQ(m[5], info["ca"]);
    EXPECT_NE(m[2], m[3]);
    EXPECT_NE(m[3], m[4]);
    // The admin token of the profile is the one the server knows.
    const std::string unknown = "/appliances/" + NewGuid();
    // Three tokens on one unknown appliance separate the outcomes: the admin token is accepted and
    // the lookup finds nothing (404), the superadmin token is known but not allowed here (403), an
    // invented one is not recognised (401).
    EXPECT_EQ(GetStatus(info["url"], info["ca"], unknown, m[2]), 404);
    EXPECT_EQ(GetStatus(info["url"], info["ca"], unknown, m[3]), 403);
    EXPECT_EQ(GetStatus(info["url"], info["ca"], unknown, "guess"), 401);

    // The exit must be collected before the next two checks, since the folder and the port may
    // still be there while the process is shutting down.
    EXPECT_EQ(child.Wait(sig), 0) << "signal " << sig;
    EXPECT_FALSE(std::filesystem::exists(ca_dir)) << ca_dir;
    EXPECT_EQ(GetStatus(info["url"], info["ca"], unknown, m[2]), -1);
  }
}

// The written profile names its CA and, with --client-certs, a client
// certificate and key beside it that the sandbox then asks for: quorctl
// reaches it with no CA variable at all.
TEST(SandboxBinary, WritesTheTrustIntoTheProfile) {
  for (const bool client_certs : {false, true}) {
    SCOPED_TRACE(client_certs ? "--client-certs" : "server certificate only");
    testsupport::TempDir home;
    // The profile sits in the home folder under its dotted name, and the quorctl run below is
    // given just that home, so it has to find the address, token and trust there by itself.
    const std::string config = home.File(".quorctl.yaml");
    std::vector<std::string> args = {"--write-config", config};
    if (client_certs) args.push_back("--client-certs");
    Child child(args);
    auto info = child.ReadInfo("config");
    ASSERT_EQ(info.size(), 3u);
    const std::string yaml = testsupport::ReadFile(config);
    EXPECT_NE(yaml.find("  cafile: \"" + info["ca"] + "\"\n"), std::string::npos) << yaml;
    if (client_certs) {
      EXPECT_NE(yaml.find("  clientcert: \"" + config + ".client.pem\"\n  clientkey: \"" + config +
                          ".client-key.pem\"\n"), std::string::npos) << yaml;
      EXPECT_EQ(Mode(config + ".client.pem"), 0600);
      EXPECT_EQ(Mode(config + ".client-key.pem"), 0600);
      // Without the certificate the handshake is refused.
      EXPECT_EQ(GetStatus(info["url"], info["ca"], "/appliances/" + NewGuid(), "guess"), -1);
    } else {
      EXPECT_FALSE(std::filesystem::exists(config + ".client.pem"));
    }
    const auto r = testsupport::RunQuorctl({"lookup", NewGuid()}, {.home = home.path()});
    // An answered lookup counts as success even when the answer is 404, so the exit code tells
    // that the TLS connection and the request worked.
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("\tStatus: 404\n"), std::string::npos) << r.out;
    EXPECT_NE(r.trace.find("* trust: cafile " + info["ca"] + "\n"), std::string::npos) << r.trace;
    // Comparing the two booleans covers both rounds: the trace line has to be present with
    // --client-certs and absent without.
    EXPECT_EQ(r.trace.find("* client certificate: ") != std::string::npos, client_certs) << r.trace;
    EXPECT_EQ(child.Wait(SIGTERM), 0);
  }
}

TEST(SandboxBinary, LeavesAnExistingConfigurationAloneUnlessToldToReplaceIt) {
  testsupport::TempDir dir;
  const std::string config = dir.Write("quorctl.yaml", "keep me\n");
  // A mode wider than the profile's, so that 0600 after the replacement shows the mode was
  // tightened and not kept from the old file.
  chmod(config.c_str(), 0644);

  Child refused({"--write-config", config});
  // No signal is sent: the sandbox has to give up by itself. One that went on serving would make
  // Wait return -1 after 20 seconds.
  EXPECT_EQ(refused.Wait(), 1);
  EXPECT_EQ(testsupport::ReadFile(config), "keep me\n");

  Child replacing({"--write-config", config, "--overwrite"});
  auto info = replacing.ReadInfo("config");
  ASSERT_EQ(info["config"], config);
  EXPECT_NE(testsupport::ReadFile(config).find("  dsn: " + info["url"] + "\n"), std::string::npos);
  EXPECT_EQ(Mode(config), 0600);
  EXPECT_EQ(replacing.Wait(SIGTERM), 0);

  // Not through a symbolic link either.
  const std::string link = dir.File("link.yaml");
  // The link dangles on purpose. An open that followed it would create elsewhere.yaml, so the
  // absence of that file proves that nothing was written through the link.
  std::filesystem::create_symlink(dir.File("elsewhere.yaml"), link);
  Child through_link({"--write-config", link, "--overwrite"});
  EXPECT_EQ(through_link.Wait(), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere.yaml")));
}

TEST(SandboxBinary, RefusesAFifoAsTheConfigurationWithoutBlocking) {
  // The sandbox writes the profile with its stop signals blocked: a FIFO that
  // made open() wait would leave it stoppable only by SIGKILL.
  const struct {
    bool overwrite, reader;
    std::string error;  // after "Error: cannot "
  } cases[] = {
      {false, false, "create PATH: File exists"},
      {false, true, "create PATH: File exists"},
      {true, false, "write PATH: not a regular file"},
      {true, true, "write PATH: not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.overwrite ? "--overwrite" : "no --overwrite") + (c.reader ? ", reader" : ", no reader"));
    testsupport::TempDir dir;
    const std::string fifo = dir.File("quorctl.yaml");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(chmod(fifo.c_str(), 0644), 0);  // whatever the umask: a mode the profile would change
    // A non-blocking open for reading succeeds at once without a writer. The reader matters
    // because a non-blocking open for writing fails on a FIFO nobody reads but succeeds on one
    // with a reader, where only a check of the file type can still refuse it.
    const int reader = c.reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    ASSERT_EQ(reader >= 0, c.reader);

    std::vector<std::string> args = {testsupport::SandboxBinary(), "--write-config", fifo};
    if (c.overwrite) args.push_back("--overwrite");
    // Only a guard against a hang: a normal run ends at once.
    const auto r = testsupport::RunProcess(args, testsupport::BaseEnvironment(), {.timeout = 120s});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1);
    std::string want = "Error: cannot " + c.error + "\n";
    want.replace(want.find("PATH"), 4, fifo);
    // Only the first line of the error output is compared. Without any newline, npos + 1 wraps to
    // 0 and the empty string fails the comparison.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), want);
    EXPECT_EQ(r.out, "");

    // Nothing, tokens least of all, went down the pipe, and it is still a pipe.
    if (reader >= 0) {
      char buf[64];
      // The sandbox has ended, so an empty pipe reads as 0, end of file; a positive count would
      // mean that bytes had been written into it.
      EXPECT_LE(read(reader, buf, sizeof buf), 0);
      close(reader);
    }
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0644u);
  }
}

TEST(SandboxBinary, UsesAGivenCertificate) {
  auto pki = sandbox::Pki::Create();
  ASSERT_TRUE(pki.ok()) << pki.err->Error();
  Child child({"--cert", pki.value->cert_file(), "--key", pki.value->key_file(), "--ca", pki.value->ca_file(),
               "--base-path", "/alpha"});
  // No profile is asked for in this run, so the wait is for the ca line and not for config.
  auto info = child.ReadInfo("ca");
  EXPECT_EQ(info["ca"], pki.value->ca_file());
  ASSERT_TRUE(std::regex_match(info["url"], std::regex(R"(https://127\.0\.0\.1:\d+/alpha)"))) << info["url"];
  const std::string root = info["url"].substr(0, info["url"].size() - 6);
  EXPECT_EQ(GetStatus(root, info["ca"], "/alpha/appliances", ""), 200);
  EXPECT_EQ(child.Wait(SIGTERM), 0);
  EXPECT_TRUE(std::filesystem::exists(pki.value->ca_file()));  // not its to remove
}

TEST(SandboxBinary, RefusesBadOptionsAndDocumentsItself) {
  const auto run = [](std::vector<std::string> args) {
    args.insert(args.begin(), testsupport::SandboxBinary());
    return testsupport::RunProcess(args, testsupport::BaseEnvironment());
  };
  // The values sit just past a limit or slip through a careless check: 1000001 is one above the
  // maximum, "3-2" is a reversed range, and nan compares false with both bounds, so a test for
  // "below 0 or above 1" alone would accept it.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } bad[] = {
      {{"--port", "70000"}, "Error: --port must be a number from 0 to 65535, received '70000'\n"},
      {{"--port", "x"}, "Error: --port must be a number from 0 to 65535, received 'x'\n"},
      {{"--cert", "/nonexistent.pem"}, "Error: --cert, --key and --ca go together: give all three or none\n"},
      {{"--cert", "/nonexistent.pem", "--key", "/nonexistent.pem", "--ca", "/nonexistent.pem"},
       "Error: cannot use the certificate /nonexistent.pem with the key /nonexistent.pem\n"},
      {{"serve"}, "Error: unexpected argument 'serve'\n"},
      {{"--fail-share", "1.5"}, "Error: --fail-share must be a number from 0 to 1, received '1.5'\n"},
      {{"--fail-share", "nan"}, "Error: --fail-share must be a number from 0 to 1, received 'nan'\n"},
      {{"--fail-requests", "3-2"}, "Error: --fail-requests must be N or N-M with 1 <= N <= M, received '3-2'\n"},
      {{"--fail-requests", "0"}, "Error: --fail-requests must be N or N-M with 1 <= N <= M, received '0'\n"},
      {{"--fail-status", "200"}, "Error: --fail-status must be a number from 400 to 599, received '200'\n"},
      {{"--retry-after", "1\r\nSet-Cookie: x"}, "Error: --retry-after must be printable text, such as 1 or an HTTP date\n"},
      {{"--delay", "-1"}, "Error: --delay must be a number from 0 to 3600000, received '-1'\n"},
      {{"--delay-jitter", "x"}, "Error: --delay-jitter must be a number from 0 to 3600000, received 'x'\n"},
      {{"--close-after", "1000001"}, "Error: --close-after must be a number from 0 to 1000000, received '1000001'\n"},
      {{"--close-quietly"}, "Error: --close-quietly needs --close-after\n"},
      {{"--preload", "1000001"}, "Error: --preload must be a number from 0 to 1000000, received '1000001'\n"},
      {{"--preload-ids", "/tmp/ids"}, "Error: --preload-ids needs --preload\n"},
  };
  for (const auto& c : bad) {
    const auto r = run(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args[0];
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.error);
    EXPECT_EQ(r.out, "");
  }

  const auto help = run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* text : {"POST /_sandbox/appliances/{guid}/age?hours=N", "--write-config", "--overwrite", "--port",
                           "--cert", "--key", "--ca", "--base-path", "url=https://127.0.0.1:PORT", "SIGTERM",
                           "GET /_sandbox/stats", "--fail-share F", "--fail-requests N[-M]", "--fail-once",
                           "--retry-after VALUE", "--delay-jitter MS", "--close-quietly", "--preload-ids PATH"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  // The options for tests are told in the long help, not among the flags.
  EXPECT_EQ(help.out.find("Fail this share (0 to 1) of API requests at random."), std::string::npos);
}

TEST(SandboxBinary, MisbehavesWhenAskedAndPreloadsAppliances) {
  testsupport::TempDir dir;
  const std::string ids = dir.File("ids");
  Child child({"--preload", "3", "--preload-ids", ids, "--fail-requests", "1", "--fail-status", "429"});
  auto info = child.ReadInfo("ca");
  // Read only after the ca line has arrived: the test relies on the sandbox having written the ids
  // before it prints that line. The order of the three ids counts too.
  EXPECT_EQ(testsupport::ReadFile(ids), sandbox::PreloadGuid(1) + "\n" + sandbox::PreloadGuid(2) + "\n" +
                                            sandbox::PreloadGuid(3) + "\n");
  // The order of these two calls is the test: --fail-requests 1 names request number 1, so the
  // first gets the injected 429 and the second, otherwise identical, the normal 200.
  EXPECT_EQ(GetStatus(info["url"], info["ca"], "/appliances", ""), 429);
  EXPECT_EQ(GetStatus(info["url"], info["ca"], "/appliances", ""), 200);
  EXPECT_EQ(child.Wait(SIGTERM), 0);
}

}  // namespace
}  // namespace sandboxtest
