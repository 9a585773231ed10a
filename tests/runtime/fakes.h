// Minimal stand-ins for what the endpoint layer puts on top of the runtime: a
// document, a parameter object, a reader and the typed answers it returns.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "runtime/transport.h"

namespace runtime_test {

// A document that is its JSON text.
struct TextDocument : runtime::RequestBody, runtime::ResponsePayload {
  std::string json;
  bool filled = false;

  explicit TextDocument(std::string text = {}) : json(std::move(text)) {}
  support::Result<std::string> JsonText() const override { return json; }
  support::Error DecodeJson(std::string_view text) override {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return support::EndOfInput();
    json = std::string(text);
    filled = true;
    return nullptr;
  }
};

// A parameter object that runs the given steps.
struct Params : runtime::ClientRequestWriter {
  std::function<support::Error(runtime::ClientRequest&)> write;
  explicit Params(std::function<support::Error(runtime::ClientRequest&)> steps) : write(std::move(steps)) {}
  support::Error WriteToRequest(runtime::ClientRequest& request, const support::FormatRegistry&) override {
    return write ? write(request) : nullptr;
  }
};

// The typed answer: the status and what the consumer decoded.
struct Answer : support::ErrorValue {
  int code = 0;
  TextDocument payload;
  std::string Error() const override { return "[" + std::to_string(code) + "] answer " + payload.json; }
};

// 200 is the result, 404 the typed error, anything else the generic error.
struct Reader : runtime::ClientResponseReader {
  support::ReaderResult ReadResponse(const runtime::ClientResponse& response,
                                     const runtime::BodyReader& consumer) const override {
    if (response.Code() != 200 && response.Code() != 404) {
      return {nullptr, runtime::NewAPIError("unknown error", response, response.Code())};
    }
    auto answer = std::make_shared<Answer>();
    answer->code = response.Code();
    if (auto err = consumer.Read(response.Body(), answer->payload); err && err != support::EndOfInput()) {
      return {nullptr, err};
    }
    if (response.Code() == 404) return {nullptr, answer};
    return {answer, nullptr};
  }
};

// The operation shape all thirty endpoints share.
inline runtime::ClientOperation Operation(std::string method, std::string pattern,
                                          runtime::ClientRequestWriter* params, const Reader& reader) {
  runtime::ClientOperation op;
  op.ID = "TestOperation";
  op.Method = std::move(method);
  op.PathPattern = std::move(pattern);
  op.ProducesMediaTypes = {"application/json"};
  op.ConsumesMediaTypes = {"application/vnd.api+json"};
  op.Schemes = {"https"};
  op.Params = params;
  op.Reader = &reader;
  return op;
}

inline const Answer* AsAnswer(const support::Error& value) { return dynamic_cast<const Answer*>(value.get()); }

// A submission's outcome: success with this payload when want_error is empty,
// else a failure whose text is want_error (or contains it).
enum class Text { kExact, kContains };
inline void ExpectOutcome(const support::ReaderResult& got, const std::string& want_error,
                          const std::string& want_payload, Text match = Text::kExact) {
  if (want_error.empty()) {
    ASSERT_TRUE(got.ok()) << got.err->Error();
    ASSERT_NE(AsAnswer(got.value), nullptr);
    EXPECT_EQ(AsAnswer(got.value)->payload.json, want_payload);
    return;
  }
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.value, nullptr);
  if (match == Text::kExact) {
    EXPECT_EQ(got.err->Error(), want_error);
  } else {
    EXPECT_NE(got.err->Error().find(want_error), std::string::npos) << got.err->Error();
  }
}

}  // namespace runtime_test
