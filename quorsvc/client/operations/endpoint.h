// What every endpoint shares: its route (declarations.h), the typed
// answers it documents, the reader that picks one by status code, and the
// adapters between the wire documents and the runtime's body readers/writers.
//
// An endpoint's answers are declared as a table, one line per documented
// status, and a reader listing them:
//
//   using GetAppliancesGUIDOK = Response<GetAppliancesGUIDRoute, 200, models::AppliancesGetGUIDResponse>;
//   using GetAppliancesGUIDNotFound = Response<GetAppliancesGUIDRoute, 404, models::ErrorResponse>;
//   using GetAppliancesGUIDReader = Reader<GetAppliancesGUIDOK, GetAppliancesGUIDNotFound>;
//
// A 2xx status is a result, any other documented status a typed failure. The
// response's Error() text is derived from the route and the code:
// "[GET /appliances/{guid}][404] getAppliancesGuidNotFound  &{Errors:[...]}".
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "quorsvc/client/operations/declarations.h"
#include "quorsvc/models/any.h"
#include "quorsvc/models/document.h"
#include "quorsvc/models/error_response.h"
#include "runtime/client.h"
#include "runtime/media.h"
#include "support/error.h"
#include "support/formats.h"

namespace quorsvc::client::operations {

// The media type of the API's documents: every request body is written as it.
inline constexpr const char* kJSONAPIMediaType = "application/vnd.api+json";

// ---- Texts of the typed answers -----------------------------------------

// The outcome part of a response type's name: 404 -> "NotFound"; "" for a
// status no endpoint documents.
constexpr std::string_view OutcomeName(int code) {
  // clang-format off
  switch (code) {
    case 200: return "OK";
    case 201: return "Created";
    case 400: return "BadRequest";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "NotFound";
    case 405: return "MethodNotAllowed";
    case 409: return "Conflict";
    default: return "";
  }
  // clang-format on
}

// The name inside an error text: the method in lower case, the path's words
// capitalised, the outcome: ("GET", "/appliances/{guid}/audit-log", 200) ->
// "getAppliancesGuidAuditLogOK".
std::string ResponseName(std::string_view method, std::string_view path, int code);

// "[<method> <path>][<code>] <name> <payload text>"; a payload-less answer
// passes an empty payload text and so ends in one blank.
std::string ResponseText(std::string_view method, std::string_view path, int code, std::string_view name,
                         std::string_view payload_text);

// ---- Body adapters ------------------------------------------------------

// A record document as a request body; shares the document with the Params.
template <class Doc>
class DocumentBody : public runtime::RequestBody {
 public:
  explicit DocumentBody(std::shared_ptr<const Doc> doc) : doc_(std::move(doc)) {}
  support::Result<std::string> JsonText() const override { return doc_->MarshalBinary(); }

 private:
  std::shared_ptr<const Doc> doc_;
};

// A free-form value as a request body.
class FreeFormDocument : public runtime::RequestBody {
 public:
  explicit FreeFormDocument(models::Any value) : value_(std::move(value)) {}
  support::Result<std::string> JsonText() const override { return value_.JSON(); }

 private:
  models::Any value_;
};

// Lets a consumer decode a body into a document or a free-form value.
template <class T>
class DecodeTarget : public runtime::ResponsePayload {
 public:
  explicit DecodeTarget(T& out) : out_(out) {}
  support::Error DecodeJson(std::string_view json) override { return models::Decode(json, out_); }

 private:
  T& out_;
};

// ---- Payloads -----------------------------------------------------------

// The Payload member of a typed answer: a reference to a record document, or
// a free-form value held as it is.
template <class P>
class PayloadSlot {
 public:
  using PayloadType = std::conditional_t<std::is_same_v<P, models::Any>, models::Any, std::shared_ptr<P>>;

  PayloadType Payload{};

 protected:
  // A fresh payload decoded from the body. An empty body (end of input) leaves
  // it empty and is no failure; any other decoding failure is returned.
  support::Error ReadPayload(const runtime::ClientResponse& response, const runtime::BodyReader& consumer) {
    if constexpr (std::is_same_v<PayloadType, models::Any>) {
      Payload = models::Any();
      DecodeTarget<models::Any> target(Payload);
      return IgnoreEndOfInput(consumer.Read(response.Body(), target));
    } else {
      Payload = std::make_shared<P>();
      DecodeTarget<P> target(*Payload);
      return IgnoreEndOfInput(consumer.Read(response.Body(), target));
    }
  }
  std::string PayloadText() const { return " " + models::Print(Payload); }

 private:
  static support::Error IgnoreEndOfInput(support::Error err) { return err == support::EndOfInput() ? nullptr : err; }
};

template <>
class PayloadSlot<NoPayload> {
 protected:
  support::Error ReadPayload(const runtime::ClientResponse&, const runtime::BodyReader&) { return nullptr; }
  std::string PayloadText() const { return {}; }
};

// ---- Typed answers ------------------------------------------------------

// What every typed answer shows of itself, whatever its route: the status it
// answers and, when its payload is the API's error document, that document.
class TypedAnswer : public support::ErrorValue {
 public:
  virtual int StatusCode() const = 0;
  // True for the answer to every status the route does not document.
  virtual bool IsDefault() const { return false; }
  // The error document, or null (another payload, none, or not read).
  virtual const models::ErrorResponse* ErrorPayload() const = 0;

  // The reason phrase the answer came with, as the server sent it.
  const std::string& Reason() const { return reason_; }
  void SetReason(std::string reason) { reason_ = std::move(reason); }

