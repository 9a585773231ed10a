// Tokens from where operators keep them, in-process: the profile's tokens
// from files (every format, any letter case, read only by the commands that
// need them, refused with a clear text that never holds the content), and the
// appliance's own token from QUORCTL_AUTH_TOKEN; none of them in any output
// or trace line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/cmd/cmd_fixture.h"
#include "tests/testsupport/stub_client.h"

namespace {

using cmdtest::CmdTest;
using cmdtest::Outcome;

constexpr const char* kId = "6ba7b810-9dad-41d1-80b4-00c04fd430c8";
constexpr const char* kDsn = "https://api.example.com/alpha";
const std::string kNotFound = R"({"errors":[{"detail":"d","status":404,"title":"Not Found"}]})";

using Entries = std::vector<std::pair<std::string, std::string>>;

// The "development" profile with `entries`, written in the format of `extension`.
std::string Profile(const std::string& extension, const Entries& entries) {
  std::string out;
  if (extension == "yaml" || extension == "yml") {
    out = "development:\n";
    for (const auto& [key, value] : entries) out += "  " + key + ": '" + value + "'\n";
  } else if (extension == "toml") {
    out = "[development]\n";
    for (const auto& [key, value] : entries) out += key + " = \"" + value + "\"\n";
  } else if (extension == "properties") {
    for (const auto& [key, value] : entries) out += "development." + key + "=" + value + "\n";
  } else if (extension == "json") {
    for (const auto& [key, value] : entries) out += std::string(out.empty() ? "" : ",") + "\"" + key + "\":\"" + value + "\"";
    out = "{\"development\":{" + out + "}}";
  } else if (extension == "hcl") {
    out = "development {\n";
    for (const auto& [key, value] : entries) out += "  " + key + " = \"" + value + "\"\n";
    out += "}\n";
  }
  return out;
}

// Which command sends which profile token.
struct TokenUse {
  std::string key;  // the token's key; its file is key + "_file"
  std::vector<std::string> command;
};

const TokenUse kUses[] = {
    {"admintoken", {"lookup", kId}},
    {"superadmintoken", {"passphrases", kId}},
    {"mfrtoken", {"deregister", kId}},
};

// The profile with the three tokens as text, except `file_key`'s, which names `file`.
Entries TokensWithFile(const std::string& file_key, const std::string& file) {
  Entries entries = {{"dsn", kDsn}};
  for (const TokenUse& use : kUses) {
    if (use.key + "_file" == file_key) {
      entries.emplace_back(file_key, file);
    } else {
      entries.emplace_back(use.key, use.key + "-text");
    }
  }
  return entries;
}

class Secrets : public CmdTest {
 protected:
  std::shared_ptr<testsupport::StubClient> stub = std::make_shared<testsupport::StubClient>();
  void SetUp() override { http = stub; }

  // Every request answered with a 404: each command then prints its error block.
  void AnswerAll(int count) {
    for (int i = 0; i < count; ++i) {
      stub->Register([](const runtime::HttpRequest&) { return true; },
                     testsupport::Reply(404, {{"Content-Type", "application/vnd.api+json"}}, kNotFound));
    }
  }

