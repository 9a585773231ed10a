// What the operations Client's signatures name, without the endpoints
// themselves: one <Operation>Route per row of operations.def, the Params
// classes, and the answer each method returns on success. The Client's header
// includes only this, so its includers do not compile sixty endpoint headers;
// a caller that fills Params or reads an answer includes that endpoint's
// <method>_<path>_parameters.h or _responses.h.
#pragma once

#include <string_view>

#include "quorsvc/models/appliances_delete_guid_response.h"
#include "quorsvc/models/appliances_get_guid_response.h"
#include "quorsvc/models/appliances_get_response.h"
#include "quorsvc/models/appliances_guid_acl_get_response.h"
#include "quorsvc/models/appliances_guid_acl_ip_get_response.h"
#include "quorsvc/models/appliances_guid_acl_ip_put_response.h"
#include "quorsvc/models/appliances_guid_acl_patch_response.h"
#include "quorsvc/models/appliances_guid_audit_log_get_response.h"
#include "quorsvc/models/appliances_guid_authtoken_post_response.h"
#include "quorsvc/models/appliances_guid_pass_get_phrases_response.h"
#include "quorsvc/models/appliances_guid_pass_phrase_get_response.h"
#include "quorsvc/models/appliances_guid_pass_phrases_post_response.h"
#include "quorsvc/models/appliances_patch_guid_response.h"
#include "quorsvc/models/appliances_post_response.h"

namespace quorsvc::client::operations {

// One <Operation>Route per row of operations.def: kID, kMethod, kPath.
#define QUORSVC_OPERATION(OPERATION, METHOD, PATH, AUTH, SUCCESS) \
  struct OPERATION##Route {                                       \
    static constexpr std::string_view kID = #OPERATION;           \
    static constexpr std::string_view kMethod = METHOD;           \
    static constexpr std::string_view kPath = PATH;               \
  };
#include "quorsvc/client/operations/operations.def"

// Defined in params.h, one per row.
#define QUORSVC_OPERATION(OPERATION, METHOD, PATH, AUTH, SUCCESS) class OPERATION##Params;
#include "quorsvc/client/operations/operations.def"

// The Success column of an operation whose method returns only a failure.
struct ErrorOnly {};

// The Payload column of an answer whose body is not read.
struct NoPayload {};

// The answer to one documented status of one route; defined in endpoint.h.
template <class Route, int Code, class P = NoPayload>
class Response;

// The Success column's answers: the 2xx each documents.
// clang-format off
using DeleteAppliancesGUIDOK = Response<DeleteAppliancesGUIDRoute, 200, models::AppliancesDeleteGUIDResponse>;
using GetAppliancesGUIDACLIPOK = Response<GetAppliancesGUIDACLIPRoute, 200, models::AppliancesGUIDACLIPGetResponse>;
using GetAppliancesGUIDACLOK = Response<GetAppliancesGUIDACLRoute, 200, models::AppliancesGUIDACLGetResponse>;
using GetAppliancesGUIDAuditLogOK = Response<GetAppliancesGUIDAuditLogRoute, 200, models::AppliancesGUIDAuditLogGetResponse>;
using GetAppliancesGUIDPassphrasesIDOK = Response<GetAppliancesGUIDPassphrasesIDRoute, 200, models::AppliancesGUIDPassPhraseGetResponse>;
using GetAppliancesGUIDPassphrasesOK = Response<GetAppliancesGUIDPassphrasesRoute, 200, models::AppliancesGUIDPassGetPhrasesResponse>;
using GetAppliancesGUIDOK = Response<GetAppliancesGUIDRoute, 200, models::AppliancesGetGUIDResponse>;
using GetAppliancesOK = Response<GetAppliancesRoute, 200, models::AppliancesGetResponse>;
using PatchAppliancesGUIDACLOK = Response<PatchAppliancesGUIDACLRoute, 200, models::AppliancesGUIDACLPatchResponse>;
using PatchAppliancesGUIDOK = Response<PatchAppliancesGUIDRoute, 200, models::AppliancesPatchGUIDResponse>;
using PostAppliancesGUIDAuthtokenOK = Response<PostAppliancesGUIDAuthtokenRoute, 200, models::AppliancesGUIDAuthtokenPostResponse>;
using PostAppliancesGUIDPassphrasesOK = Response<PostAppliancesGUIDPassphrasesRoute, 200, models::AppliancesGUIDPassPhrasesPostResponse>;
using PostAppliancesCreated = Response<PostAppliancesRoute, 201, models::AppliancesPostResponse>;
using PutAppliancesGUIDACLIPOK = Response<PutAppliancesGUIDACLIPRoute, 200, models::AppliancesGUIDACLIPPutResponse>;
// clang-format on

}  // namespace quorsvc::client::operations
