/*
 * Builds the API transport and the facade around it, keeping one transport shared between the
 * facade and its operations client.
 */
#include "quorsvc/client/appliance_client.h"

#include <utility>

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/client/operations/operations_client.h"

namespace quorsvc::client {

void Appliance::SetTransport(std::shared_ptr<runtime::ClientTransport> transport) {
  Transport = transport;
  // The member above takes its copy first, because this move empties the parameter; a facade
  // without Operations just stores the transport.
  if (Operations) Operations->SetTransport(std::move(transport));
}

std::shared_ptr<runtime::Runtime> NewAPITransport(std::string host, std::string base_path,
                                                  std::vector<std::string> schemes,
                                                  std::shared_ptr<runtime::HTTPClient> http) {
  auto transport = runtime::NewRuntime(std::move(host), std::move(base_path), std::move(schemes), std::move(http));
  transport->RegisterJSON(operations::kJSONAPIMediaType);
  return transport;
}

std::shared_ptr<Appliance> NewApplianceClient(std::shared_ptr<runtime::ClientTransport> transport,
                               const support::FormatRegistry* formats) {
  auto facade = std::make_shared<Appliance>();
  facade->Transport = transport;
  // Moving is fine here since the facade already holds its own reference to the same transport.
  facade->Operations = operations::NewOperationsClient(std::move(transport), formats);
  return facade;
}

}  // namespace quorsvc::client