 private:
  std::string reason_;
};

// ErrorPayload of a PayloadSlot<P>.
template <class Slot>
const models::ErrorResponse* ErrorPayloadOf(const Slot& slot) {
  if constexpr (requires { slot.Payload; }) {
    if constexpr (std::is_same_v<std::decay_t<decltype(slot.Payload)>, std::shared_ptr<models::ErrorResponse>>) {
      return slot.Payload.get();
    }
  }
  return nullptr;
}


// The answer to one documented status of one route.
template <class Route, int Code, class P>
class Response : public TypedAnswer, public PayloadSlot<P> {
  static_assert(!OutcomeName(Code).empty(), "no outcome name for this status code");

 public:
  int StatusCode() const override { return Code; }
  const models::ErrorResponse* ErrorPayload() const override { return ErrorPayloadOf(*this); }

  std::string Error() const override {
    return ResponseText(Route::kMethod, Route::kPath, Code, ResponseName(Route::kMethod, Route::kPath, Code),
                        this->PayloadText());
  }

  // Reads the payload (if the type has one) from the body.
  support::Error readResponse(const runtime::ClientResponse& response, const runtime::BodyReader& consumer,
                              const support::FormatRegistry&) {
    return this->ReadPayload(response, consumer);
  }

  // What the reader needs to pick and return it.
  static bool Matches(int code) { return code == Code; }
  static std::shared_ptr<Response> Make(int) { return std::make_shared<Response>(); }
  bool IsSuccess() const { return Code / 100 == 2; }
};

// The answer to every status a route does not document, carrying that status.
// Listed last in its reader.
template <class Route, class P>
class DefaultResponse : public TypedAnswer, public PayloadSlot<P> {
 public:
  explicit DefaultResponse(int code) : code_(code) {}

  int Code() const { return code_; }
  int StatusCode() const override { return code_; }
  bool IsDefault() const override { return true; }
  const models::ErrorResponse* ErrorPayload() const override { return ErrorPayloadOf(*this); }

  std::string Error() const override {
    return ResponseText(Route::kMethod, Route::kPath, code_, std::string(Route::kID) + " default", this->PayloadText());
  }

  support::Error readResponse(const runtime::ClientResponse& response, const runtime::BodyReader& consumer,
                              const support::FormatRegistry&) {
    return this->ReadPayload(response, consumer);
  }

  static bool Matches(int) { return true; }
  static std::shared_ptr<DefaultResponse> Make(int code) { return std::make_shared<DefaultResponse>(code); }
  bool IsSuccess() const { return code_ / 100 == 2; }

 private:
  int code_;
};

// The four error answers most endpoints document, each with an ErrorResponse
// payload: <Operation>BadRequest (400), <Operation>Unauthorized (401),
// <Operation>Forbidden (403) and <Operation>NotFound (404).
#define QUORSVC_STANDARD_ERRORS(OPERATION)                                                \
  using OPERATION##BadRequest = Response<OPERATION##Route, 400, models::ErrorResponse>;   \
  using OPERATION##Unauthorized = Response<OPERATION##Route, 401, models::ErrorResponse>; \
  using OPERATION##Forbidden = Response<OPERATION##Route, 403, models::ErrorResponse>;    \
  using OPERATION##NotFound = Response<OPERATION##Route, 404, models::ErrorResponse>
// The same four in a Reader's list.
#define QUORSVC_STANDARD_ERROR_TYPES(OPERATION) \
  OPERATION##BadRequest, OPERATION##Unauthorized, OPERATION##Forbidden, OPERATION##NotFound

// ---- Readers ------------------------------------------------------------

template <class R>
inline constexpr bool kIsSuccessType = false;
template <class Route, int Code, class P>
inline constexpr bool kIsSuccessType<Response<Route, Code, P>> = Code / 100 == 2;

template <class... Rs>
struct FirstSuccess {
  using type = ErrorOnly;
};
template <class R, class... Rs>
struct FirstSuccess<R, Rs...> {
  using type = std::conditional_t<kIsSuccessType<R>, R, typename FirstSuccess<Rs...>::type>;
};

// Reads an answer into the first listed response type whose status matches;
// without a match, the runtime's "unknown error" with the received code.
template <class... Responses>
class Reader : public runtime::ClientResponseReader {
 public:
  // The documented 2xx answer the Client method returns, or ErrorOnly.
  using Success = typename FirstSuccess<Responses...>::type;

  // Null means the default registry.
  explicit Reader(const support::FormatRegistry* formats = nullptr)
      : formats(formats ? formats : &support::FormatRegistry::Default()) {}

  support::ReaderResult ReadResponse(const runtime::ClientResponse& response,
                                     const runtime::BodyReader& consumer) const override {
    support::ReaderResult out;
    const bool documented = (TryRead<Responses>(response, consumer, out) || ...);
    if (!documented) return {nullptr, runtime::NewAPIError("unknown error", response, response.Code())};
    return out;
  }

  const support::FormatRegistry* formats;

 private:
  template <class R>
  bool TryRead(const runtime::ClientResponse& response, const runtime::BodyReader& consumer,
               support::ReaderResult& out) const {
    if (!R::Matches(response.Code())) return false;
    auto typed = R::Make(response.Code());
    typed->SetReason(response.Message());
    if (auto err = typed->readResponse(response, consumer, *formats)) {
      out = {nullptr, std::move(err)};
    } else if (typed->IsSuccess()) {
      out = {std::move(typed), nullptr};
    } else {
      out = {nullptr, std::move(typed)};
    }
    return true;
  }
};

}  // namespace quorsvc::client::operations
