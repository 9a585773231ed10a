// The sandbox's HTTPS server: the API on 127.0.0.1, with a throw-away CA of
// its own unless it is given a certificate. Runs its own listener threads from
// Start until Stop (or destruction).
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "sandbox/api.h"
#include "sandbox/faults.h"
#include "sandbox/pki.h"
#include "sandbox/store.h"
#include "sandbox/traffic.h"
#include "support/error.h"

namespace httplib {
class SSLServer;
}

namespace sandbox {

struct ServerOptions {
  Tokens tokens;
  int port = 0;           // 0: a free port
  std::string base_path;  // the API lives under this path ("" or "/alpha")
  // All three, or none: then a throw-away CA and certificate are made.
  std::string cert_file;  // server certificate (chain) in PEM
  std::string key_file;
  std::string ca_file;    // what clients should trust; only reported
  // Ask every client for a certificate its own CA signed, and refuse the
  // handshake without one; needs the throw-away CA.
  bool client_certs = false;
  FaultOptions faults{};  // none by default
  // Appliances registered before serving: PreloadGuid(1) to PreloadGuid(preload).
  std::size_t preload = 0;
};

// The ID of the i-th preloaded appliance (from 1): 00000000-0000-4000-8000-
// and i in 12 decimal digits.
std::string PreloadGuid(std::size_t i);

class Server {
 public:
  // Binds to 127.0.0.1 and accepts connections when it returns.
  static support::Result<std::unique_ptr<Server>> Start(ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Stops accepting and waits for the listener; safe to call twice.
  void Stop();

  int port() const { return port_; }
  const std::string& host() const { return host_; }  // "127.0.0.1:PORT"
  const std::string& url() const { return url_; }    // "https://127.0.0.1:PORT" and the base path
  const std::string& ca_file() const { return ca_file_; }
  const Tokens& tokens() const { return tokens_; }
  // The throw-away CA's client certificate and key (PEM); null when the
  // certificate was given.
  std::shared_ptr<const Pki> pki() const { return pki_; }
  // Handshakes that resumed an earlier TLS session, since the start.
  long sessions_resumed() const;

 private:
  Server() = default;

  Tokens tokens_;
  std::shared_ptr<const Pki> pki_;  // null when the certificate was given
  std::unique_ptr<Traffic> traffic_;
  std::unique_ptr<Faults> faults_;
  std::unique_ptr<Api> api_;
  std::unique_ptr<httplib::SSLServer> http_;
  std::thread listener_;
  int port_ = 0;
  std::string host_;
  std::string url_;
  std::string ca_file_;
};

}  // namespace sandbox
