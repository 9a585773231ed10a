// Shared pieces of the endpoint tests: every Client method callable by its
// operation ID, and a Client wired to the loopback HTTPS server.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "quorsvc/client/operations/endpoints.h"
#include "quorsvc/client/operations/operations_client.h"
#include "runtime/transport.h"
#include "tests/testsupport/https_server.h"

namespace ops_test {

using namespace quorsvc::client::operations;  // NOLINT: the tests name many of its types

inline constexpr char kGUID[] = "6f1c3c1e-8d2a-4a5b-9c1d-2e3f4a5b6c7d";
inline constexpr char kPassphraseID[] = "p1";
inline constexpr char kJsonApi[] = "application/vnd.api+json";

using Auth = std::shared_ptr<const runtime::AuthInfoWriter>;

// What a Client method gave back, whatever its signature.
struct Got {
  support::Error value;
  support::Error err;
};
template <class T>
Got Normalize(support::Result<std::shared_ptr<const T>> got) {
  return {std::move(got.value), std::move(got.err)};
}
inline Got Normalize(support::Error err) { return {nullptr, std::move(err)}; }

// A Params value naming kGUID and, where the endpoint has one, kPassphraseID.
template <class Params>
std::shared_ptr<Params> Addressed() {
  auto params = std::make_shared<Params>();
  if constexpr (requires { params->GUID; }) params->GUID = kGUID;
  if constexpr (requires { params->ID; }) params->ID = kPassphraseID;
  return params;
}

struct EndpointCall {
  std::string method;
  std::string path;  // the pattern with kGUID and kPassphraseID in place
  std::function<Got(Client&, Auth)> call;
};

inline std::string Addressed(std::string pattern) {
  for (const auto& [name, value] : {std::pair{"{guid}", kGUID}, std::pair{"{id}", kPassphraseID}}) {
    if (auto at = pattern.find(name); at != std::string::npos) pattern.replace(at, std::string(name).size(), value);
  }
  return pattern;
}

#define OPS_TEST_CALL_yes(OPERATION) \
  [](Client& client, Auth auth) { return Normalize(client.OPERATION(Addressed<OPERATION##Params>(), auth)); }
#define OPS_TEST_CALL_no(OPERATION) \
  [](Client& client, Auth) { return Normalize(client.OPERATION(Addressed<OPERATION##Params>())); }

// Every endpoint by operation ID.
inline const std::map<std::string, EndpointCall>& Endpoints() {
#define QUORSVC_OPERATION(OPERATION, METHOD, PATH, AUTH, SUCCESS) \
  {#OPERATION, {METHOD, Addressed(PATH), OPS_TEST_CALL_##AUTH(OPERATION)}},
  static const std::map<std::string, EndpointCall> all = {
#include "quorsvc/client/operations/operations.def"
  };
  return all;
}

// A transport to the server under `base_path` that trusts the server's CA and
// reads and writes JSON:API bodies, as the commands' transport does.
inline std::shared_ptr<runtime::Runtime> TransportTo(const std::string& host, const std::string& ca_file,
                                                     const std::string& base_path = "/alpha") {
  auto transport = runtime::NewRuntime(host, base_path, {"https"}, runtime::NewCurlClient(runtime::TrustOptions{ca_file, ""}));
  transport->RegisterJSON(kJsonApi);
  return transport;
}

// A transport to a made-up host that sends through `client` (a stub).
inline std::shared_ptr<runtime::Runtime> TransportThrough(std::shared_ptr<runtime::HTTPClient> client) {
  auto transport = runtime::NewRuntime("quorvex.example", "/alpha", {"https"}, std::move(client));
  transport->RegisterJSON(kJsonApi);
  return transport;
}

// The loopback server and a Client talking to it.
struct Harness {
  explicit Harness(const std::string& base_path = "/alpha")
      : transport(TransportTo(server.host(), server.ca_file(), base_path)), client(transport) {}

  testsupport::LoopbackServer server;
  std::shared_ptr<runtime::Runtime> transport;
  Client client;
};

// A check that a returned value is of exactly one response type.
struct TypeCheck {
  std::string name;
  std::function<bool(const support::Error&)> is;
};
// clang-format off
#define OPS_TEST_TYPE(T) \
  ::ops_test::TypeCheck{#T, [](const support::Error& e) { return support::As<T>(e) != nullptr; }}
// clang-format on

}  // namespace ops_test
