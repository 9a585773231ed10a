// A client facade made from transport settings (host, base path, schemes)
// instead of from a transport the caller built.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "quorsvc/client/appliance_client.h"
#include "support/formats.h"

namespace quorsvc::client {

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

// NewHTTPClientWithConfig(formats, nullptr).
std::shared_ptr<Appliance> NewHTTPClient(const support::FormatRegistry* formats);

// A facade over a new runtime transport made from the config (null: the
// defaults; see NewAPITransport). A null registry means the default one.
std::shared_ptr<Appliance> NewHTTPClientWithConfig(const support::FormatRegistry* formats,
                                                   const TransportConfig* config);

}  // namespace quorsvc::client
