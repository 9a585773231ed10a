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

std::shared_ptr<Appliance> New(std::shared_ptr<runtime::ClientTransport> transport,
                               const support::FormatRegistry* formats) {
  auto facade = std::make_shared<Appliance>();
  facade->Transport = transport;
  facade->Operations = operations::New(std::move(transport), formats);
  return facade;
}

std::shared_ptr<Appliance> NewHTTPClient(const support::FormatRegistry* formats) {
  return NewHTTPClientWithConfig(formats, nullptr);
}

std::shared_ptr<Appliance> NewHTTPClientWithConfig(const support::FormatRegistry* formats,
                                                   const TransportConfig* config) {
  const auto defaults = DefaultTransportConfig();
  if (config == nullptr) config = defaults.get();
  auto transport = runtime::New(config->Host, config->BasePath, config->Schemes);
  // Every operation writes its body as this media type; without a writer for
  // it no request with a body could be sent.
  transport->RegisterJSON("application/vnd.api+json");
  if (formats != nullptr) transport->SetFormats(*formats);
  return New(std::move(transport), formats);
}

}  // namespace quorsvc::client
