// The client facade: the operations Client and the transport it submits
// through, and the settings a transport is made from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "quorsvc/client/operations/operations_client.h"
#include "runtime/transport.h"
#include "support/formats.h"

namespace quorsvc::client {

using operations::kJSONAPIMediaType;

// Where the API lives when nothing else is said.
inline constexpr const char* DefaultHost = "api.quorvex.example";
inline constexpr const char* DefaultBasePath = "/alpha";
inline const std::vector<std::string> DefaultSchemes = {"https"};

// Host, base path and schemes of a transport. The With setters assign and
// return the same config, for chaining.
struct TransportConfig {
  std::string Host;
  std::string BasePath;
  std::vector<std::string> Schemes;

  TransportConfig& WithHost(std::string host);
  TransportConfig& WithBasePath(std::string base_path);
  TransportConfig& WithSchemes(std::vector<std::string> schemes);
};

// {DefaultHost, DefaultBasePath, DefaultSchemes}.
std::shared_ptr<TransportConfig> DefaultTransportConfig();

// The facade: Operations submits through Transport.
class Appliance {
 public:
  std::shared_ptr<operations::Client> Operations;
  std::shared_ptr<runtime::ClientTransport> Transport;

  // Replaces the facade's transport and that of its Operations.
  void SetTransport(std::shared_ptr<runtime::ClientTransport> transport);
};

// A runtime transport for the API: the JSON reader and writer also serve
// kJSONAPIMediaType, without which no request with a body could be sent. A
// null client means a libcurl client with the system's trust store.
std::shared_ptr<runtime::Runtime> NewAPITransport(std::string host, std::string base_path,
                                                  std::vector<std::string> schemes,
                                                  std::shared_ptr<runtime::HTTPClient> http = nullptr);

// A facade over a given transport; a null registry means the default one. A
// given registry must outlive the facade.
std::shared_ptr<Appliance> NewApplianceClient(std::shared_ptr<runtime::ClientTransport> transport,
                               const support::FormatRegistry* formats);

// NewHTTPClientWithConfig(formats, nullptr).
std::shared_ptr<Appliance> NewHTTPClient(const support::FormatRegistry* formats);

// A facade over a new runtime transport made from the config (null: the
// defaults; see NewAPITransport). A null registry means the default one.
std::shared_ptr<Appliance> NewHTTPClientWithConfig(const support::FormatRegistry* formats,
                                                   const TransportConfig* config);

}  // namespace quorsvc::client
