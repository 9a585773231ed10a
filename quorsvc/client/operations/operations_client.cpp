/*
 * Turns each row of operations.def into a Client method that sends one request and hands back a
 * typed result. The method passes its Params to Submit, which fills a ClientOperation from the
 * Route's constants, the shared media types and the Params, then gives it to the transport.
 * AsOutcome narrows the untyped answer to the row's success type. A transport must be set before a
 * method is called, or the call returns an error.
 */
#include "quorsvc/client/operations/operations_client.h"

#include <type_traits>
#include <utility>

#include "quorsvc/client/operations/endpoints.h"

namespace quorsvc::client::operations {

namespace {

// The shared parts of every operation.
const std::vector<std::string>& Produces() {
  static const std::vector<std::string> types = {"application/json"};
  return types;
}
const std::vector<std::string>& Consumes() {
  static const std::vector<std::string> types = {kJSONAPIMediaType};
  return types;
}
const std::vector<std::string>& Schemes() {
  static const std::vector<std::string> schemes = {"https"};
  return schemes;
}

// The reader's result as the method's Success type. Another type is possible
// only where a default response answers a 2xx status other than the
// documented one; that is reported as a failure, never passed on as success.
template <class Success, class Route>
Outcome<Success> AsOutcome(support::ReaderResult submitted) {
  // Such rows have no success value to hand on, so a null error is the whole sign of success.
  if constexpr (std::is_same_v<Success, ErrorOnly>) {
    return submitted.err;
  } else {
    if (!submitted.ok()) return submitted.err;
    if (auto typed = support::As<Success>(submitted.value)) return typed;
    const std::string got = submitted.value ? submitted.value->Error() : "no response";
    return support::NewError(std::string(Route::kID) + ": unexpected success response: " + got);
  }
}

}  // namespace

// A null registry is replaced here, so formats_ is never null and Formats() can dereference it.
Client::Client(std::shared_ptr<runtime::ClientTransport> transport, const support::FormatRegistry* formats)
    : transport_(std::move(transport)), formats_(formats ? formats : &support::FormatRegistry::Default()) {}

std::shared_ptr<Client> NewOperationsClient(std::shared_ptr<runtime::ClientTransport> transport,
                            const support::FormatRegistry* formats) {
  return std::make_shared<Client>(std::move(transport), formats);
}

template <class Route, class Reader, class Params>
support::ReaderResult Client::Submit(std::shared_ptr<Params> params,
                                     std::shared_ptr<const runtime::AuthInfoWriter> auth) {
  if (!params) params = std::make_shared<Params>();
  // A Client may be built without a transport and get one later through SetTransport; until then
  // each call ends here, with the operation's ID in the message.
  if (!transport_) return {nullptr, support::NewError(std::string(Route::kID) + ": no transport")};
  // The operation holds plain pointers to this reader and to params, both of which live only until
  // Submit returns, so the transport must not keep them longer.
  const Reader reader(formats_);
  runtime::ClientOperation op;
  op.ID = Route::kID;
  op.Method = Route::kMethod;
  op.PathPattern = Route::kPath;
  op.ProducesMediaTypes = Produces();
  op.ConsumesMediaTypes = Consumes();
  op.Schemes = Schemes();
  op.Params = params.get();
  op.Reader = &reader;
  op.AuthInfo = std::move(auth);
  op.Context = params->Context;
  op.Client = params->HTTPClient;
  return transport_->Submit(op);
}

// The AUTH column is pasted onto this prefix: yes forwards the method's auth argument, while no,
// whose method has no such argument, passes null.
#define QUORSVC_AUTH_ARG_yes std::move(auth)
#define QUORSVC_AUTH_ARG_no nullptr

#define QUORSVC_OPERATION(OPERATION, METHOD, PATH, AUTH, SUCCESS)                                           \
  static_assert(std::is_same_v<SUCCESS, OPERATION##Reader::Success>,                                        \
                "the Success column of " #OPERATION " differs from its documented 2xx answer");             \
  Outcome<SUCCESS> Client::OPERATION(std::shared_ptr<OPERATION##Params> params QUORSVC_AUTH_PARAM_##AUTH) { \
    return AsOutcome<SUCCESS, OPERATION##Route>(                                                            \
        Submit<OPERATION##Route, OPERATION##Reader>(std::move(params), QUORSVC_AUTH_ARG_##AUTH));           \
  }
#include "quorsvc/client/operations/operations.def"

}  // namespace quorsvc::client::operations
