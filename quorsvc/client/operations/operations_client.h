// The operations Client: one method per endpoint of operations.def. A method
// takes the endpoint's Params (null: a new one with the default timeout) and,
// where the row says Auth yes, an auth-info writer; it submits the operation
// through the transport and returns the documented success type, or only a
// failure for the ErrorOnly rows. Failures come back as they were made: the
// typed error responses, the runtime's "unknown error", transport failures.
//
// A row such as
//   QUORSVC_OPERATION(GetAppliancesGUID, "GET", "/appliances/{guid}", yes, GetAppliancesGUIDOK)
// declares
//   support::Result<std::shared_ptr<const GetAppliancesGUIDOK>> GetAppliancesGUID(
//       std::shared_ptr<GetAppliancesGUIDParams> params, std::shared_ptr<const runtime::AuthInfoWriter> auth);
// and an ErrorOnly row with Auth no
//   support::Error DeleteAppliances(std::shared_ptr<DeleteAppliancesParams> params);
#pragma once

#include <memory>

#include "quorsvc/client/operations/declarations.h"
#include "runtime/client.h"
#include "runtime/transport.h"
#include "support/error.h"
#include "support/formats.h"

namespace quorsvc::client::operations {

// What a Client method returns for a Success column entry.
template <class Success>
struct OutcomeOf {
  using type = support::Result<std::shared_ptr<const Success>>;
};
template <>
struct OutcomeOf<ErrorOnly> {
  using type = support::Error;
};
template <class Success>
using Outcome = typename OutcomeOf<Success>::type;

#define QUORSVC_AUTH_PARAM_yes , std::shared_ptr<const runtime::AuthInfoWriter> auth
#define QUORSVC_AUTH_PARAM_no

class Client {
 public:
  // A null registry means the default one; a given one must outlive the Client.
  explicit Client(std::shared_ptr<runtime::ClientTransport> transport,
                  const support::FormatRegistry* formats = nullptr);

  void SetTransport(std::shared_ptr<runtime::ClientTransport> transport) { transport_ = std::move(transport); }
  const std::shared_ptr<runtime::ClientTransport>& Transport() const { return transport_; }
  // The registry handed to every Reader.
  const support::FormatRegistry& Formats() const { return *formats_; }

#define QUORSVC_OPERATION(OPERATION, METHOD, PATH, AUTH, SUCCESS) \
  Outcome<SUCCESS> OPERATION(std::shared_ptr<OPERATION##Params> params QUORSVC_AUTH_PARAM_##AUTH);
#include "quorsvc/client/operations/operations.def"

 private:
  template <class Route, class Reader, class Params>
  support::ReaderResult Submit(std::shared_ptr<Params> params,
                               std::shared_ptr<const runtime::AuthInfoWriter> auth);

  std::shared_ptr<runtime::ClientTransport> transport_;
  const support::FormatRegistry* formats_;
};

// The same as constructing a Client.
std::shared_ptr<Client> NewOperationsClient(std::shared_ptr<runtime::ClientTransport> transport,
                            const support::FormatRegistry* formats = nullptr);

}  // namespace quorsvc::client::operations
