/*
 * Turns an operation into one HTTP exchange and hands the answer to the operation's own reader.
 * Submit collects headers and parameters in a ClientRequest, derives URL, body and headers from
 * it, sends it, and picks a body reader by the answer's content type. Readers and writers come
 * from two maps that the constructor fills and the setters extend. The first error ends the call,
 * and errors in building the request end it before anything is sent.
 */
#include "runtime/transport.h"

#include <algorithm>
#include <cctype>

#include "runtime/encoding.h"
#include "support/formats.h"
#include "support/quote.h"
#include "support/text.h"

namespace runtime {

namespace {

constexpr const char* kDefaultMediaType = "application/json";


// A failure that the reader never saw.
support::ReaderResult Fail(support::Error err) { return {nullptr, std::move(err)}; }

}  // namespace

Runtime::Runtime(std::string host, std::string base_path, std::vector<std::string> schemes,
                 std::shared_ptr<HTTPClient> client)
    : host_(std::move(host)),
      base_path_(std::move(base_path)),
      schemes_(std::move(schemes)),
      client_(std::move(client)) {
  SetReader(kDefaultMediaType, JSONReader());
  // These types get a reader but no writer, so a request body in one of them ends in "no producer"
  // until SetWriter adds one.
  for (const char* type : {"application/xml", "text/plain", "application/octet-stream"}) {
    SetReader(type, NonJSONReader(type));
  }
  SetWriter(kDefaultMediaType, JSONWriter());
}

void Runtime::SetReader(const std::string& media_type, std::shared_ptr<const BodyReader> reader) {
  // Keys are kept in lower case, so registering a type again in another letter case replaces the
  // earlier entry.
  readers_[support::AsciiLower(media_type)] = std::move(reader);
}

void Runtime::SetWriter(const std::string& media_type, std::shared_ptr<const BodyWriter> writer) {
  writers_[support::AsciiLower(media_type)] = std::move(writer);
}

void Runtime::RegisterJSON(const std::string& media_type) {
  SetReader(media_type, JSONReader());
  SetWriter(media_type, JSONWriter());
}

HTTPClient& Runtime::DefaultClient() {
  // Concurrent first calls create one client between them; a client given to the constructor is
  // kept.
  std::call_once(client_once_, [this] {
    if (!client_) client_ = NewCurlClient();
  });
  return *client_;
}

std::string Runtime::PickScheme(const std::vector<std::string>& operation_schemes) const {
  // The runtime's own list wins whenever it is not empty: {"http"} here against {"https"} in the
  // operation gives "http". Within the chosen list https wins wherever it stands, so {"http",
  // "https"} gives "https".
  for (const auto* list : {&schemes_, &operation_schemes}) {
    if (list->empty()) continue;
    if (std::find(list->begin(), list->end(), "https") != list->end()) return "https";
    return list->front();
  }
  return "https";
}

support::ReaderResult Runtime::Submit(const ClientOperation& op) {
  if (!op.Reader) return Fail(support::NewError("operation " + op.ID + " has no response reader"));
  const support::FormatRegistry& formats = formats_ ? *formats_ : support::FormatRegistry::Default();
  ClientRequest request(op.Method, op.PathPattern);
  const std::string accept = op.ProducesMediaTypes.empty() ? kDefaultMediaType : support::Join(op.ProducesMediaTypes, ", ");
  if (auto err = request.SetHeaderParam("Accept", accept)) return Fail(err);
  if (op.AuthInfo) {
    if (auto err = op.AuthInfo->AuthenticateRequest(request, formats)) return Fail(err);
  }
  if (op.Params) {
    if (auto err = op.Params->WriteToRequest(request, formats)) return Fail(err);
  }

  HttpRequest http;
  http.method = op.Method;
  http.url = PickScheme(op.Schemes) + "://" + host_ + request.BuildPath(base_path_);
  const std::string query = EncodeQuery(request.QueryParams());
  if (!query.empty()) http.url += "?" + query;
  if (const auto& body = request.BodyParam()) {
    // Only the first consumed type counts. The lower-case form finds the writer and is also what
    // Content-Type sends.
    const std::string media_type =
        support::AsciiLower(op.ConsumesMediaTypes.empty() ? kDefaultMediaType : op.ConsumesMediaTypes.front());
    const auto writer = writers_.find(media_type);
    if (writer == writers_.end()) return Fail(support::NewError("no producer: " + support::Quote(media_type)));
    auto produced = writer->second->Write(*body);
    if (!produced.ok()) return Fail(produced.err);
    http.body = std::move(produced.value);
    if (auto err = request.SetHeaderParam("Content-Type", media_type)) return Fail(err);
  }
  // Taken after the body step, which may add Content-Type; copied earlier, the headers would lack
  // it.
  http.headers = request.HeaderParams();
  // An operation's context takes the place of the request's timeout, which is then not passed on.
  if (op.Context) {
    http.context = op.Context;
  } else {
    http.timeout = request.Timeout();
  }

  // An operation's own client serves this call alone, and the default one is then not even
  // created.
  HTTPClient& client = op.Client ? *op.Client : DefaultClient();
  auto sent = client.Do(http);
  if (!sent.ok()) return Fail(sent.err);
  const ClientResponse response(std::move(sent.value));

  std::string content_type = response.GetHeader("Content-Type");
  // An answer without the header, such as a 204 with no body, is treated as JSON and so still
  // reaches the operation's reader.
  if (content_type.empty()) content_type = kDefaultMediaType;
  // From here on a response exists, so these failures carry it along with the error text.
  const auto unread = [&response](std::string text) {
    return Fail(std::make_shared<const UnreadAnswer>(support::NewError(std::move(text)), response));
  };
  const auto media_type = ParseMediaType(content_type);
  if (!media_type.ok()) return unread("parse content type: " + media_type.err->Error());
  // Looked up by the parsed type alone, so "application/json; charset=utf-8" finds the JSON
  // reader; the error below quotes the whole header.
  const auto reader = readers_.find(media_type.value.type);
  if (reader == readers_.end()) return unread("no consumer: " + support::Quote(content_type));
  // The status has not been looked at: error answers arrive here too, and telling them apart is
  // left to the operation's reader.
  return op.Reader->ReadResponse(response, *reader->second);
}

std::shared_ptr<Runtime> NewRuntime(std::string host, std::string base_path, std::vector<std::string> schemes,
                             std::shared_ptr<HTTPClient> client) {
  return std::make_shared<Runtime>(std::move(host), std::move(base_path), std::move(schemes), std::move(client));
}

}  // namespace runtime
