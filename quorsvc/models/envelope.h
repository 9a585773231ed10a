// The two top-level envelopes that many documents share: a request or answer
// that carries one resource object under "data", with or without "links".
// A document of this shape is one line naming what differs:
//
//   using ThingGetResponse = DataWithLinks<"ThingGetResponse", ThingGetResponseData, "data">;
//
// The last argument names an unnamed failure of the resource object, for the
// families whose rule does that; left out, failures pass on as reported.
#pragma once

#include <memory>

#include "quorsvc/models/document.h"
#include "quorsvc/models/link.h"

namespace quorsvc::models {

template <FixedString Name, class Resource, FixedString DataName = "">
struct DataOnly {
  std::shared_ptr<Resource> Data{};

  static constexpr auto Fields() { return std::tuple{QUORSVC_FIELD(Data, "data", Check(DataName.view()))}; }
  QUORSVC_DOCUMENT_NAMED(DataOnly, Name.view());
};

template <FixedString Name, class Resource, FixedString DataName = "">
struct DataWithLinks {
  std::shared_ptr<Resource> Data{};
  models::Links Links{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(Data, "data", Check(DataName.view())),
        QUORSVC_FIELD(Links, "links"),
    };
  }
  QUORSVC_DOCUMENT_NAMED(DataWithLinks, Name.view());
};

}  // namespace quorsvc::models