  // Writes the profile in every format, and runs each command of kUses with
  // it: each must send the token `want` gives for its use.
  void EachFormatSends(const Entries& entries, const std::function<std::string(std::size_t)>& want) {
    for (const std::string extension : {"yaml", "yml", "toml", "properties", "json", "hcl"}) {
      SCOPED_TRACE(extension);
      const std::string config = work.Write("conf/profile." + extension, Profile(extension, entries));
      chmod(config.c_str(), 0600);  // whatever the umask: a helper's configuration must be
      for (std::size_t i = 0; i < std::size(kUses); ++i) {
        AnswerAll(1);
        std::vector<std::string> args = kUses[i].command;
        args.insert(args.end(), {"--config", config});
        const Outcome r = Quorctl(args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        ASSERT_EQ(SentTokens().size(), i + 1);
        EXPECT_EQ(SentTokens().back(), want(i)) << kUses[i].key;
        EXPECT_EQ(r.out.find(want(i)), std::string::npos) << r.out;
      }
      stub = std::make_shared<testsupport::StubClient>();
      http = stub;
    }
  }

  // The X-Auth-Token of each request sent so far.
  std::vector<std::string> SentTokens() const {
    std::vector<std::string> out;
    for (const auto& r : stub->Requests()) out.push_back(runtime::FindHeader(r.headers, "X-Auth-Token").value_or("(none)"));
    return out;
  }
};

// In every format and letter case, each _file key stands for its token; a
// relative path is taken from the configuration file's folder, not from the
// working directory.
TEST_F(Secrets, TokenFilesInEveryFormat) {
  const std::string folder = work.path() + "/conf";
  work.Write("conf/tokens/admin", "admin-from-file\n");
  work.Write("conf/tokens/superadmin", "superadmin-from-file\r\n");
  work.Write("conf/tokens/mfr", "mfr-from-file");
  work.Write("tokens/admin", "wrong-folder\n");  // where the working directory would lead
  struct Written {
    std::string key;
    std::string path;
    std::string token;
  };
  const Written written[] = {
      {"AdminToken_File", "tokens/admin", "admin-from-file"},
      {"SUPERADMINTOKEN_FILE", folder + "/tokens/superadmin", "superadmin-from-file"},
      {"mfrtoken_file", "./tokens/../tokens/mfr", "mfr-from-file"},
  };
  Entries entries = {{"dsn", kDsn}};
  for (const Written& w : written) entries.emplace_back(w.key, w.path);
  EachFormatSends(entries, [&written](std::size_t i) { return written[i].token; });
}

// In every format and letter case, a profile's credential_helper gives the
// tokens it leaves out, each asked for by the command that sends it.
TEST_F(Secrets, TheCredentialHelperInEveryFormat) {
  const std::string helper = work.Write("conf/bin/helper",
                                        "#!/bin/sh\nkey=$(sed 's/.*\"tokens\":\\[\"\\([a-z]*\\)\".*/\\1/')\n"
                                        "printf '{\"version\":1,\"tokens\":{\"%s\":\"%s-from-helper\"}}' \"$key\" \"$key\"\n");
  chmod(helper.c_str(), 0700);
  const Entries entries = {{"dsn", kDsn}, {"Credential_Helper", "bin/helper"}, {"CREDENTIAL_HELPER_TIMEOUT", "5"}};
  EachFormatSends(entries, [](std::size_t i) { return kUses[i].key + "-from-helper"; });
}

// Every way a token file can be wrong, for each of the three keys, in three
// formats: exit status 255 with a text that names the key and the path and
// holds nothing of the content; no request is sent.
TEST_F(Secrets, TokenFileFailures) {
  const std::string dir = work.path();
  const auto secret_bytes = [](std::size_t n) {
    std::string out;
    while (out.size() < n) out += "SECRET";
    return out.substr(0, n);
  };
  struct Case {
    std::string name;
    std::string file;     // "" for none: the profile names `path` as given
    std::string content;  // written when `file` is set
    std::string failure;  // after "Unable to read <key>_file: "; PATH stands for the path
  } cases[] = {
      {"missing", "", "", "open PATH: no such file or directory"},
      {"a folder", "", "", "read PATH: is a directory"},
      {"too large", "big", secret_bytes(4097), "read PATH: file too large (more than 4096 bytes)"},
      {"too large with its line end", "big-line", secret_bytes(4096) + "\n",
       "read PATH: file too large (more than 4096 bytes)"},
      {"empty", "empty", "", "PATH is empty"},
      {"only a line end", "blank", "\n", "PATH is empty"},
      {"a NUL inside", "nul", std::string("SECRET\0PART", 11), "PATH holds a NUL byte"},
      {"two lines", "lines", "SECRET\nPART\n", "PATH holds a line end inside the token"},
      {"two line ends", "two-ends", "SECRET\n\n", "PATH holds a line end inside the token"},
      {"a carriage return", "cr", "SECRET\rPART", "PATH holds a line end inside the token"},
  };
  for (const Case& c : cases) {
    std::string path = c.file.empty() ? (c.name == "a folder" ? dir : dir + "/nonexistent") : dir + "/" + c.file;
    if (!c.file.empty()) work.Write(c.file, c.content);
    for (const TokenUse& use : kUses) {
      for (const std::string extension : {"yaml", "toml", "properties"}) {
        SCOPED_TRACE(c.name + ", " + use.key + ", " + extension);
        const std::string config = work.Write("profile." + extension, Profile(extension, TokensWithFile(use.key + "_file", path)));
        std::vector<std::string> args = use.command;
        args.insert(args.end(), {"--config", config});
        const Outcome r = Quorctl(args);
        std::string failure = c.failure;
        failure.replace(failure.find("PATH"), 4, path);
        failure = "Unable to read " + use.key + "_file: " + failure;
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "Using config file: " + config + "\n" + failure + "\n");
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "Error: " + failure);
        for (const std::string* stream : {&r.out, &r.err}) EXPECT_EQ(stream->find("SECRET"), std::string::npos) << *stream;
      }
    }
  }
  EXPECT_TRUE(stub->Requests().empty());
}

