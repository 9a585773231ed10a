#include "tests/testsupport/real_servers.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/text.h"
#include "tests/testsupport/background_process.h"

namespace testsupport {
namespace {

// The program in /usr/sbin, /usr/bin or on PATH (nginx lies in /usr/sbin,
// which a user's PATH may lack).
std::string Program(const std::string& name) {
  std::vector<std::string> dirs = {"/usr/sbin", "/usr/bin"};
  if (const char* path = std::getenv("PATH")) {
    for (auto dir : support::Split(path, ':')) dirs.emplace_back(dir);
  }
  for (const auto& dir : dirs) {
    const std::string full = dir + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
  }
  return name;
}

// Run as root, the servers hand their work to this unprivileged account.
struct Unprivileged {
  std::string user = "nobody";
  std::string group = "nogroup";
  uid_t uid = 0;
  gid_t gid = 0;
};

std::optional<Unprivileged> DropTo() {
  if (geteuid() != 0) return std::nullopt;
  Unprivileged who;
  const passwd* pw = getpwnam(who.user.c_str());
  const group* gr = getgrnam(who.group.c_str());
  if (!pw || !gr) return std::nullopt;
  who.uid = pw->pw_uid;
  who.gid = gr->gr_gid;
  return who;
}

// A server on a free port: `configure` writes the configuration for a port
// and returns the command line. A port taken between FreeLoopbackPort and the
// server's bind is retried with another one.
template <class Configure>
int StartOnFreePort(std::unique_ptr<BackgroundProcess>& process, const TempDir& dir, const std::string& what,
                    Configure configure) {
  const std::string output = dir.File("output.txt");
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int port = FreeLoopbackPort();
    process = std::make_unique<BackgroundProcess>(configure(port), Environment{{"PATH", "/usr/sbin:/usr/bin:/bin"}},
                                                  output);
    // How long a start takes depends on the machine.
    if (process->WaitForPort(port, std::chrono::seconds(30))) return port;
    process.reset();
  }
  ADD_FAILURE() << what << " did not start (scripts/packages.sh lists the packages the tests need); its output:\n"
                << ReadFile(output);
  throw std::runtime_error(what + " did not start");
}

}  // namespace

TinyProxy::TinyProxy(const std::vector<int>& connect_ports) : log_(dir_.File("tinyproxy.log")) {
  const auto drop = DropTo();
  if (drop) {
    // tinyproxy opens its log after giving up root: the account it becomes
    // must reach and own the file.
    chmod(dir_.path().c_str(), 0711);
    dir_.Write("tinyproxy.log", "");
    if (chown(log_.c_str(), drop->uid, drop->gid) != 0) ADD_FAILURE() << "cannot chown " << log_;
  }
  port_ = StartOnFreePort(process_, dir_, "tinyproxy", [&](int port) {
    std::string conf = "Listen 127.0.0.1\nPort " + std::to_string(port) +
                       "\nTimeout 30\nMaxClients 20\nLogFile \"" + log_ + "\"\nLogLevel Connect\n";
    if (drop) conf += "User " + drop->user + "\nGroup " + drop->group + "\n";
    for (int allowed : connect_ports) conf += "ConnectPort " + std::to_string(allowed) + "\n";
    return std::vector<std::string>{Program("tinyproxy"), "-d", "-c", dir_.Write("tinyproxy.conf", conf)};
  });
}

Nginx::Nginx(const NginxOptions& options) {
  if (!options.pki) throw std::invalid_argument("Nginx: no certificate");
  const std::string templ = ReadFile(QUORCTL_NGINX_TEMPLATE);
  if (templ.empty()) throw std::runtime_error("cannot read " + std::string(QUORCTL_NGINX_TEMPLATE));
  const auto drop = DropTo();
  port_ = StartOnFreePort(process_, dir_, "nginx", [&](int port) {
    std::string conf = templ;
    const std::pair<std::string, std::string> values[] = {
        {"@USER@", drop ? "user " + drop->user + " " + drop->group + ";" : ""},
        {"@PREFIX@", dir_.path()},
        {"@PORT@", std::to_string(port)},
        {"@UPSTREAM@", options.upstream},
        {"@UPSTREAM_CA@", options.upstream_ca},
        {"@CERT@", options.pki->cert_file()},
        {"@KEY@", options.pki->key_file()},
        {"@KEEPALIVE_REQUESTS@", std::to_string(options.keepalive_requests)},
        {"@CLIENT_VERIFY@", options.client_ca.empty() ? "" : "ssl_client_certificate " + options.client_ca +
                                                                   "; ssl_verify_client on;"},
    };
    for (const auto& [name, value] : values) {
      for (auto at = conf.find(name); at != std::string::npos; at = conf.find(name, at + value.size()))
        conf.replace(at, name.size(), value);
    }
    const std::string file = dir_.Write("nginx.conf", conf);
    // Foreground, with a master that gives the workers up when run as root.
    return std::vector<std::string>{Program("nginx"), "-p", dir_.path(), "-c", file, "-e", dir_.File("error.log"),
                                    "-g", "daemon off; master_process on;"};
  });
}

}  // namespace testsupport
