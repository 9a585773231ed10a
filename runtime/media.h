// Body readers (consumers) and writers (producers) per media type. Documents
// cross the runtime only through RequestBody and ResponsePayload, which the endpoint
// layer implements over its documents.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "support/error.h"

namespace runtime {

// A request body value.
class RequestBody {
 public:
  virtual ~RequestBody() = default;
  virtual support::Result<std::string> JsonText() const = 0;
};

// A response payload to fill; returns support::EndOfInput() for a body that holds
// no value at all.
class ResponsePayload {
 public:
  virtual ~ResponsePayload() = default;
  virtual support::Error DecodeJson(std::string_view json) = 0;
};

class BodyReader {
 public:
  virtual ~BodyReader() = default;
  virtual support::Error Read(std::string_view body, ResponsePayload& target) const = 0;
};

class BodyWriter {
 public:
  virtual ~BodyWriter() = default;
  virtual support::Result<std::string> Write(const RequestBody& value) const = 0;
};

// Hands the body to the target's JSON decoder.
std::shared_ptr<const BodyReader> JSONReader();
// Writes the value's JSON text.
std::shared_ptr<const BodyWriter> JSONWriter();
// A reader for a media type that cannot fill a JSON document: an empty body is
// support::EndOfInput() (no payload), anything else an error naming the type.
std::shared_ptr<const BodyReader> NonJSONReader(std::string media_type);

}  // namespace runtime
