// Real servers for the proxy suites: tinyproxy, a forward proxy that tunnels
// with CONNECT, and nginx, a reverse proxy that terminates TLS in front of a
// sandbox. Each is started by the test on 127.0.0.1 as a foreground child
// with a configuration of its own in a temporary folder, is ready (its port
// accepts) when the constructor returns, and is stopped by its PID when the
// object goes away. A server that cannot start fails the test (and throws).
//
//   testsupport::TinyProxy proxy({sandbox_port});
//   ... HTTPS_PROXY=proxy.url() quorctl ... ; proxy.Log() holds the CONNECTs
//
//   testsupport::Nginx front({.upstream = sandbox.host(), .upstream_ca = ca, .pki = &pki});
//   ... dsn https://front.host() ... ; front.AccessLog() has one line a request
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/testsupport/background_process.h"
#include "tests/testsupport/pki.h"
#include "tests/testsupport/tempdir.h"

namespace testsupport {

class TinyProxy {
 public:
  // A CONNECT may reach only `connect_ports`; tinyproxy refuses any other
  // port with 403.
  explicit TinyProxy(const std::vector<int>& connect_ports);

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // What it logged so far: one "CONNECT host:port" request line per tunnel.
  std::string Log() const { return ReadFile(log_); }

 private:
  TempDir dir_;
  std::string log_;
  int port_ = 0;
  std::unique_ptr<BackgroundProcess> process_;
};

struct NginxOptions {
  std::string upstream;     // 127.0.0.1:PORT of the HTTPS server behind it
  std::string upstream_ca;  // the CA that nginx trusts for the upstream
  const TestPki* pki = nullptr;  // nginx's own certificate; must outlive the Nginx
  // Requests per client connection before nginx closes it.
  int keepalive_requests = 3;
  // When set, nginx asks clients for a certificate this CA signed.
  std::string client_ca;
};

// nginx with HTTP/2 offered next to HTTP/1.1, and kept-alive, verified TLS
// connections to the upstream. Its configuration is
// tests/testsupport/nginx.conf.in.
class Nginx {
 public:
  explicit Nginx(const NginxOptions& options);

  int port() const { return port_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  // One line a request: "CONNECTION REQUEST-NUMBER PROTOCOL METHOD PATH?QUERY STATUS".
  std::string AccessLog() const { return ReadFile(dir_.File("access.log")); }
  std::string ErrorLog() const { return ReadFile(dir_.File("error.log")); }

 private:
  TempDir dir_;
  int port_ = 0;
  std::unique_ptr<BackgroundProcess> process_;
};

}  // namespace testsupport
