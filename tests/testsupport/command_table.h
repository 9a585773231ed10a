// The command table: every command's request and what it prints for the
// answer, written once, with the canned answers it is made of. cmd/ runs every
// row in-process through the command runner with a stub client; e2e/ runs a
// few of them through the built binary against the loopback server, for what
// only a process shows. Paths are under the profile's base path "/alpha".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testsupport::commands {

// Lower case with dashes is the form the requests and the output carry. The rows that pass the
// same UUID in upper case and braces, or without dashes, still expect kPath, so the command has to
// normalise its argument before it builds the path.
inline constexpr const char* kId = "6ba7b810-9dad-41d1-80b4-00c04fd430c8";
// Rows add their suffix to this, for example "/authtoken" or "/acl/ip". The register row is the
// one that does not use it, because it posts to "/alpha/appliances" and carries the ID in the
// body.
inline const std::string kPath = std::string("/alpha/appliances/") + kId;

// The answer for the successful lookup and enable rows. Its created and status values reappear
// literally in their expected output, so a change here needs the same change in those rows.
inline const std::string kAppliance =
    std::string(R"({"data":{"attributes":{"created":"2026-01-02T03:04:05Z","status":"enabled"},"id":")") + kId +
    R"(","type":"appliance"}})";
// Shared by resetauth, register and a lookup row, which print it differently: resetauth shows
// every field with the token, register shows the token alone, and lookup leaves the token out. The
// difference in output therefore comes from the command and not from the answer.
inline const std::string kWithToken =
    std::string(R"({"data":{"attributes":{"auth_token":"new-token","created":"2026-01-02T03:04:05Z",)"
                R"("status":"disabled"},"id":")") +
    kId + R"(","type":"appliance"}})";

// Title and detail are pasted into the JSON without escaping, so the caller must pass text that is
// already valid inside a JSON string. The control-character row relies on this: it passes a
// backslash followed by u001b, which becomes an ESC byte only when the client parses the body. The
// status goes in as a number: ErrorBody(409, "Conflict", "Taken") gives
// {"errors":[{"detail":"Taken","status":409,"title":"Conflict"}]}.
inline std::string ErrorBody(int status, const std::string& title, const std::string& detail) {
  return R"({"errors":[{"detail":")" + detail + R"(","status":)" + std::to_string(status) + R"(,"title":")" + title +
         R"("}]})";
}

inline const std::string kNotFound = ErrorBody(404, "Not Found", "No such appliance");
// What the commands print for kNotFound; the two must change together. The leading line feed
// leaves a blank line after a heading such as "Unable to enable appliance ...". Commands without a
// heading, such as disable, print this block alone, so their output starts with an empty line.
inline const std::string kNotFoundBlock = "\nError:\n\tStatus: 404\n\tTitle: Not Found\n\tDetail: No such appliance\n";

// The status is a parameter so that an answer can differ from the request. The enableacl row asks
// for "enabled", is answered "disabled" and expects "disabled" in the output, which shows that the
// command prints what the service returned and not what it sent.
inline std::string Acl(const std::string& status) {
  return R"({"data":{"attributes":{"appliance_guid":")" + std::string(kId) +
         R"(","path":"/acl/ip","status":")" + status + R"("},"id":"ip_acl","type":"acl"}})";
}

// The argument is raw JSON, not a list of addresses: callers pass a quoted array, "[]" or "null".
// The last two let the table cover an empty list and a null value; the null row, with --flatten,
// expects a line holding only a tab, while the empty list without flattening expects "None
// found.".
inline std::string Whitelist(const std::string& blocks) {
  return R"({"data":{"attributes":{"cidr_blocks":)" + blocks + R"(},"id":"ip_acl","type":"ip_acl"}})";
}

