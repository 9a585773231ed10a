// The error documents: one error object, and the "errors" document of every
// failed request.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorsvc/models/document.h"

namespace quorsvc::models {

// One error object. Always valid.
struct Error {
  std::string Detail{};
  std::int64_t Status{};
  std::string Title{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(Detail, "detail"),
        QUORSVC_FIELD(Status, "status"),
        QUORSVC_FIELD(Title, "title"),
    };
  }
  QUORSVC_DOCUMENT(Error);
};

struct ErrorResponse {
  std::optional<std::vector<std::shared_ptr<models::Error>>> Errors{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(Errors, "errors", kAlways, CheckEach("errors.")),
    };
  }
  QUORSVC_DOCUMENT(ErrorResponse);
};

}  // namespace quorsvc::models