// The limits are the file's: 4096 bytes with the line end; one LF or CRLF
// at the end is no part of the token.
TEST_F(Secrets, TokenFileBoundaries) {
  struct Case {
    std::string content;
    std::string token;
  } cases[] = {
      {std::string(4096, 'a'), std::string(4096, 'a')},
      {std::string(4095, 'b') + "\n", std::string(4095, 'b')},
      {std::string(4094, 'c') + "\r\n", std::string(4094, 'c')},
      {" spaced token ", " spaced token "},
      {"tab\tinside\n", "tab\tinside"},
  };
  for (const Case& c : cases) {
    const std::string file = work.Write("token", c.content);
    const std::string config = work.Write("profile.yaml", Profile("yaml", TokensWithFile("admintoken_file", file)));
    AnswerAll(1);
    const Outcome r = Quorctl({"lookup", kId, "--config", config});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(SentTokens().back(), c.token);
  }
}

// A token file is read by the commands that send its token: a broken one
// fails those only, and a profile still needs each token in one form, not both.
TEST_F(Secrets, ProfileNeedsEachTokenOnceAndReadsFilesWhenNeeded) {
  const std::string broken = work.path() + "/nonexistent";
  const std::string config =
      work.Write("profile.yaml", Profile("yaml", {{"dsn", kDsn}, {"admintoken", "admin-text"},
                                                  {"superadmintoken_file", broken}, {"mfrtoken_file", broken}}));
  AnswerAll(1);
  const Outcome lookup = Quorctl({"lookup", kId, "--config", config});
  EXPECT_EQ(lookup.status, 0) << lookup.out << lookup.err;
  EXPECT_EQ(SentTokens(), std::vector<std::string>{"admin-text"});
  EXPECT_EQ(Quorctl({"version", "--config", config}).status, 0);
  const Outcome deregister = Quorctl({"deregister", kId, "--config", config});
  EXPECT_EQ(deregister.status, 255);
  EXPECT_NE(deregister.out.find("Unable to read mfrtoken_file: open " + broken + ": no such file or directory\n"),
            std::string::npos) << deregister.out;

  struct Case {
    Entries tokens;
    std::string failure;
  } cases[] = {
      {{{"admintoken", "a"}, {"AdminToken_File", "f"}, {"superadmintoken", "s"}, {"mfrtoken", "m"}},
       "The profile gives both admintoken and admintoken_file; keep one of them."},
      {{{"admintoken", "a"}, {"superadmintoken", "s"}, {"mfrtoken_file", "f"}, {"mfrtoken", "m"}},
       "The profile gives both mfrtoken and mfrtoken_file; keep one of them."},
      // Only the first missing token is reported, as before: the file key counts as the token.
      {{{"admintoken_file", "f"}, {"mfrtoken", "m"}}, "Unable to parse superAdminToken from configuration file."},
      {{{"admintoken_file", "f"}, {"superadmintoken_file", "g"}}, "Unable to parse mfrToken from configuration file."},
      {{{"admintoken_files", "f"}, {"superadmintoken", "s"}, {"mfrtoken", "m"}},
       "Unable to parse adminToken from configuration file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    Entries entries = {{"dsn", kDsn}};
    entries.insert(entries.end(), c.tokens.begin(), c.tokens.end());
    const std::string file = work.Write("both.toml", Profile("toml", entries));
    const Outcome r = Quorctl({"version", "--config", file});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Using config file: " + file + "\n" + c.failure + "\n");
  }
}

// QUORCTL_AUTH_TOKEN stands in for --auth-token when the flag is not given
// or empty; an empty variable counts as absent.
TEST_F(Secrets, AuthTokenVariable) {
  WriteHomeConfig(".quorctl.yaml", cmdtest::kProfileYaml);
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string variable;
    std::string input;     // typed at the prompt
    std::string sent;
    bool prompted;
  } cases[] = {
      {"lookupnetworkacl: the variable", {"lookupnetworkacl", kId}, "from-variable", "", "from-variable", false},
      {"lookupnetworkacl: the flag wins", {"lookupnetworkacl", kId, "--auth-token", "from-flag"}, "from-variable", "",
       "from-flag", false},
      {"lookupnetworkacl: an empty flag", {"lookupnetworkacl", kId, "--auth-token="}, "from-variable", "",
       "from-variable", false},
      {"lookupnetworkacl: neither, the admin token", {"lookupnetworkacl", kId}, "", "", "admin-secret", false},
      {"genpassphrase: the variable", {"genpassphrase", kId, "pp"}, "from-variable", "", "from-variable", false},
      {"genpassphrase: the flag wins", {"genpassphrase", kId, "pp", "--auth-token", "from-flag"}, "from-variable", "",
       "from-flag", false},
      {"genpassphrase: neither, the prompt", {"genpassphrase", kId, "pp"}, "", "typed\n", "typed", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env["QUORCTL_AUTH_TOKEN"] = c.variable;  // set but empty: the same as unset
    AnswerAll(1);
    const Outcome r = Quorctl(c.args, c.input);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(SentTokens().back(), c.sent);
    EXPECT_EQ(r.out.find("Appliance Auth Token: ") != std::string::npos, c.prompted) << r.out;
    EXPECT_EQ(r.out.find(c.sent), std::string::npos) << r.out;
  }
}

// The trace masks every token the run got, whatever its source, wherever an
// answer echoes it: the file's it read, the variable's, the flag's and the
// profile's text. It reads no file for that: the manufacturer token's file,
// which no command here sends, does not even exist.
TEST_F(Secrets, TraceMasksTokensFromEverySource) {
  work.Write("admin", "admin-from-file\n");
  const std::string config = work.Write("profile.yaml",
                                        Profile("yaml", {{"dsn", kDsn}, {"admintoken_file", "admin"},
                                                         {"superadmintoken", "superadmin-text"},
                                                         {"mfrtoken_file", "mfr"}}));
  env["QUORCTL_DEBUG"] = "1";
  env["QUORCTL_AUTH_TOKEN"] = "from-variable";
  struct Run {
    std::vector<std::string> args;
    std::vector<std::string> tokens;  // what the run knows, each echoed by the answer
  } runs[] = {
      {{"lookup", kId}, {"admin-from-file", "superadmin-text", "from-variable"}},
      {{"passphrases", kId}, {"superadmin-text", "from-variable"}},
      {{"lookupnetworkacl", kId, "--auth-token", "from-flag"},
       {"superadmin-text", "from-variable", "from-flag"}},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.args[0]);
    std::string echo;
    for (const std::string& t : run.tokens) echo += t + " ";
    const std::string body = R"({"errors":[{"detail":")" + echo + R"(","status":404,"title":"Not Found"}]})";
    stub->Register([](const runtime::HttpRequest&) { return true; },
                   testsupport::Reply(404, {{"Content-Type", "application/vnd.api+json"}}, body));
    std::vector<std::string> args = run.args;
    args.insert(args.end(), {"--config", config});
    const Outcome r = Quorctl(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_NE(r.err.find("< {\"errors\""), std::string::npos) << "no trace of the answer: " << r.err;
    for (const std::string& t : run.tokens) EXPECT_EQ(r.err.find(t), std::string::npos) << t << "\n" << r.err;
    std::string masked;
    for (std::size_t i = 0; i < run.tokens.size(); ++i) masked += "xxxxx ";
    EXPECT_NE(r.err.find(R"({"detail":")" + masked + "\""), std::string::npos) << r.err;
  }
}

}  // namespace