// One request, one answer, and what the command prints on standard output
// after the configuration line; it exits 0.
struct Exchange {
  std::string name;
  // Begins with the command's name. Options may stand before or after the ID, as "-f" and
  // "--flatten" do, and the surplus argument "ignored" must change neither the request nor the
  // output.
  std::vector<std::string> args;
  std::string method;
  // Kept percent-encoded: the passphrase ID "a b/c" is expected as "a%20b%2Fc", so that its slash
  // does not split the path into another segment.
  std::string path;  // raw path and query as the server sees them
  // Which secret is expected depends on the command: "mfr-secret" for deregister,
  // "superadmin-secret" for the passphrase lookups and lookupacl, "admin-secret" for the other
  // rows that use a configured token. A value given with --auth-token replaces it, but the empty
  // "--auth-token=" falls back to "admin-secret".
  std::optional<std::string> token;  // X-Auth-Token; nullopt: no header at all
  // Empty for the GET and DELETE rows and for resetauth, which posts without a body. In the others
  // the keys stand in alphabetical order: attributes, id, type.
  std::string request_body;
  // The HTTP status of the answer, not the exit status: the 4xx rows exit 0 as well.
  int status;
  std::string response_body;
  // For a failure this is the command's heading, where it has one, followed by the error block.
  // Server text appears here in its escaped form.
  std::string out;
};

