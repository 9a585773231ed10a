// A scripted HTTPS server on 127.0.0.1 for the test suites. Each Expect() is
// one answer, used once, for a request with that method and raw path; every
// request is recorded. A request that nothing expects fails the test (answer
// 599); a script never requested fails the test when the server goes away.
//
//   LoopbackServer server;
//   server.Expect("GET", "/alpha/appliances/" + id)
//       .Respond(200, {{"Content-Type", "application/vnd.api+json"}}, body);
//   ... run the client against server.host(), trusting server.ca_file() ...
//   EXPECT_EQ(server.Requests().at(0).Header("X-Auth-Token"), "t0k");
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>

#include "tests/testsupport/pki.h"


namespace testsupport {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
  std::string method;
  std::string path;   // as sent, still percent-encoded
  std::string query;  // as sent, without "?"
  // As the server library parsed them: it drops empty values and decodes %XX
  // in values. RawTlsServer shows the exact bytes.
  HeaderList headers;
  std::string body;
  int remote_port = 0;
  // When it arrived, on the server's clock.
  std::chrono::steady_clock::time_point at{};

  // First value of the header (any case), nullopt when absent.
  std::optional<std::string> Header(const std::string& name) const;
};

// A request as the server library handed it over, without the library's own
// pseudo-headers.
RecordedRequest Record(const httplib::Request& request);

// An HTTPS server on 127.0.0.1 with the certificate of `pki`, handing every
// request of every method to `handler`. Its accept loop runs on a thread of
// its own from construction until Stop.
class LoopbackListener {
 public:
  LoopbackListener(const TestPki& pki, httplib::Server::Handler handler);
  ~LoopbackListener() { Stop(); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // Stops accepting and waits for the loop and the requests in progress;
  // safe to call twice.
  void Stop();
  int port() const { return port_; }

 private:
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
};

// One scripted answer. The setters return *this for chaining.
class Expectation {
 public:
  enum class Body {
    kFixed,         // the body as given
    kEndlessChunked,  // chunk after chunk until the client hangs up
    kEndlessSized,    // "Content-Length: <declared>", then bytes until the client hangs up
    kCutShort,        // "Content-Length" of the whole body, then only `cut_after` bytes, then close
    kSilentBody,      // the headers, then nothing until the server stops
  };

  Expectation(std::string method, std::string path) : method_(std::move(method)), path_(std::move(path)) {}

  Expectation& Respond(int status, HeaderList headers = {}, std::string body = {});
  // Waits this long before answering (cut short when the server stops).
  Expectation& Stall(std::chrono::milliseconds delay);
  Expectation& StreamEndlessChunked();
  Expectation& StreamEndlessWithLength(std::uint64_t declared_length);
  Expectation& HangUpAfter(std::size_t bytes);
  Expectation& StallAfterHeaders();
  // Runs `hook` on the server's thread when the request arrives, before the
  // answer: to look at the client's state at that moment.
  Expectation& OnArrival(std::function<void()> hook);

 private:
  friend class LoopbackServer;
  std::string method_;
  std::string path_;
  int status_ = 200;
  HeaderList headers_;
  std::string body_;
  std::chrono::milliseconds delay_{0};
  Body mode_ = Body::kFixed;
  std::uint64_t declared_length_ = 0;
  std::size_t cut_after_ = 0;
  std::function<void()> on_arrival_;
  bool used_ = false;
};

class LoopbackServer {
 public:
  // A certificate from its own throw-away CA, or from the given one.
  LoopbackServer();
  explicit LoopbackServer(std::shared_ptr<const TestPki> pki);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // `path` is the raw path; with a "?" it is matched against path and query.
  Expectation& Expect(std::string method, std::string path);
  // Fails the test for every script not requested yet (also run by the destructor).
  void Verify();

  std::vector<RecordedRequest> Requests() const;
  // Distinct client connections seen so far.
  std::size_t Connections() const;

  int port() const { return listener_->port(); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port()); }
  const std::string& ca_file() const { return pki_->ca_file(); }
  const TestPki& pki() const { return *pki_; }

 private:
  void Handle(const httplib::Request& request, httplib::Response& response);
  void Answer(const Expectation& script, httplib::Response& response);
  bool Sleep(std::chrono::milliseconds delay);

  std::shared_ptr<const TestPki> pki_;
  std::unique_ptr<LoopbackListener> listener_;

  mutable std::mutex mu_;
  std::condition_variable stop_cv_;
  bool stopping_ = false;
  bool verified_ = false;
  std::deque<Expectation> expectations_;
  std::vector<RecordedRequest> requests_;
  std::set<int> remote_ports_;
};

}  // namespace testsupport
