// Submission of one client operation: the request is built from the operation
// and its writers, sent through an HTTPClient, and the answer handed to the
// operation's reader with the body reader its media type selects.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/client.h"
#include "runtime/http.h"
#include "runtime/media.h"

namespace runtime {

// One endpoint call, as the operations layer declares it.
struct ClientOperation {
  std::string ID;
  std::string Method;
  std::string PathPattern;
  std::vector<std::string> ProducesMediaTypes;  // sent as "Accept"
  std::vector<std::string> ConsumesMediaTypes;  // the first one writes the body
  std::vector<std::string> Schemes;
  ClientRequestWriter* Params = nullptr;          // may be null: nothing to write
  const ClientResponseReader* Reader = nullptr;   // required
  std::shared_ptr<const AuthInfoWriter> AuthInfo;  // may be null: no credentials
  std::shared_ptr<runtime::RequestContext> Context;      // replaces the time-out when set
  std::shared_ptr<HTTPClient> Client;             // replaces the transport's client when set
};

class ClientTransport {
 public:
  virtual ~ClientTransport() = default;
  // `value` is the reader's result, `err` the reader's typed failure or a
  // transport, media-type or decoding failure.
  virtual support::ReaderResult Submit(const ClientOperation& operation) = 0;
};

// The transport of one command: host, base path, schemes and one HTTP client,
// so all its requests share a connection.
class Runtime : public ClientTransport {
 public:
  // A null client means a curl client with the system's trust store, made on
  // first use. Consumers: JSON for "application/json"; "application/xml",
  // "text/plain" and "application/octet-stream" cannot fill a document.
  // BodyWriter: JSON for "application/json".
  Runtime(std::string host, std::string base_path, std::vector<std::string> schemes,
          std::shared_ptr<HTTPClient> client = nullptr);

  support::ReaderResult Submit(const ClientOperation& operation) override;

  // Media types are matched without regard to case.
  void SetReader(const std::string& media_type, std::shared_ptr<const BodyReader> reader);
  void SetWriter(const std::string& media_type, std::shared_ptr<const BodyWriter> writer);
  // The JSON reader and writer for one more media type.
  void RegisterJSON(const std::string& media_type);

  // The registry handed to writers; the default registry when never set.
  void SetFormats(const support::FormatRegistry& formats) { formats_ = &formats; }

  const std::string& Host() const { return host_; }
  const std::string& BasePath() const { return base_path_; }
  const std::vector<std::string>& Schemes() const { return schemes_; }

 private:
  HTTPClient& DefaultClient();
  std::string PickScheme(const std::vector<std::string>& operation_schemes) const;

  std::string host_;
  std::string base_path_;
  std::vector<std::string> schemes_;
  std::shared_ptr<HTTPClient> client_;
  std::once_flag client_once_;
  std::map<std::string, std::shared_ptr<const BodyReader>> readers_;
  std::map<std::string, std::shared_ptr<const BodyWriter>> writers_;
  const support::FormatRegistry* formats_ = nullptr;
};

// The same as constructing a Runtime.
std::shared_ptr<Runtime> NewRuntime(std::string host, std::string base_path, std::vector<std::string> schemes,
                             std::shared_ptr<HTTPClient> client = nullptr);

}  // namespace runtime
