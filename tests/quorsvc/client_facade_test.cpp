// The client facade: transport settings, the constructors and SetTransport.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "quorsvc/client/appliance_client.h"
#include "quorsvc/client/operations/operations_client.h"
#include "quorsvc/client/transport_config.h"
#include "tests/quorsvc/operations_fixture.h"
#include "tests/testsupport/https_server.h"

namespace {

using quorsvc::client::Appliance;
using quorsvc::client::TransportConfig;

// Recovers the concrete runtime behind the facade's Transport pointer, so that the tests can read
// its host, base path and schemes. A pointer dynamic_cast gives null on a mismatch instead of
// throwing, so callers check the result before they use it.
const runtime::Runtime* RuntimeOf(const Appliance& facade) {
  return dynamic_cast<const runtime::Runtime*>(facade.Transport.get());
}

TEST(ClientFacade, TransportConfigSettersChain) {
  TransportConfig config;
  // Bound by reference so that the address check below can tell config itself from a copy returned
  // by the last setter of the chain.
  TransportConfig& same = config.WithHost("h.example:8443").WithBasePath("/beta").WithSchemes({"https", "http"});
  EXPECT_EQ(&same, &config);
  EXPECT_EQ(config.Host, "h.example:8443");
  EXPECT_EQ(config.BasePath, "/beta");
  EXPECT_EQ(config.Schemes, (std::vector<std::string>{"https", "http"}));
}

TEST(ClientFacade, ConstructorsFillInWhatIsMissing) {
  // Declared before the table, so it outlives the facades that are compared against its address.
  support::FormatRegistry own;
  TransportConfig config;
  config.WithHost("h.example:8443").WithBasePath("/beta").WithSchemes({"https"});
  struct Case {
    std::string name;
    std::shared_ptr<Appliance> facade;
    std::string host, base_path;
    // Compared by address: an equal copy of the right registry would still fail.
    const support::FormatRegistry* formats;
  };
  const std::vector<Case> cases = {
      {"no registry, no config", quorsvc::client::NewHTTPClient(nullptr), "api.quorvex.example", "/alpha",
       &support::FormatRegistry::Default()},
      {"registry only", quorsvc::client::NewHTTPClientWithConfig(&own, nullptr), "api.quorvex.example", "/alpha", &own},
      {"config only", quorsvc::client::NewHTTPClientWithConfig(nullptr, &config), "h.example:8443", "/beta",
       &support::FormatRegistry::Default()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.facade, nullptr);
    const auto* transport = RuntimeOf(*c.facade);
    ASSERT_NE(transport, nullptr);
    EXPECT_EQ(transport->Host(), c.host);
    EXPECT_EQ(transport->BasePath(), c.base_path);
    EXPECT_EQ(transport->Schemes(), std::vector<std::string>{"https"});
    ASSERT_NE(c.facade->Operations, nullptr);
    // The facade and its Operations each expose a transport, and both must name the same object.
    EXPECT_EQ(c.facade->Operations->Transport(), c.facade->Transport);
    EXPECT_EQ(&c.facade->Operations->Formats(), c.formats);
  }
}

TEST(ClientFacade, SetTransportReplacesBoth) {
  auto facade = quorsvc::client::NewHTTPClient(nullptr);
  auto other = runtime::NewRuntime("other.example", "/", {"https"});
  // Replacing only the facade's pointer would leave the endpoint calls on the old transport, hence
  // a check on each side.
  facade->SetTransport(other);
  EXPECT_EQ(facade->Transport, other);
  EXPECT_EQ(facade->Operations->Transport(), other);
}

TEST(ClientFacade, ADefaultFacadeSendsJsonApiBodies) {
  testsupport::LoopbackServer server;
  server.Expect("POST", "/beta/appliances").Respond(201, {{"Content-Type", ops_test::kJsonApi}}, "{}");
  TransportConfig config;
  config.WithHost(server.host()).WithBasePath("/beta").WithSchemes({"https"});
  auto facade = quorsvc::client::NewHTTPClientWithConfig(nullptr, &config);
  // The facade's own client trusts the system's store only; this one also trusts the server.
  auto params = ops_test::NewPostAppliancesParams();
  // A client set on the params is used for this one call in place of the transport's own.
  params->WithHTTPClient(runtime::NewCurlClient(runtime::TrustOptions{server.ca_file(), ""}));
  const auto got = facade->Operations->PostAppliances(params);
  ASSERT_TRUE(got.ok()) << got.err->Error();
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Unlike the fixture's TransportTo, nothing here calls RegisterJSON, so this header shows that
  // the facade's constructor already prepares its transport for JSON:API. The body was never set
  // and goes out as an empty document.
  EXPECT_EQ(requests[0].Header("Content-Type"), ops_test::kJsonApi);
  EXPECT_EQ(requests[0].body, "{}");
}

TEST(ClientFacade, AFacadeOverAGivenTransport) {
  testsupport::LoopbackServer server;
  // The path must carry kGUID, because Addressed puts the same constant into the params further
  // down.
  server.Expect("GET", std::string("/alpha/appliances/") + ops_test::kGUID)
      .Respond(200, {{"Content-Type", ops_test::kJsonApi}}, R"({"data":{"id":"x"}})");
  auto transport = ops_test::TransportTo(server.host(), server.ca_file());
  auto facade = quorsvc::client::NewApplianceClient(transport, nullptr);
  EXPECT_EQ(facade->Transport, transport);
  // A null registry argument falls back to the default registry here too, not only in the HTTP
  // constructors.
  EXPECT_EQ(&facade->Operations->Formats(), &support::FormatRegistry::Default());
  const auto got = facade->Operations->GetAppliancesGUID(ops_test::Addressed<ops_test::GetAppliancesGUIDParams>(),
                                                         runtime::APIKeyAuth("X-Auth-Token", "header", "k"));
  ASSERT_TRUE(got.ok()) << got.err->Error();
  EXPECT_EQ(got.value->Payload->Data->ID, "x");
}

}  // namespace