inline std::vector<Exchange> CommandExchanges() {
  const std::string id = kId;
  return {
      {"lookup", {"lookup", id, "ignored"}, "GET", kPath, "admin-secret", "", 200, kAppliance,
       "Appliance Details:\n\tID: " + id + "\n\tCreated: 2026-01-02T03:04:05Z\n\tStatus: enabled\n"},
      {"lookup 404", {"lookup", id}, "GET", kPath, "admin-secret", "", 404, kNotFound,
       "Unable to look up appliance '" + id + "'\n" + kNotFoundBlock},
      {"lookup 403 is the service's own error", {"lookup", id}, "GET", kPath, "admin-secret", "", 403,
       ErrorBody(403, "Forbidden", "Wrong role"),
       "Unable to look up appliance '" + id + "'\n\nError:\n\tStatus: 403\n\tTitle: Forbidden\n\tDetail: Wrong role\n"},
      {"enable", {"enable", id}, "PATCH", kPath, "admin-secret",
       R"({"data":{"attributes":{"status":"enabled"},"id":")" + id + R"(","type":"appliance"}})", 200, kAppliance,
       "Appliance Details:\n\tID: " + id + "\n\tCreated: 2026-01-02T03:04:05Z\n\tStatus: enabled\n"},
      {"enable 404", {"enable", id}, "PATCH", kPath, "admin-secret",
       R"({"data":{"attributes":{"status":"enabled"},"id":")" + id + R"(","type":"appliance"}})", 404, kNotFound,
       "Unable to enable appliance '" + id + "'\n" + kNotFoundBlock},
      {"disable 404 has no heading", {"disable", id}, "PATCH", kPath, "admin-secret",
       R"({"data":{"attributes":{"status":"disabled"},"id":")" + id + R"(","type":"appliance"}})", 404, kNotFound,
       kNotFoundBlock},
      {"resetauth", {"resetauth", id}, "POST", kPath + "/authtoken", "admin-secret", "", 200, kWithToken,
       "Appliance Details:\n\tID: " + id +
           "\n\tCreated: 2026-01-02T03:04:05Z\n\tStatus: disabled\n\tAuth Token: new-token\n"},
      {"resetauth 404", {"resetauth", id}, "POST", kPath + "/authtoken", "admin-secret", "", 404, kNotFound,
       kNotFoundBlock},
      {"lookup never shows a token", {"lookup", id}, "GET", kPath, "admin-secret", "", 200, kWithToken,
       "Appliance Details:\n\tID: " + id + "\n\tCreated: 2026-01-02T03:04:05Z\n\tStatus: disabled\n"},
      {"deregister", {"deregister", id}, "DELETE", kPath, "mfr-secret", "", 200, "",
       "The appliance was successfully deregistered.\n"},
      {"deregister 404", {"deregister", id}, "DELETE", kPath, "mfr-secret", "", 404, kNotFound, kNotFoundBlock},
      {"register", {"register", id}, "POST", "/alpha/appliances", std::nullopt,
       R"({"data":{"id":")" + id + R"(","type":"appliance"}})", 201, kWithToken,
       "Registration was successful, details found below.\n\tAuthToken: new-token\n"},
      {"passphrases", {"passphrases", id, "ignored"}, "GET", kPath + "/passphrases", "superadmin-secret", "", 200,
       R"({"data":[{"id":"one"},{"id":"two","attributes":{"created":"x"}},{"id":"three"}]})",
       "Passphrase IDs for " + id + ":\n\t[1]: one\n\t[2]: two\n\t[3]: three\n"},
      {"passphrases none", {"passphrases", id}, "GET", kPath + "/passphrases", "superadmin-secret", "", 200,
       R"({"data":[]})", "Passphrase IDs for " + id + ":\n\tNo passphrases found.\n"},
      {"passphrases 404", {"passphrases", id}, "GET", kPath + "/passphrases", "superadmin-secret", "", 404,
       kNotFound, "Unable to look up appliance '" + id + "'\n" + kNotFoundBlock},
      {"passphrase", {"passphrase", id, "a b/c"}, "GET", kPath + "/passphrases/a%20b%2Fc", "superadmin-secret", "",
       200,
       R"({"data":{"attributes":{"appliance_guid":")" + id +
           R"(","created":"now","passphrase":"s3cret words"},"id":"a b/c","type":"passphrase"}})",
       "Appliance ID: " + id +
           " Passphrase ID: a b/c\nNote: This is sensitive data, please secure it appropriately!\n\tPassphrase: "
           "s3cret words\n"},
      {"passphrase 404", {"passphrase", id, "pp"}, "GET", kPath + "/passphrases/pp", "superadmin-secret", "", 404,
       kNotFound, "Unable to look up appliance passphrase for '" + id + "'\n" + kNotFoundBlock},
      {"genpassphrase with --auth-token", {"genpassphrase", id, "pp-1", "--auth-token", "appliance-token"}, "POST",
       kPath + "/passphrases", "appliance-token", R"({"data":{"id":"pp-1","type":"passphrase"}})", 200,
       R"({"data":{"attributes":{"appliance_guid":")" + id + R"("},"id":"pp-1-stored","type":"passphrase"}})",
       "A passphrase was successfully generated, you may request it using the following ID.\nAppliance ID: " + id +
           "\n\tPassphrase ID: pp-1-stored\n"},
      {"genpassphrase 409", {"genpassphrase", id, "pp-1", "--auth-token=t"}, "POST", kPath + "/passphrases", "t",
       R"({"data":{"id":"pp-1","type":"passphrase"}})", 409, ErrorBody(409, "Conflict", "Taken"),
       "Unable to generate a new passphrase for '" + id +
           "'\n\nError:\n\tStatus: 409\n\tTitle: Conflict\n\tDetail: Taken\n"},
      {"lookupacl", {"lookupacl", id}, "GET", kPath + "/acl", "superadmin-secret", "", 200,
       R"({"data":[{"attributes":{"appliance_guid":")" + id +
           R"(","path":"/p/1","status":"enabled"},"id":"ip_acl","type":"acl"},{"attributes":{"appliance_guid":")" +
           id + R"(","path":"/p/2","status":"disabled"},"id":"other","type":"acl"}]})",
       "ACLs defined for appliance " + id +
           ":\n\n[1]: ip_acl\n\tStatus: enabled\n\tPath: /p/1\n\n[2]: other\n\tStatus: disabled\n\tPath: /p/2\n"},
      {"lookupacl none", {"lookupacl", id}, "GET", kPath + "/acl", "superadmin-secret", "", 200, R"({"data":[]})",
       "ACLs defined for appliance " + id + ":\n"},
      {"enableacl", {"enableacl", id}, "PATCH", kPath + "/acl", "admin-secret",
       R"({"data":{"attributes":{"status":"enabled"},"id":"ip_acl","type":"acl"}})", 200, Acl("disabled"),
       "Appliance Details:\n\tID: ip_acl\n\tStatus: disabled\n\tPath: /acl/ip\n"},
      {"disableacl 404 has no heading", {"disableacl", id}, "PATCH", kPath + "/acl", "admin-secret",
       R"({"data":{"attributes":{"status":"disabled"},"id":"ip_acl","type":"acl"}})", 404, kNotFound,
       kNotFoundBlock},
      {"lookupnetworkacl", {"lookupnetworkacl", id}, "GET", kPath + "/acl/ip", "admin-secret", "", 200,
       Whitelist(R"(["198.51.100.1/24","209.0.113.1/24"])"),
       "CIDR Blocks for " + id + ":\n\t[1] 198.51.100.1/24\n\t[2] 209.0.113.1/24\n"},
      {"lookupnetworkacl -f", {"lookupnetworkacl", "-f", id}, "GET", kPath + "/acl/ip", "admin-secret", "", 200,
       Whitelist(R"(["198.51.100.1/24","209.0.113.1/24"])"),
       "CIDR Blocks for " + id + ":\n\t198.51.100.1/24;209.0.113.1/24\n"},
      {"lookupnetworkacl empty", {"lookupnetworkacl", id}, "GET", kPath + "/acl/ip", "admin-secret", "", 200,
       Whitelist("[]"), "CIDR Blocks for " + id + ":\n\tNone found.\n"},
      {"lookupnetworkacl empty -f", {"lookupnetworkacl", id, "--flatten"}, "GET", kPath + "/acl/ip",
       "admin-secret", "", 200, Whitelist("null"), "CIDR Blocks for " + id + ":\n\t\n"},
      {"lookupnetworkacl --auth-token", {"lookupnetworkacl", id, "--auth-token", "own"}, "GET", kPath + "/acl/ip",
       "own", "", 404, kNotFound, "Unable to look up the network ACL for appliance '" + id + "'\n" + kNotFoundBlock},
      {"lookupnetworkacl empty --auth-token", {"lookupnetworkacl", id, "--auth-token="}, "GET", kPath + "/acl/ip",
       "admin-secret", "", 200, Whitelist("[]"), "CIDR Blocks for " + id + ":\n\tNone found.\n"},
      {"updatenetworkacl", {"updatenetworkacl", id, "198.51.100.1/24;209.0.113.1/24;"}, "PUT", kPath + "/acl/ip",
       "admin-secret",
       R"({"data":{"attributes":{"cidr_blocks":["198.51.100.1/24","209.0.113.1/24",""]},"id":"ip_acl","type":"ip_acl"}})",
       200, Whitelist(R"(["10.0.0.0/8"])"), "CIDR Blocks for " + id + ":\n\t[1] 10.0.0.0/8\n"},
      {"updatenetworkacl 400", {"updatenetworkacl", id, "nonsense"}, "PUT", kPath + "/acl/ip", "admin-secret",
       R"({"data":{"attributes":{"cidr_blocks":["nonsense"]},"id":"ip_acl","type":"ip_acl"}})", 400,
       ErrorBody(400, "Bad Request", "Not a CIDR block: nonsense"),
       "Unable to update the network ACL for appliance '" + id +
           "'\n\nError:\n\tStatus: 400\n\tTitle: Bad Request\n\tDetail: Not a CIDR block: nonsense\n"},
      {"upper-case UUID in braces", {"lookup", "{6BA7B810-9DAD-41D1-80B4-00C04FD430C8}"}, "GET", kPath,
       "admin-secret", "", 404, kNotFound, "Unable to look up appliance '" + id + "'\n" + kNotFoundBlock},
      {"UUID without dashes", {"lookup", "6bca59aa019131fb84f5d1f491d8bbcf"}, "GET", kPath, "admin-secret", "", 404,
       kNotFound, "Unable to look up appliance '" + id + "'\n" + kNotFoundBlock},
      {"a line feed in a one-line field cannot forge a line", {"lookup", id}, "GET", kPath, "admin-secret", "", 200,
       R"({"data":{"attributes":{"created":"2026-01-02T03:04:05Z","status":"enabled\n\tID: 00000000-0000-4000-8000-000000000000"},"id":")" +
           id + R"(","type":"appliance"}})",
       "Appliance Details:\n\tID: " + id +
           "\n\tCreated: 2026-01-02T03:04:05Z\n\tStatus: enabled\\n\tID: 00000000-0000-4000-8000-000000000000\n"},
      {"server text with control characters is escaped", {"lookup", id}, "GET", kPath, "admin-secret", "", 404,
       ErrorBody(404, "Not\\u001b[2J Found", "bell\\u0007 and \\u009b31m"),
       "Unable to look up appliance '" + id +
           "'\n\nError:\n\tStatus: 404\n\tTitle: Not\\x1b[2J Found\n\tDetail: bell\\x07 and \\u009b31m\n"},
  };
}

}  // namespace testsupport::commands
