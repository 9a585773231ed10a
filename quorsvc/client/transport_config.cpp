/*
 * Builds a client facade from host, base path and schemes. Both factory functions meet in
 * NewHTTPClientWithConfig, which picks the caller's config or the defaults, makes a transport from
 * it and hands that transport to NewApplianceClient.
 */
#include "quorsvc/client/transport_config.h"

#include <utility>

namespace quorsvc::client {

TransportConfig& TransportConfig::WithHost(std::string host) {
  Host = std::move(host);
  return *this;
}

TransportConfig& TransportConfig::WithBasePath(std::string base_path) {
  BasePath = std::move(base_path);
  return *this;
}

TransportConfig& TransportConfig::WithSchemes(std::vector<std::string> schemes) {
  Schemes = std::move(schemes);
  return *this;
}

std::shared_ptr<TransportConfig> DefaultTransportConfig() {
  return std::make_shared<TransportConfig>(TransportConfig{DefaultHost, DefaultBasePath, DefaultSchemes});
}

std::shared_ptr<Appliance> NewHTTPClient(const support::FormatRegistry* formats) {
  return NewHTTPClientWithConfig(formats, nullptr);
}

std::shared_ptr<Appliance> NewHTTPClientWithConfig(const support::FormatRegistry* formats,
                                                   const TransportConfig* config) {
  const auto defaults = DefaultTransportConfig();
  // defaults lives until the function returns, so this borrowed pointer stays valid for the reads
  // below.
  if (config == nullptr) config = defaults.get();
  auto transport = NewAPITransport(config->Host, config->BasePath, config->Schemes);
  // Has to happen before the transport is moved into the client on the next line.
  if (formats != nullptr) transport->SetFormats(*formats);
  return NewApplianceClient(std::move(transport), formats);
}

}  // namespace quorsvc::client
