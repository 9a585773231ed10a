#include "tests/testsupport/raw_tls_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <strings.h>

namespace testsupport {

namespace {

SSL_CTX* Ctx(void* p) { return static_cast<SSL_CTX*>(p); }

// Content-Length of a request head, 0 when there is none.
size_t BodyLength(const std::string& head) {
  size_t pos = 0;
  while ((pos = head.find("\r\n", pos)) != std::string::npos) {
    pos += 2;
    static const std::string kName = "content-length:";
    if (head.size() - pos >= kName.size() && strncasecmp(head.c_str() + pos, kName.c_str(), kName.size()) == 0) {
      return std::strtoul(head.c_str() + pos + kName.size(), nullptr, 10);
    }
  }
  return 0;
}

}  // namespace

RawTlsServer::RawTlsServer(std::string raw_response, std::shared_ptr<const TestPki> pki)
    : pki_(pki ? std::move(pki) : std::make_shared<const TestPki>()), response_(std::move(raw_response)) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  ctx_ = ctx;
  if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, pki_->cert_file().c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, pki_->key_file().c_str(), SSL_FILETYPE_PEM) != 1) {
    throw std::runtime_error("raw TLS server: certificate set-up failed");
  }
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_fd_, 16) != 0 || getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("raw TLS server: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

RawTlsServer::~RawTlsServer() {
  stop_ = true;
  // Wakes the accept loop's poll at once instead of at its next time-out.
  shutdown(listen_fd_, SHUT_RDWR);
  thread_.join();
  close(listen_fd_);
  SSL_CTX_free(Ctx(ctx_));
}

std::vector<std::string> RawTlsServer::Requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

void RawTlsServer::Serve() {
  // A client that hangs up before the answer (one that refuses the
  // certificate, say) must not kill the test process: writing then fails
  // with EPIPE instead. The signal a write raises goes to this thread only.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // A silent client must not hold up the server's shutdown for long.
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ServeOne(fd);
    close(fd);
  }
}

void RawTlsServer::ServeOne(int fd) {
  SSL* ssl = SSL_new(Ctx(ctx_));
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) == 1) {
    std::string data;
    char buf[4096];
    size_t head_end = std::string::npos;
    while (!stop_) {
      if (head_end == std::string::npos) head_end = data.find("\r\n\r\n");
      if (head_end != std::string::npos && reset_after_head_) {
        // A zero linger: the close sends a reset, not a FIN.
        const linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        SSL_free(ssl);
        return;
      }
      if (head_end != std::string::npos && data.size() >= head_end + 4 + BodyLength(data.substr(0, head_end + 2))) {
        break;
      }
      const int n = SSL_read(ssl, buf, sizeof buf);
      if (n <= 0) break;
      data.append(buf, static_cast<size_t>(n));
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      requests_.push_back(data);
    }
    if (!response_.empty()) {
      SSL_write(ssl, response_.data(), static_cast<int>(response_.size()));
      SSL_shutdown(ssl);
    }
  }
  SSL_free(ssl);
}

}  // namespace testsupport
