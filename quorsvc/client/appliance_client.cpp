#include "quorsvc/client/appliance_client.h"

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

void Appliance::SetTransport(std::shared_ptr<runtime::ClientTransport> transport) {
  Transport = transport;
  if (Operations) Operations->SetTransport(std::move(transport));
}

std::shared_ptr<runtime::Runtime> NewAPITransport(std::string host, std::string base_path,
                                                  std::vector<std::string> schemes,
                                                  std::shared_ptr<runtime::HTTPClient> http) {
  auto transport = runtime::NewRuntime(std::move(host), std::move(base_path), std::move(schemes), std::move(http));
  transport->RegisterJSON(kJSONAPIMediaType);
  return transport;
}

std::shared_ptr<Appliance> NewApplianceClient(std::shared_ptr<runtime::ClientTransport> transport,
                               const support::FormatRegistry* formats) {
  auto facade = std::make_shared<Appliance>();
  facade->Transport = transport;
  facade->Operations = operations::NewOperationsClient(std::move(transport), formats);
  return facade;
}

std::shared_ptr<Appliance> NewHTTPClient(const support::FormatRegistry* formats) {
  return NewHTTPClientWithConfig(formats, nullptr);
}

std::shared_ptr<Appliance> NewHTTPClientWithConfig(const support::FormatRegistry* formats,
                                                   const TransportConfig* config) {
  const auto defaults = DefaultTransportConfig();
  if (config == nullptr) config = defaults.get();
  auto transport = NewAPITransport(config->Host, config->BasePath, config->Schemes);
  if (formats != nullptr) transport->SetFormats(*formats);
  return NewApplianceClient(std::move(transport), formats);
}

}  // namespace quorsvc::client
