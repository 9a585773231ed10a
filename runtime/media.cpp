#include "runtime/media.h"

namespace runtime {

namespace {

class JSONBodyConsumer : public Consumer {
 public:
  support::Error Consume(std::string_view body, Unmarshaler& target) const override {
    return target.UnmarshalJSON(body);
  }
};

class JSONBodyProducer : public Producer {
 public:
  support::Result<std::string> Produce(const Marshaler& value) const override { return value.MarshalJSON(); }
};

class RefusingConsumer : public Consumer {
 public:
  explicit RefusingConsumer(std::string media_type) : media_type_(std::move(media_type)) {}

  support::Error Consume(std::string_view body, Unmarshaler&) const override {
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return support::EndOfInput();
    return support::NewError("cannot read a " + media_type_ + " body into a JSON document");
  }

 private:
  std::string media_type_;
};

}  // namespace

std::shared_ptr<const Consumer> JSONConsumer() {
  static const auto consumer = std::make_shared<const JSONBodyConsumer>();
  return consumer;
}

std::shared_ptr<const Producer> JSONProducer() {
  static const auto producer = std::make_shared<const JSONBodyProducer>();
  return producer;
}

std::shared_ptr<const Consumer> NonJSONConsumer(std::string media_type) {
  return std::make_shared<const RefusingConsumer>(std::move(media_type));
}

}  // namespace runtime
