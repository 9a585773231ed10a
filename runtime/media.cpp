/*
 * Supplies body readers and a writer that reach documents only through the interfaces passed in.
 * The JSON pair is stateless, so one shared instance of each serves all callers; a refusing reader
 * carries its media type and is therefore made anew per call.
 */
#include "runtime/media.h"

namespace runtime {

namespace {

class JSONBodyReader : public BodyReader {
 public:
  support::Error Read(std::string_view body, ResponsePayload& target) const override {
    return target.DecodeJson(body);
  }
};

class JSONBodyWriter : public BodyWriter {
 public:
  support::Result<std::string> Write(const RequestBody& value) const override { return value.JsonText(); }
};

class RefusingReader : public BodyReader {
 public:
  explicit RefusingReader(std::string media_type) : media_type_(std::move(media_type)) {}

  support::Error Read(std::string_view body, ResponsePayload&) const override {
    // A body of only blanks and line breaks counts as empty; the target stays untouched in either
    // case.
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return support::EndOfInput();
    return support::NewError("cannot read a " + media_type_ + " body into a JSON document");
  }

 private:
  std::string media_type_;
};

}  // namespace

std::shared_ptr<const BodyReader> JSONReader() {
  static const auto consumer = std::make_shared<const JSONBodyReader>();
  return consumer;
}

std::shared_ptr<const BodyWriter> JSONWriter() {
  static const auto producer = std::make_shared<const JSONBodyWriter>();
  return producer;
}

std::shared_ptr<const BodyReader> NonJSONReader(std::string media_type) {
  return std::make_shared<const RefusingReader>(std::move(media_type));
}

}  // namespace runtime
