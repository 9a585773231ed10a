#include "tests/testsupport/https_server.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <stdexcept>

namespace testsupport {

namespace {

// Headers the server library adds to a request for its own use.
bool IsSynthetic(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

std::string ContentType(const HeaderList& headers) {
  for (const auto& [name, value] : headers) {
    if (strcasecmp(name.c_str(), "Content-Type") == 0) return value;
  }
  return "application/octet-stream";
}

constexpr std::size_t kChunk = 16 * 1024;

}  // namespace

std::optional<std::string> RecordedRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return std::nullopt;
}

RecordedRequest Record(const httplib::Request& req) {
  RecordedRequest rec;
  rec.at = std::chrono::steady_clock::now();
  rec.method = req.method;
  // Splits at the first "?": "/a?b=1?c" gives path "/a" and query "b=1?c". Without one, q is npos
  // and the path is the whole target.
  const size_t q = req.target.find('?');
  rec.path = req.target.substr(0, q);
  rec.query = q == std::string::npos ? "" : req.target.substr(q + 1);
  for (const auto& [name, value] : req.headers) {
    if (!IsSynthetic(name)) rec.headers.emplace_back(name, value);
  }
  rec.body = req.body;
  rec.remote_port = req.remote_port;
  return rec;
}

LoopbackListener::LoopbackListener(const TestPki& pki, httplib::Server::Handler handler)
    : server_(std::make_unique<httplib::SSLServer>(pki.cert_file().c_str(), pki.key_file().c_str())) {
  httplib::SSLServer* server = server_.get();
  if (!server->is_valid()) throw std::runtime_error("loopback server: TLS set-up failed");
  server->set_tcp_nodelay(true);
  // Idle kept-alive connections hold a worker; keep shutdown quick, reuse long.
  server->set_keep_alive_timeout(1);
  server->set_keep_alive_max_count(100000);
  const std::string any = "[\\s\\S]*";
  server->Get(any, handler);
  server->Post(any, handler);
  server->Put(any, handler);
  server->Patch(any, handler);
  server->Delete(any, handler);
  server->Options(any, handler);
  port_ = server->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("loopback server: cannot bind 127.0.0.1");
  thread_ = std::thread([server] { server->listen_after_bind(); });
  // stop() is a no-op until the accept loop runs, so wait for it.
  while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackListener::Stop() {
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

Expectation& Expectation::Respond(int status, HeaderList headers, std::string body) {
  status_ = status;
  headers_ = std::move(headers);
  body_ = std::move(body);
  return *this;
}

Expectation& Expectation::Stall(std::chrono::milliseconds delay) {
  delay_ = delay;
  return *this;
}

Expectation& Expectation::StreamEndlessChunked() {
  mode_ = Body::kEndlessChunked;
  return *this;
}

Expectation& Expectation::StreamEndlessWithLength(std::uint64_t declared_length) {
  mode_ = Body::kEndlessSized;
  declared_length_ = declared_length;
  return *this;
}

Expectation& Expectation::HangUpAfter(std::size_t bytes) {
  mode_ = Body::kCutShort;
  cut_after_ = bytes;
  return *this;
}

Expectation& Expectation::StallAfterHeaders() {
  mode_ = Body::kSilentBody;
  return *this;
}

Expectation& Expectation::OnArrival(std::function<void()> hook) {
  on_arrival_ = std::move(hook);
  return *this;
}

LoopbackServer::LoopbackServer() : LoopbackServer(std::make_shared<const TestPki>()) {}

LoopbackServer::LoopbackServer(std::shared_ptr<const TestPki> pki)
    : pki_(std::move(pki)) {
  // Created in the body, when all members are initialised, because a request can reach Handle as
  // soon as the listener runs.
  listener_ = std::make_unique<LoopbackListener>(
      *pki_, [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
}

LoopbackServer::~LoopbackServer() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Set under the lock, so a Sleep that has tested the flag but not yet begun to wait cannot
    // miss the wake-up.
    stopping_ = true;
  }
  stop_cv_.notify_all();
  // Must finish before the members are destroyed: mu_ and the lists are declared after listener_,
  // so they would go first while Handle still used them.
  listener_->Stop();
  if (!verified_) Verify();
}

Expectation& LoopbackServer::Expect(std::string method, std::string path) {
  std::lock_guard<std::mutex> lock(mu_);
  // The reference stays valid as scripts are added, since a deque does not move its elements on
  // emplace_back. The caller's setters run through it without the lock, so complete a script
  // before sending its request.
  return expectations_.emplace_back(std::move(method), std::move(path));
}

void LoopbackServer::Verify() {
  std::lock_guard<std::mutex> lock(mu_);
  verified_ = true;
  for (const auto& e : expectations_) {
    if (!e.used_) ADD_FAILURE() << "expected request never came: " << e.method_ << " " << e.path_;
  }
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

// A connection is known by its client port: three requests over one kept-alive connection count as
// 1, and a connection that sends no request is not counted.
std::size_t LoopbackServer::Connections() const {
  std::lock_guard<std::mutex> lock(mu_);
  return remote_ports_.size();
}

// Returns true when the whole delay passed, false when shutdown cut it short. The wait releases
// mu_, so other requests are handled meanwhile.
bool LoopbackServer::Sleep(std::chrono::milliseconds delay) {
  std::unique_lock<std::mutex> lock(mu_);
  return !stop_cv_.wait_for(lock, delay, [this] { return stopping_; });
}

void LoopbackServer::Handle(const httplib::Request& req, httplib::Response& res) {
  const RecordedRequest rec = Record(req);

  // A copy, so the hook and the answer run without the lock; Answer takes mu_ itself and would
  // deadlock under it.
  std::optional<Expectation> script;
  {
    std::lock_guard<std::mutex> lock(mu_);
    remote_ports_.insert(req.remote_port);
    // Takes the first unused match in the order of the Expect calls, so two scripts for the same
    // request answer its first and second arrival.
    for (auto& e : expectations_) {
      // A script for "/a" also matches "/a?x=1", while one for "/a?x=1" must equal the whole
      // target.
      const std::string& target = e.path_.find('?') == std::string::npos ? rec.path : req.target;
      if (!e.used_ && e.method_ == rec.method && e.path_ == target) {
        e.used_ = true;
        script = e;
        break;
      }
    }
    requests_.push_back(rec);
  }
  if (!script) {
    ADD_FAILURE() << "unexpected request: " << req.method << " " << req.target;
    res.status = 599;
    return;
  }
  if (script->on_arrival_) script->on_arrival_();
  Answer(*script, res);
}

void LoopbackServer::Answer(const Expectation& script, httplib::Response& res) {
  if (script.delay_.count() > 0 && !Sleep(script.delay_)) {
    res.status = 503;  // shutting down; the client has given up by now
    return;
  }
  res.status = script.status_;
  for (const auto& [name, value] : script.headers_) {
    if (strcasecmp(name.c_str(), "Content-Type") != 0) res.set_header(name.c_str(), value);
  }
  const std::string content_type = ContentType(script.headers_);
  // The providers copy this lambda because the library calls them after Answer has returned, when
  // the script and the locals here are gone.
  auto running = [this] {
    std::lock_guard<std::mutex> lock(mu_);
    return !stopping_;
  };
  switch (script.mode_) {
    case Expectation::Body::kFixed:
      // Note: the library answers "Content-Type: text/plain" when none is
      // given; RawTlsServer can leave it out.
      res.set_content(script.body_, content_type.c_str());
      return;
    case Expectation::Body::kEndlessChunked:
      res.set_chunked_content_provider(content_type.c_str(), [running](size_t, httplib::DataSink& sink) {
        static const std::string chunk(kChunk, 'x');
        return running() && sink.write(chunk.data(), chunk.size());
      });
      return;
    case Expectation::Body::kEndlessSized:
      res.set_content_provider(
          static_cast<size_t>(script.declared_length_), content_type.c_str(),
          [running](size_t, size_t length, httplib::DataSink& sink) {
            static const std::string chunk(kChunk, 'x');
            // `length` is what is still owed, so the last write is trimmed: of 20000 declared
            // bytes, 16384 go out first, then 3616.
            return running() && sink.write(chunk.data(), std::min(length, chunk.size()));
          });
      return;
    case Expectation::Body::kCutShort: {
      // With a 10-byte body and a cut at 4, the header announces 10 and 4 are sent. substr caps
      // the count, so a cut past the end sends the whole body.
      const std::string sent = script.body_.substr(0, script.cut_after_);
      res.set_content_provider(script.body_.size(), content_type.c_str(),
                               [sent](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset == 0 && !sent.empty()) sink.write(sent.data(), sent.size());
                                 return false;  // makes the library drop the connection
                               });
      return;
    }
    case Expectation::Body::kSilentBody:
      // Announces at least 1 byte even for an empty body; with a length of 0 the response would be
      // complete after its headers.
      res.set_content_provider(std::max<size_t>(script.body_.size(), 1), content_type.c_str(),
                               [this](size_t, size_t, httplib::DataSink&) {
                                 Sleep(std::chrono::hours(1));  // until the server stops
                                 return false;
                               });
      return;
  }
}

}  // namespace testsupport
