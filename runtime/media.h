// Body readers (consumers) and writers (producers) per media type. Documents
// cross the runtime only through Marshaler and Unmarshaler, which the endpoint
// layer implements over its documents.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "support/error.h"

namespace runtime {

// A request body value.
class Marshaler {
 public:
  virtual ~Marshaler() = default;
  virtual support::Result<std::string> MarshalJSON() const = 0;
};

// A response payload to fill; returns support::EndOfInput() for a body that holds
// no value at all.
class Unmarshaler {
 public:
  virtual ~Unmarshaler() = default;
  virtual support::Error UnmarshalJSON(std::string_view json) = 0;
};

class Consumer {
 public:
  virtual ~Consumer() = default;
  virtual support::Error Consume(std::string_view body, Unmarshaler& target) const = 0;
};

class Producer {
 public:
  virtual ~Producer() = default;
  virtual support::Result<std::string> Produce(const Marshaler& value) const = 0;
};

// Hands the body to the target's JSON decoder.
std::shared_ptr<const Consumer> JSONConsumer();
// Writes the value's JSON text.
std::shared_ptr<const Producer> JSONProducer();
// A reader for a media type that cannot fill a JSON document: an empty body is
// support::EndOfInput() (no payload), anything else an error naming the type.
std::shared_ptr<const Consumer> NonJSONConsumer(std::string media_type);

}  // namespace runtime
