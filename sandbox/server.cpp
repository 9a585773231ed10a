#include "sandbox/server.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <set>

#include <httplib.h>

#include "sandbox/wire.h"

namespace sandbox {

namespace {

constexpr const char* kLoopback = "127.0.0.1";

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

}  // namespace

support::Result<std::unique_ptr<Server>> Server::Start(ServerOptions options) {
  // A peer that hangs up mid-answer must not end the process.
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<Server> server(new Server());
  const bool given = !options.cert_file.empty() || !options.key_file.empty() || !options.ca_file.empty();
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

  server->http_ = std::make_unique<httplib::SSLServer>(options.cert_file.c_str(), options.key_file.c_str());
  if (!server->http_->is_valid()) {
    return support::NewError("cannot use the certificate " + options.cert_file + " with the key " +
                             options.key_file);
  }
  server->tokens_ = options.tokens;
  server->api_ = std::make_unique<Api>(std::move(options.tokens), options.base_path);

  httplib::SSLServer& http = *server->http_;
  Api& api = *server->api_;
  http.set_tcp_nodelay(true);
  http.set_payload_max_length(kMaxBodyBytes);
  http.set_read_timeout(10, 0);
  http.set_write_timeout(10, 0);
  // A client paging through a long audit log keeps one connection, as it
  // would with the real service; the library's default closes it every 5.
  http.set_keep_alive_max_count(10000);
  const auto serve = [&api](const httplib::Request& req, httplib::Response& res) { Send(api.Handle(FromHttp(req)), res); };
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
