// Parameter objects: what a new one holds, and the With/Set pairs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "quorsvc/client/operations/endpoints.h"
#include "quorsvc/models/models.h"

namespace {

using namespace quorsvc::client::operations;  // NOLINT
namespace models = quorsvc::models;

// The members whose names differ from their types, as the callers spell them.
static_assert(std::is_same_v<decltype(PatchAppliancesParams::Emtpy), models::Empty>);
// The words of the member and of its type stand in a different order, so a rename of either one
// breaks the build here first. This body is held by value, not through a pointer.
static_assert(std::is_same_v<decltype(GetAppliancesGUIDPassphrasesParams::AppliancesGUIDPassPhrasesRequest),
                             models::AppliancesGUIDPassGetPhrasesRequest>);
static_assert(std::is_same_v<decltype(GetAppliancesGUIDACLParams::AppliancesGUIDACLRequest),
                             models::AppliancesGUIDACLGetRequest>);
// The acl/ip endpoint reuses the patch document of the acl endpoint. Being a shared pointer, it
// can be null, which is how an unset record body is recognised.
static_assert(std::is_same_v<decltype(PatchAppliancesGUIDACLIPParams::AppliancesGUIDACLPatchRequest),
                             std::shared_ptr<models::AppliancesGUIDACLPatchRequest>>);
// Optional keeps an unset page apart from page 0; an unset one sends no query key.
static_assert(std::is_same_v<decltype(GetAppliancesGUIDAuditLogParams::Page), std::optional<std::int64_t>>);
static_assert(std::is_same_v<decltype(GetAppliancesGUIDAuditLogParams::Start), std::optional<std::string>>);

TEST(OperationsParams, ANewOneHoldsTheDefaultTimeoutAndNothingElse) {
  const auto params = NewGetAppliancesGUIDAuditLogParams();
  // 30,000,000,000 ns is 30 s.
  EXPECT_EQ(params->timeout, std::chrono::nanoseconds(30000000000));
  EXPECT_EQ(params->Context, nullptr);
  EXPECT_EQ(params->HTTPClient, nullptr);
  EXPECT_FALSE(params->AppliancesGUIDAuditLogGetRequest.has_value());
  // Each optional converts to true when it holds a value, so one that is set by mistake fails the
  // whole line.
  EXPECT_FALSE(params->End || params->Page || params->Size || params->Start);
  EXPECT_EQ(params->GUID, "");
  EXPECT_EQ(NewPostAppliancesParams()->AppliancesPostRequest, nullptr);
}

TEST(OperationsParams, WithSetsAndReturnsTheSameObjectSetOnlySets) {
  auto params = NewGetAppliancesGUIDAuditLogParams();
  const auto context = runtime::RequestContext::Background();
  // The first call goes through the pointer and returns a reference, which the rest of the chain
  // continues on.
  GetAppliancesGUIDAuditLogParams& chained = params->WithGUID("g")
                                                 .WithPage(2)
                                                 .WithSize(25)
                                                 .WithStart("s")
                                                 .WithEnd("e")
                                                 .WithTimeout(std::chrono::seconds(5))
                                                 .WithContext(context);
  EXPECT_EQ(&chained, params.get());
  EXPECT_EQ(params->GUID, "g");
  // An optional equals a plain value only when it is engaged, so these lines also prove that the
  // value is present.
  EXPECT_EQ(params->Page, 2);
  EXPECT_EQ(params->Size, 25);
  EXPECT_EQ(params->Start, "s");
  EXPECT_EQ(params->End, "e");
  EXPECT_EQ(params->timeout, std::chrono::seconds(5));
  EXPECT_EQ(params->Context, context);

  // Passing nullopt clears a value set earlier, here the 2 from the chain above.
  params->SetPage(std::nullopt);
  params->SetTimeout(std::chrono::seconds(1));
  EXPECT_FALSE(params->Page.has_value());
  EXPECT_EQ(params->timeout, std::chrono::seconds(1));

  auto patch = NewPatchAppliancesParams();
  // The setter's returned address is checked first, then the stored JSON text.
  EXPECT_EQ(&patch->WithEmtpy(models::Any::Parse("{}").value), patch.get());
  EXPECT_EQ(patch->Emtpy.JSON(), "{}");
}

}  // namespace
