// The client facade: the operations Client and the transport it submits
// through. Include operations/operations_client.h to call the operations.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/transport.h"
#include "support/formats.h"

namespace quorsvc::client {

namespace operations {
class Client;
}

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

}  // namespace quorsvc::client
