// Parameter objects. Every <Operation>Params has the members `timeout`
// (30 s unless set), `Context` and `HTTPClient`, plus one member per endpoint
// parameter, each with a With<Member> (sets it, returns the Params for
// chaining) and a Set<Member>. An endpoint declares its parameters as rows
// (member, kind), in the order WriteToRequest writes them:
//
//   #define QUORSVC_GET_THING_PARAMS(X) X(GUID, PathParam<"guid">) X(Page, QueryParam<"page", std::int64_t>)
//   QUORSVC_PARAMS(GetThing, QUORSVC_GET_THING_PARAMS)
//
// which gives the class GetThingParams and the factory NewGetThingParams().
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "quorsvc/client/operations/endpoint.h"
#include "runtime/client.h"
#include "runtime/context.h"
#include "runtime/http.h"
#include "support/error.h"
#include "support/fixed_string.h"
#include "support/formats.h"

namespace quorsvc::client::operations {

// The wire name of a parameter, as a template argument.
using support::FixedString;

// ---- Parameter kinds: the member's type and how it is written -----------

// A path parameter, handed over as given; the runtime percent-encodes it as
// exactly one path segment.
template <FixedString Name>
struct PathParam {
  using Value = std::string;
  static support::Error Write(runtime::ClientRequest& request, const Value& value) {
    return request.SetPathParam(Name.str(), value);
  }
};

// An optional query parameter, a text or a 64-bit integer: sent as one value
// only when it is set and its text is not empty (integers in decimal).
template <FixedString Name, class T>
requires std::same_as<T, std::string> || std::same_as<T, std::int64_t>
struct QueryParam {
  using Value = std::optional<T>;
  static support::Error Write(runtime::ClientRequest& request, const Value& value) {
    if (!value) return nullptr;
    std::string text;
    if constexpr (std::same_as<T, std::string>) {
      text = *value;
    } else {
      text = std::to_string(*value);
    }
    if (text.empty()) return nullptr;
    return request.SetQueryParam(Name.str(), {std::move(text)});
  }
};

// A record document as the body. An unset one is replaced by an empty
// document, stored back into the Params, so such endpoints always send a body.
template <class Doc>
struct RecordBody {
  using Value = std::shared_ptr<Doc>;
  static support::Error Write(runtime::ClientRequest& request, Value& value) {
    if (!value) value = std::make_shared<Doc>();
    return request.SetBodyParam(std::make_shared<DocumentBody<Doc>>(value));
  }
};

// A free-form body (one of the placeholder documents), sent as it is; one
// that holds nothing sends no body at all.
template <class Doc>
requires std::same_as<Doc, models::Any>
struct FreeFormBody {
  using Value = Doc;
  static support::Error Write(runtime::ClientRequest& request, const Value& value) {
    if (!value.has_value()) return request.SetBodyParam(nullptr);
    return request.SetBodyParam(std::make_shared<FreeFormDocument>(value));
  }
};

// ---- The members every parameter object has -----------------------------

template <class Self>
class ParamsBase : public runtime::ClientRequestWriter {
 public:
  // Bounds the request when no Context is given.
  runtime::Duration timeout = runtime::kDefaultTimeout;
  // When set, it alone governs cancellation.
  std::shared_ptr<runtime::RequestContext> Context;
  // Sends the request instead of the transport's own client when set.
  std::shared_ptr<runtime::HTTPClient> HTTPClient;

  Self& WithTimeout(runtime::Duration value) {
    SetTimeout(value);
    return self();
  }
  void SetTimeout(runtime::Duration value) { timeout = value; }
  Self& WithContext(std::shared_ptr<runtime::RequestContext> value) {
    SetContext(std::move(value));
    return self();
  }
  void SetContext(std::shared_ptr<runtime::RequestContext> value) { Context = std::move(value); }
  Self& WithHTTPClient(std::shared_ptr<runtime::HTTPClient> value) {
    SetHTTPClient(std::move(value));
    return self();
  }
  void SetHTTPClient(std::shared_ptr<runtime::HTTPClient> value) { HTTPClient = std::move(value); }

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

// ---- Expansion of the rows ----------------------------------------------

#define QUORSVC_PARAM_MEMBER(member, ...) __VA_ARGS__::Value member{};

#define QUORSVC_PARAM_SETTERS(member, ...)       \
  Self& With##member(__VA_ARGS__::Value value) { \
    Set##member(std::move(value));               \
    return *this;                                \
  }                                              \
  void Set##member(__VA_ARGS__::Value value) { member = std::move(value); }

#define QUORSVC_PARAM_WRITE(member, ...) \
  if (auto err = __VA_ARGS__::Write(request, member)) return err;

// The rows of the many endpoints that take nothing but the appliance, or the
// appliance and a passphrase ID.
#define QUORSVC_GUID_ROW(X) X(GUID, PathParam<"guid">)
#define QUORSVC_GUID_AND_ID_ROWS(X) X(GUID, PathParam<"guid">) X(ID, PathParam<"id">)

// The class <Operation>Params from the rows, and New<Operation>Params().
#define QUORSVC_PARAMS(Operation, ROWS)                                                                       \
  class Operation##Params : public ParamsBase<Operation##Params> {                                            \
   public:                                                                                                    \
    using Self = Operation##Params;                                                                           \
    ROWS(QUORSVC_PARAM_MEMBER)                                                                                \
    ROWS(QUORSVC_PARAM_SETTERS)                                                                               \
    /* The timeout, then each row in order; the first failure stops the writing. */                           \
    support::Error WriteToRequest(runtime::ClientRequest& request, const support::FormatRegistry&) override { \
      if (auto err = request.SetTimeout(timeout)) return err;                                                 \
      ROWS(QUORSVC_PARAM_WRITE)                                                                               \
      return nullptr;                                                                                         \
    }                                                                                                         \
  };                                                                                                          \
  /* A parameter object with the default timeout and nothing else. */                                         \
  inline std::shared_ptr<Operation##Params> New##Operation##Params() { return std::make_shared<Operation##Params>(); }

}  // namespace quorsvc::client::operations
