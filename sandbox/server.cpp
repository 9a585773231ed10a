#include "sandbox/server.h"

#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <thread>

#include <httplib.h>

#include "sandbox/ranges.h"
#include "sandbox/wire.h"

namespace sandbox {

namespace {

constexpr const char* kLoopback = "127.0.0.1";
// A kept-alive connection holds a thread until it closes: enough of them that
// a client running many connections at once is not made to queue.
constexpr std::size_t kThreads = 64;
// Requests one connection may carry unless told otherwise. A client paging
// through a long audit log keeps one connection, as it would with the real
// service; the library's default closes it every 5.
constexpr std::size_t kKeepAliveRequests = 10000;

// The number of the connection this thread serves; the task queue runs each
// connection, from accept to close, as one task on one thread.
thread_local std::uint64_t current_connection = 0;

// The library's thread pool, telling `traffic` when each connection is
// accepted and when it is closed.
class CountingQueue : public httplib::TaskQueue {
 public:
  CountingQueue(std::size_t threads, Traffic& traffic) : pool_(threads), traffic_(traffic) {}

  void enqueue(std::function<void()> fn) override {
    const std::uint64_t id = traffic_.Accept();
    pool_.enqueue([this, id, fn = std::move(fn)] {
      current_connection = id;
      fn();
      current_connection = 0;
      traffic_.Close(id);
    });
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  httplib::ThreadPool pool_;
  Traffic& traffic_;
};

void Send(const Response& from, httplib::Response& to) {
  to.status = from.status;
  for (const auto& [name, value] : from.headers) to.set_header(name, value);
  to.set_content(from.body, std::string(kMediaType));
}

// The methods the HTTP library routes to handlers; it answers others itself.
const std::set<std::string, std::less<>>& RoutedMethods() {
  static const std::set<std::string, std::less<>> methods = {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE",
                                                              "OPTIONS"};
  return methods;
}

Request FromHttp(const httplib::Request& req) {
  Request out;
  out.method = req.method;
  out.target = req.target;
  if (req.has_header("X-Auth-Token")) out.auth_token = req.get_header_value("X-Auth-Token");
  out.body = req.body;
  out.client_ip = req.remote_addr;
  return out;
}

// Registers the preloaded appliances through the API itself, so they are
// like any other.
support::Error Preload(Api& api, const std::string& base_path, std::size_t count) {
  const std::string target = NormalizeBasePath(base_path) + "/appliances";
  for (std::size_t i = 1; i <= count; ++i) {
    Request request;
    request.method = "POST";
    request.target = target;
    request.body = Dump(json{{"data", {{"id", PreloadGuid(i)}, {"type", "appliance"}}}});
    request.client_ip = kLoopback;
    const Response response = api.Handle(request);
    if (response.status != 201) {
      return support::NewError("cannot preload appliance " + PreloadGuid(i) + ": " + response.body);
    }
  }
  return nullptr;
}

}  // namespace

std::string PreloadGuid(std::size_t i) {
  const std::string digits = std::to_string(i);
  return "00000000-0000-4000-8000-" + std::string(12 - std::min<std::size_t>(12, digits.size()), '0') + digits;
}

long Server::sessions_resumed() const { return http_ ? SSL_CTX_sess_hits(http_->ssl_context()) : 0; }

support::Result<std::unique_ptr<Server>> Server::Start(ServerOptions options) {
  // A peer that hangs up mid-answer must not end the process.
  signal(SIGPIPE, SIG_IGN);

  if (auto err = Validate(options.faults)) return err;
  if (auto err = CheckRange(kPortRange, options.port)) return err;
  if (auto err = CheckRange(kPreloadRange, static_cast<std::int64_t>(std::min<std::size_t>(options.preload, INT64_MAX)))) {
    return err;
  }

  std::unique_ptr<Server> server(new Server());
  const bool given = !options.cert_file.empty() || !options.key_file.empty() || !options.ca_file.empty();
  if (given && options.client_certs) {
    return support::NewError("--client-certs needs the sandbox's own CA: leave out --cert, --key and --ca");
  }
  if (given) {
    if (options.cert_file.empty() || options.key_file.empty() || options.ca_file.empty()) {
      return support::NewError("--cert, --key and --ca go together: give all three or none");
    }
    server->ca_file_ = options.ca_file;
  } else {
    auto pki = Pki::Create();
    if (!pki.ok()) return pki.err;
    server->pki_ = pki.value;
    options.cert_file = pki.value->cert_file();
    options.key_file = pki.value->key_file();
    server->ca_file_ = pki.value->ca_file();
  }

  // With a client CA the server asks for a certificate and refuses a
  // handshake without one.
  server->http_ = std::make_unique<httplib::SSLServer>(options.cert_file.c_str(), options.key_file.c_str(),
                                                       options.client_certs ? server->ca_file_.c_str() : nullptr);
  if (!server->http_->is_valid()) {
    return support::NewError("cannot use the certificate " + options.cert_file + " with the key " +
                             options.key_file);
  }
  server->tokens_ = options.tokens;
  server->traffic_ = std::make_unique<Traffic>();
  server->faults_ = std::make_unique<Faults>(options.faults);
  Traffic& traffic = *server->traffic_;
  Faults& faults = *server->faults_;
  server->api_ = std::make_unique<Api>(std::move(options.tokens), options.base_path,
                                       StatsHooks{[&traffic] { return traffic.Report(); },
                                                  [&traffic, &faults] {
                                                    traffic.Reset();
                                                    faults.Reset();
                                                  }});
  Api& api = *server->api_;
  if (auto err = Preload(api, options.base_path, options.preload)) return err;

  httplib::SSLServer& http = *server->http_;
  http.new_task_queue = [&traffic] { return new CountingQueue(kThreads, traffic); };
  http.set_tcp_nodelay(true);
  http.set_payload_max_length(kMaxBodyBytes);
  http.set_read_timeout(10, 0);
  http.set_write_timeout(10, 0);
  const FaultOptions& misbehave = faults.options();
  http.set_keep_alive_max_count(misbehave.close_after > 0 ? misbehave.close_after : kKeepAliveRequests);
  if (misbehave.close_quietly) {
    // The library announces the close on the last answer; without the notice
    // a client finds the connection gone only when it sends the next request.
    http.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) { res.headers.erase("Connection"); });
  }
  const auto serve = [&api, &traffic, &faults](const httplib::Request& req, httplib::Response& res) {
    if (api.IsSandboxOnly(req.target)) return Send(api.Handle(FromHttp(req)), res);
    const std::int64_t arrived = MonotonicMicros();
    const std::uint64_t arrival = traffic.Arrive(current_connection);
    auto failure = faults.Fail(arrival, req.method, req.target);
    const Response answer = failure ? std::move(*failure) : api.Handle(FromHttp(req));
    const bool hang_up = !failure && faults.HangUp(arrival);
    if (!hang_up) {
      if (const auto delay = faults.Delay(); delay.count() > 0) std::this_thread::sleep_for(delay);
    }
    traffic.Record({arrival, current_connection, req.method, req.target, answer.status, failure.has_value(), hang_up,
                    arrived, MonotonicMicros()});
    if (hang_up) {
      // Served, and the connection closed before a byte of the answer: the
      // library's write of it then fails and it closes the connection.
      if (req.ssl) shutdown(SSL_get_fd(req.ssl), SHUT_RDWR);
      return;
    }
    Send(answer, res);
  };
  // Every path goes to the API, which knows its own routes.
  http.Get(".*", serve);
  http.Post(".*", serve);
  http.Put(".*", serve);
  http.Patch(".*", serve);
  http.Delete(".*", serve);
  http.Options(".*", serve);
  // Answers the library makes on its own (413 for a big body, 400 for a bad
  // request line or a method it does not route) get a JSON:API body too.
  http.set_error_handler(httplib::Server::HandlerWithResponse([&api](const httplib::Request& req,
                                                                       httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    if (res.status == 400 && !req.method.empty() && RoutedMethods().count(req.method) == 0) {
      Send(api.Handle(FromHttp(req)), res);  // 404 or 405, as for any other method
    } else {
      const bool unread = res.status == 400;  // e.g. a POST with neither Content-Length nor chunks
      Send(ErrorResponse(res.status, unread ? "The request could not be read." : std::string(StatusTitle(res.status)) + "."),
           res);
    }
    return httplib::Server::HandlerResponse::Handled;
  }));
  http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    Send(ErrorResponse(500, "The sandbox failed."), res);
  });

  if (options.port == 0) {
    server->port_ = http.bind_to_any_port(kLoopback);
    if (server->port_ < 0) return support::NewError("cannot bind to a free port on 127.0.0.1");
  } else {
    if (!http.bind_to_port(kLoopback, options.port)) {
      return support::NewError("cannot bind to 127.0.0.1:" + std::to_string(options.port));
    }
    server->port_ = options.port;
  }
  server->host_ = std::string(kLoopback) + ":" + std::to_string(server->port_);
  server->url_ = "https://" + server->host_ + NormalizeBasePath(options.base_path);

  auto finished = std::make_shared<std::atomic<bool>>(false);
  server->listener_ = std::thread([&http, finished] {
    http.listen_after_bind();
    *finished = true;
  });
  // Stop() only works once the accept loop runs.
  while (!http.is_running()) {
    if (*finished) {
      server->listener_.join();
      return support::NewError("the listener on " + server->host_ + " did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return server;
}

Server::~Server() { Stop(); }

void Server::Stop() {
  if (http_) http_->stop();
  if (listener_.joinable()) listener_.join();
}

}  // namespace sandbox
