// Every endpoint against the loopback HTTPS server: each documented status
// gives its response type, as result or failure, with its exact Error() text;
// an empty body is an empty payload; undocumented statuses give the runtime's
// "unknown error" (or, for PostAppliances, the Default response).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "quorsvc/models/models.h"
#include "runtime/client.h"
#include "tests/quorsvc/operations_fixture.h"

namespace {

using namespace ops_test;  // NOLINT

// A body a server sends, the payload text it gives, and the payload text of
// an empty body.
struct Payload {
  // Sent as it stands by the server in the test that covers filled answers.
  std::string body;
  // Follows the row's heading in the Error() text. Fields are printed by name in alphabetical
  // order, whatever order the JSON had.
  std::string text;
  // Kept separate because an empty body does not print as nothing: it still yields a payload
  // object with empty fields, or <nil> for a free-form value.
  std::string empty_text;
};

// The status inside the body is 7, unlike any HTTP status in the table, so the code in the heading
// cannot be confused with the one in the payload. The body's order title, detail, status comes out
// as Detail, Status, Title.
const Payload kErrors{R"({"errors":[{"title":"Denied","detail":"d","status":7}]})",
                      "&{Errors:[&{Detail:d Status:7 Title:Denied}]}", "&{Errors:[]}"};
// Not JSON: a type that read it would fail.
const Payload kUnread{"<p>never read</p>", "", ""};
// Data is a single object here, so a missing one prints as <nil>, whereas a missing map prints as
// map[].
const Payload kLinks{R"({"links":{"self":"/s"}})", "&{Data:<nil> Links:map[self:/s]}", "&{Data:<nil> Links:map[]}"};
// Meta is free-form in this document and prints as its JSON text; in the audit log page it is a
// record with named fields.
const Payload kApplianceList{
    R"({"data":[{"id":"6f1c3c1e-8d2a-4a5b-9c1d-2e3f4a5b6c7d","type":"appliances"}],"meta":{"count":1}})",
    R"(&{Data:[&{Attributes:<nil> ID:6f1c3c1e-8d2a-4a5b-9c1d-2e3f4a5b6c7d Links:map[] Type:appliances}] Links:map[] Meta:{"count":1}})",
    "&{Data:[] Links:map[] Meta:<nil>}"};
// Fields that the body leaves out are still printed, with nothing after the colon, as AuthToken
// and Type show.
const Payload kAppliance{
    R"({"data":{"id":"6f1c3c1e-8d2a-4a5b-9c1d-2e3f4a5b6c7d","attributes":{"status":"enabled"}}})",
    "&{Data:&{Attributes:&{AuthToken: Created: Status:enabled} ID:6f1c3c1e-8d2a-4a5b-9c1d-2e3f4a5b6c7d Links:map[] "
    "Type:}}",
    "&{Data:<nil>}"};
// Free-form: kept as read, number text included.
const Payload kFreeForm{R"({"deleted":1.50})", R"({"deleted":1.50})", "<nil>"};
// The same body as kLinks, but this document holds a list, so the missing data prints as [] and
// not as <nil>.
const Payload kPassphraseList{R"({"links":{"self":"/s"}})", "&{Data:[] Links:map[self:/s]}", "&{Data:[] Links:map[]}"};
// This document has no links or meta of its own at the top level; the Links printed belong to the
// single entry.
const Payload kAclList{R"({"data":[{"id":"a1"}]})", "&{Data:[&{Attributes:<nil> ID:a1 Links:map[] Type:}]}",
                       "&{Data:[]}"};
// Only the count is sent, so the other numbers of Meta print as 0. Without a Meta object the whole
// field prints as <nil>, which keeps "no paging data" apart from "all zero".
const Payload kAuditPage{
    R"({"data":[],"meta":{"count":3}})",
    "&{Data:[] Links:map[] Meta:&{Count:3 CurrentPage:0 FirstPage:0 LastPage:0 PerPage:0 TotalPages:0}}",
    "&{Data:[] Links:map[] Meta:<nil>}"};

// Tells on which side of the call's outcome the typed response must arrive: kResult as the value,
// kError as the error.
enum Kind { kResult, kError };

// One documented status of one endpoint, with what the call must give back for it. The two tests
// that walk the table use the same rows and differ only in the body sent and in which payload text
// they expect.
struct Row {
  // Looked up in Endpoints() with at(), which throws on a name that is not there, so a misspelt
  // row cannot be skipped silently.
  std::string operation;
  // Both the status the server is told to answer with and part of the trace label.
  int code;
  // Holds the type's name for messages together with a cast that tells whether a response is of
  // that type.
  TypeCheck type;
  Kind kind;
  // The trailing spaces count. Headings of types that have a payload end in two spaces; the three
  // rows with kUnread end in one, because no payload text follows.
  std::string heading;  // the Error() text before the payload text
  // Points to one of the constants above and does not own it. Rows share payloads, so changing one
  // constant changes what many rows send and expect.
  const Payload* payload;
};

// clang-format off
const std::vector<Row>& Documented() {
  // Built once, on the first call. The headings spell names differently from the types:
  // GetAppliancesGUIDACLIPOK reads getAppliancesGuidAclIpOK, and the path is the pattern with
  // {guid} left in, not the address that was called. The Default response of PostAppliances has no
  // row, because it has no single status; tests of its own cover it.
  static const std::vector<Row> rows = {
      {"DeleteAppliances", 405, OPS_TEST_TYPE(DeleteAppliancesMethodNotAllowed), kError, "[DELETE /appliances][405] deleteAppliancesMethodNotAllowed ", &kUnread},
      {"GetAppliances", 200, OPS_TEST_TYPE(GetAppliancesOK), kResult, "[GET /appliances][200] getAppliancesOK  ", &kApplianceList},
      {"GetAppliances", 401, OPS_TEST_TYPE(GetAppliancesUnauthorized), kError, "[GET /appliances][401] getAppliancesUnauthorized  ", &kErrors},
      {"GetAppliances", 403, OPS_TEST_TYPE(GetAppliancesForbidden), kError, "[GET /appliances][403] getAppliancesForbidden  ", &kErrors},
      {"PatchAppliances", 405, OPS_TEST_TYPE(PatchAppliancesMethodNotAllowed), kError, "[PATCH /appliances][405] patchAppliancesMethodNotAllowed ", &kUnread},
      {"PostAppliances", 201, OPS_TEST_TYPE(PostAppliancesCreated), kResult, "[POST /appliances][201] postAppliancesCreated  ", &kLinks},
      {"PostAppliances", 400, OPS_TEST_TYPE(PostAppliancesBadRequest), kError, "[POST /appliances][400] postAppliancesBadRequest  ", &kErrors},
      {"PostAppliances", 409, OPS_TEST_TYPE(PostAppliancesConflict), kError, "[POST /appliances][409] postAppliancesConflict  ", &kErrors},
      {"PutAppliances", 405, OPS_TEST_TYPE(PutAppliancesMethodNotAllowed), kError, "[PUT /appliances][405] putAppliancesMethodNotAllowed ", &kUnread},
      {"DeleteAppliancesGUID", 200, OPS_TEST_TYPE(DeleteAppliancesGUIDOK), kResult, "[DELETE /appliances/{guid}][200] deleteAppliancesGuidOK  ", &kFreeForm},
      {"DeleteAppliancesGUID", 400, OPS_TEST_TYPE(DeleteAppliancesGUIDBadRequest), kError, "[DELETE /appliances/{guid}][400] deleteAppliancesGuidBadRequest  ", &kErrors},
      {"DeleteAppliancesGUID", 401, OPS_TEST_TYPE(DeleteAppliancesGUIDUnauthorized), kError, "[DELETE /appliances/{guid}][401] deleteAppliancesGuidUnauthorized  ", &kErrors},
      {"DeleteAppliancesGUID", 403, OPS_TEST_TYPE(DeleteAppliancesGUIDForbidden), kError, "[DELETE /appliances/{guid}][403] deleteAppliancesGuidForbidden  ", &kErrors},
      {"DeleteAppliancesGUID", 404, OPS_TEST_TYPE(DeleteAppliancesGUIDNotFound), kError, "[DELETE /appliances/{guid}][404] deleteAppliancesGuidNotFound  ", &kErrors},
      {"GetAppliancesGUID", 200, OPS_TEST_TYPE(GetAppliancesGUIDOK), kResult, "[GET /appliances/{guid}][200] getAppliancesGuidOK  ", &kAppliance},
      {"GetAppliancesGUID", 400, OPS_TEST_TYPE(GetAppliancesGUIDBadRequest), kError, "[GET /appliances/{guid}][400] getAppliancesGuidBadRequest  ", &kErrors},
      {"GetAppliancesGUID", 401, OPS_TEST_TYPE(GetAppliancesGUIDUnauthorized), kError, "[GET /appliances/{guid}][401] getAppliancesGuidUnauthorized  ", &kErrors},
      {"GetAppliancesGUID", 403, OPS_TEST_TYPE(GetAppliancesGUIDForbidden), kError, "[GET /appliances/{guid}][403] getAppliancesGuidForbidden  ", &kErrors},
      {"GetAppliancesGUID", 404, OPS_TEST_TYPE(GetAppliancesGUIDNotFound), kError, "[GET /appliances/{guid}][404] getAppliancesGuidNotFound  ", &kErrors},
      {"PatchAppliancesGUID", 200, OPS_TEST_TYPE(PatchAppliancesGUIDOK), kResult, "[PATCH /appliances/{guid}][200] patchAppliancesGuidOK  ", &kLinks},
      {"PatchAppliancesGUID", 400, OPS_TEST_TYPE(PatchAppliancesGUIDBadRequest), kError, "[PATCH /appliances/{guid}][400] patchAppliancesGuidBadRequest  ", &kErrors},
      {"PatchAppliancesGUID", 401, OPS_TEST_TYPE(PatchAppliancesGUIDUnauthorized), kError, "[PATCH /appliances/{guid}][401] patchAppliancesGuidUnauthorized  ", &kErrors},
      {"PatchAppliancesGUID", 403, OPS_TEST_TYPE(PatchAppliancesGUIDForbidden), kError, "[PATCH /appliances/{guid}][403] patchAppliancesGuidForbidden  ", &kErrors},
      {"PatchAppliancesGUID", 404, OPS_TEST_TYPE(PatchAppliancesGUIDNotFound), kError, "[PATCH /appliances/{guid}][404] patchAppliancesGuidNotFound  ", &kErrors},
      {"DeleteAppliancesGUIDAuthtoken", 405, OPS_TEST_TYPE(DeleteAppliancesGUIDAuthtokenMethodNotAllowed), kError, "[DELETE /appliances/{guid}/authtoken][405] deleteAppliancesGuidAuthtokenMethodNotAllowed  ", &kErrors},
      {"GetAppliancesGUIDAuthtoken", 405, OPS_TEST_TYPE(GetAppliancesGUIDAuthtokenMethodNotAllowed), kError, "[GET /appliances/{guid}/authtoken][405] getAppliancesGuidAuthtokenMethodNotAllowed  ", &kErrors},
      {"PatchAppliancesGUIDAuthtoken", 405, OPS_TEST_TYPE(PatchAppliancesGUIDAuthtokenMethodNotAllowed), kError, "[PATCH /appliances/{guid}/authtoken][405] patchAppliancesGuidAuthtokenMethodNotAllowed  ", &kErrors},
      {"PostAppliancesGUIDAuthtoken", 200, OPS_TEST_TYPE(PostAppliancesGUIDAuthtokenOK), kResult, "[POST /appliances/{guid}/authtoken][200] postAppliancesGuidAuthtokenOK  ", &kLinks},
      {"PostAppliancesGUIDAuthtoken", 400, OPS_TEST_TYPE(PostAppliancesGUIDAuthtokenBadRequest), kError, "[POST /appliances/{guid}/authtoken][400] postAppliancesGuidAuthtokenBadRequest  ", &kErrors},
      {"PostAppliancesGUIDAuthtoken", 401, OPS_TEST_TYPE(PostAppliancesGUIDAuthtokenUnauthorized), kError, "[POST /appliances/{guid}/authtoken][401] postAppliancesGuidAuthtokenUnauthorized  ", &kErrors},
      {"PostAppliancesGUIDAuthtoken", 403, OPS_TEST_TYPE(PostAppliancesGUIDAuthtokenForbidden), kError, "[POST /appliances/{guid}/authtoken][403] postAppliancesGuidAuthtokenForbidden  ", &kErrors},
      {"PostAppliancesGUIDAuthtoken", 404, OPS_TEST_TYPE(PostAppliancesGUIDAuthtokenNotFound), kError, "[POST /appliances/{guid}/authtoken][404] postAppliancesGuidAuthtokenNotFound  ", &kErrors},
      {"PutAppliancesGUIDAuthtoken", 405, OPS_TEST_TYPE(PutAppliancesGUIDAuthtokenMethodNotAllowed), kError, "[PUT /appliances/{guid}/authtoken][405] putAppliancesGuidAuthtokenMethodNotAllowed  ", &kErrors},
      {"GetAppliancesGUIDPassphrases", 200, OPS_TEST_TYPE(GetAppliancesGUIDPassphrasesOK), kResult, "[GET /appliances/{guid}/passphrases][200] getAppliancesGuidPassphrasesOK  ", &kPassphraseList},
      {"GetAppliancesGUIDPassphrases", 400, OPS_TEST_TYPE(GetAppliancesGUIDPassphrasesBadRequest), kError, "[GET /appliances/{guid}/passphrases][400] getAppliancesGuidPassphrasesBadRequest  ", &kErrors},
      {"GetAppliancesGUIDPassphrases", 401, OPS_TEST_TYPE(GetAppliancesGUIDPassphrasesUnauthorized), kError, "[GET /appliances/{guid}/passphrases][401] getAppliancesGuidPassphrasesUnauthorized  ", &kErrors},
      {"GetAppliancesGUIDPassphrases", 403, OPS_TEST_TYPE(GetAppliancesGUIDPassphrasesForbidden), kError, "[GET /appliances/{guid}/passphrases][403] getAppliancesGuidPassphrasesForbidden  ", &kErrors},
      {"GetAppliancesGUIDPassphrases", 404, OPS_TEST_TYPE(GetAppliancesGUIDPassphrasesNotFound), kError, "[GET /appliances/{guid}/passphrases][404] getAppliancesGuidPassphrasesNotFound  ", &kErrors},
      {"PostAppliancesGUIDPassphrases", 200, OPS_TEST_TYPE(PostAppliancesGUIDPassphrasesOK), kResult, "[POST /appliances/{guid}/passphrases][200] postAppliancesGuidPassphrasesOK  ", &kLinks},
      {"PostAppliancesGUIDPassphrases", 400, OPS_TEST_TYPE(PostAppliancesGUIDPassphrasesBadRequest), kError, "[POST /appliances/{guid}/passphrases][400] postAppliancesGuidPassphrasesBadRequest  ", &kErrors},
      {"PostAppliancesGUIDPassphrases", 401, OPS_TEST_TYPE(PostAppliancesGUIDPassphrasesUnauthorized), kError, "[POST /appliances/{guid}/passphrases][401] postAppliancesGuidPassphrasesUnauthorized  ", &kErrors},
      {"PostAppliancesGUIDPassphrases", 403, OPS_TEST_TYPE(PostAppliancesGUIDPassphrasesForbidden), kError, "[POST /appliances/{guid}/passphrases][403] postAppliancesGuidPassphrasesForbidden  ", &kErrors},
      {"PostAppliancesGUIDPassphrases", 404, OPS_TEST_TYPE(PostAppliancesGUIDPassphrasesNotFound), kError, "[POST /appliances/{guid}/passphrases][404] postAppliancesGuidPassphrasesNotFound  ", &kErrors},
      {"PostAppliancesGUIDPassphrases", 409, OPS_TEST_TYPE(PostAppliancesGUIDPassphrasesConflict), kError, "[POST /appliances/{guid}/passphrases][409] postAppliancesGuidPassphrasesConflict  ", &kErrors},
      {"PutAppliancesGUIDPassphrases", 405, OPS_TEST_TYPE(PutAppliancesGUIDPassphrasesMethodNotAllowed), kError, "[PUT /appliances/{guid}/passphrases][405] putAppliancesGuidPassphrasesMethodNotAllowed  ", &kErrors},
      {"PatchAppliancesGUIDPassphrases", 405, OPS_TEST_TYPE(PatchAppliancesGUIDPassphrasesMethodNotAllowed), kError, "[PATCH /appliances/{guid}/passphrases][405] patchAppliancesGuidPassphrasesMethodNotAllowed  ", &kErrors},
      {"DeleteAppliancesGUIDPassphrases", 405, OPS_TEST_TYPE(DeleteAppliancesGUIDPassphrasesMethodNotAllowed), kError, "[DELETE /appliances/{guid}/passphrases][405] deleteAppliancesGuidPassphrasesMethodNotAllowed  ", &kErrors},
      {"GetAppliancesGUIDPassphrasesID", 200, OPS_TEST_TYPE(GetAppliancesGUIDPassphrasesIDOK), kResult, "[GET /appliances/{guid}/passphrases/{id}][200] getAppliancesGuidPassphrasesIdOK  ", &kLinks},
      {"GetAppliancesGUIDPassphrasesID", 400, OPS_TEST_TYPE(GetAppliancesGUIDPassphrasesIDBadRequest), kError, "[GET /appliances/{guid}/passphrases/{id}][400] getAppliancesGuidPassphrasesIdBadRequest  ", &kErrors},
      {"GetAppliancesGUIDPassphrasesID", 401, OPS_TEST_TYPE(GetAppliancesGUIDPassphrasesIDUnauthorized), kError, "[GET /appliances/{guid}/passphrases/{id}][401] getAppliancesGuidPassphrasesIdUnauthorized  ", &kErrors},
      {"GetAppliancesGUIDPassphrasesID", 403, OPS_TEST_TYPE(GetAppliancesGUIDPassphrasesIDForbidden), kError, "[GET /appliances/{guid}/passphrases/{id}][403] getAppliancesGuidPassphrasesIdForbidden  ", &kErrors},
      {"GetAppliancesGUIDPassphrasesID", 404, OPS_TEST_TYPE(GetAppliancesGUIDPassphrasesIDNotFound), kError, "[GET /appliances/{guid}/passphrases/{id}][404] getAppliancesGuidPassphrasesIdNotFound  ", &kErrors},
      {"PostAppliancesGUIDPassphrasesID", 400, OPS_TEST_TYPE(PostAppliancesGUIDPassphrasesIDBadRequest), kError, "[POST /appliances/{guid}/passphrases/{id}][400] postAppliancesGuidPassphrasesIdBadRequest  ", &kErrors},
      {"PostAppliancesGUIDPassphrasesID", 401, OPS_TEST_TYPE(PostAppliancesGUIDPassphrasesIDUnauthorized), kError, "[POST /appliances/{guid}/passphrases/{id}][401] postAppliancesGuidPassphrasesIdUnauthorized  ", &kErrors},
      {"PostAppliancesGUIDPassphrasesID", 403, OPS_TEST_TYPE(PostAppliancesGUIDPassphrasesIDForbidden), kError, "[POST /appliances/{guid}/passphrases/{id}][403] postAppliancesGuidPassphrasesIdForbidden  ", &kErrors},
      {"PostAppliancesGUIDPassphrasesID", 404, OPS_TEST_TYPE(PostAppliancesGUIDPassphrasesIDNotFound), kError, "[POST /appliances/{guid}/passphrases/{id}][404] postAppliancesGuidPassphrasesIdNotFound  ", &kErrors},
      {"PostAppliancesGUIDPassphrasesID", 405, OPS_TEST_TYPE(PostAppliancesGUIDPassphrasesIDMethodNotAllowed), kError, "[POST /appliances/{guid}/passphrases/{id}][405] postAppliancesGuidPassphrasesIdMethodNotAllowed  ", &kErrors},
      {"PutAppliancesGUIDPassphrasesID", 400, OPS_TEST_TYPE(PutAppliancesGUIDPassphrasesIDBadRequest), kError, "[PUT /appliances/{guid}/passphrases/{id}][400] putAppliancesGuidPassphrasesIdBadRequest  ", &kErrors},
      {"PutAppliancesGUIDPassphrasesID", 401, OPS_TEST_TYPE(PutAppliancesGUIDPassphrasesIDUnauthorized), kError, "[PUT /appliances/{guid}/passphrases/{id}][401] putAppliancesGuidPassphrasesIdUnauthorized  ", &kErrors},
      {"PutAppliancesGUIDPassphrasesID", 403, OPS_TEST_TYPE(PutAppliancesGUIDPassphrasesIDForbidden), kError, "[PUT /appliances/{guid}/passphrases/{id}][403] putAppliancesGuidPassphrasesIdForbidden  ", &kErrors},
      {"PutAppliancesGUIDPassphrasesID", 404, OPS_TEST_TYPE(PutAppliancesGUIDPassphrasesIDNotFound), kError, "[PUT /appliances/{guid}/passphrases/{id}][404] putAppliancesGuidPassphrasesIdNotFound  ", &kErrors},
      {"PutAppliancesGUIDPassphrasesID", 405, OPS_TEST_TYPE(PutAppliancesGUIDPassphrasesIDMethodNotAllowed), kError, "[PUT /appliances/{guid}/passphrases/{id}][405] putAppliancesGuidPassphrasesIdMethodNotAllowed  ", &kErrors},
      {"PatchAppliancesGUIDPassphrasesID", 400, OPS_TEST_TYPE(PatchAppliancesGUIDPassphrasesIDBadRequest), kError, "[PATCH /appliances/{guid}/passphrases/{id}][400] patchAppliancesGuidPassphrasesIdBadRequest  ", &kErrors},
      {"PatchAppliancesGUIDPassphrasesID", 401, OPS_TEST_TYPE(PatchAppliancesGUIDPassphrasesIDUnauthorized), kError, "[PATCH /appliances/{guid}/passphrases/{id}][401] patchAppliancesGuidPassphrasesIdUnauthorized  ", &kErrors},
      {"PatchAppliancesGUIDPassphrasesID", 403, OPS_TEST_TYPE(PatchAppliancesGUIDPassphrasesIDForbidden), kError, "[PATCH /appliances/{guid}/passphrases/{id}][403] patchAppliancesGuidPassphrasesIdForbidden  ", &kErrors},
      {"PatchAppliancesGUIDPassphrasesID", 404, OPS_TEST_TYPE(PatchAppliancesGUIDPassphrasesIDNotFound), kError, "[PATCH /appliances/{guid}/passphrases/{id}][404] patchAppliancesGuidPassphrasesIdNotFound  ", &kErrors},
      {"PatchAppliancesGUIDPassphrasesID", 405, OPS_TEST_TYPE(PatchAppliancesGUIDPassphrasesIDMethodNotAllowed), kError, "[PATCH /appliances/{guid}/passphrases/{id}][405] patchAppliancesGuidPassphrasesIdMethodNotAllowed  ", &kErrors},
      {"DeleteAppliancesGUIDPassphrasesID", 400, OPS_TEST_TYPE(DeleteAppliancesGUIDPassphrasesIDBadRequest), kError, "[DELETE /appliances/{guid}/passphrases/{id}][400] deleteAppliancesGuidPassphrasesIdBadRequest  ", &kErrors},
      {"DeleteAppliancesGUIDPassphrasesID", 401, OPS_TEST_TYPE(DeleteAppliancesGUIDPassphrasesIDUnauthorized), kError, "[DELETE /appliances/{guid}/passphrases/{id}][401] deleteAppliancesGuidPassphrasesIdUnauthorized  ", &kErrors},
      {"DeleteAppliancesGUIDPassphrasesID", 403, OPS_TEST_TYPE(DeleteAppliancesGUIDPassphrasesIDForbidden), kError, "[DELETE /appliances/{guid}/passphrases/{id}][403] deleteAppliancesGuidPassphrasesIdForbidden  ", &kErrors},
      {"DeleteAppliancesGUIDPassphrasesID", 404, OPS_TEST_TYPE(DeleteAppliancesGUIDPassphrasesIDNotFound), kError, "[DELETE /appliances/{guid}/passphrases/{id}][404] deleteAppliancesGuidPassphrasesIdNotFound  ", &kErrors},
      {"DeleteAppliancesGUIDPassphrasesID", 405, OPS_TEST_TYPE(DeleteAppliancesGUIDPassphrasesIDMethodNotAllowed), kError, "[DELETE /appliances/{guid}/passphrases/{id}][405] deleteAppliancesGuidPassphrasesIdMethodNotAllowed  ", &kErrors},
      {"GetAppliancesGUIDACL", 200, OPS_TEST_TYPE(GetAppliancesGUIDACLOK), kResult, "[GET /appliances/{guid}/acl][200] getAppliancesGuidAclOK  ", &kAclList},
      {"GetAppliancesGUIDACL", 400, OPS_TEST_TYPE(GetAppliancesGUIDACLBadRequest), kError, "[GET /appliances/{guid}/acl][400] getAppliancesGuidAclBadRequest  ", &kErrors},
      {"GetAppliancesGUIDACL", 401, OPS_TEST_TYPE(GetAppliancesGUIDACLUnauthorized), kError, "[GET /appliances/{guid}/acl][401] getAppliancesGuidAclUnauthorized  ", &kErrors},
      {"GetAppliancesGUIDACL", 403, OPS_TEST_TYPE(GetAppliancesGUIDACLForbidden), kError, "[GET /appliances/{guid}/acl][403] getAppliancesGuidAclForbidden  ", &kErrors},
      {"GetAppliancesGUIDACL", 404, OPS_TEST_TYPE(GetAppliancesGUIDACLNotFound), kError, "[GET /appliances/{guid}/acl][404] getAppliancesGuidAclNotFound  ", &kErrors},
      {"PatchAppliancesGUIDACL", 200, OPS_TEST_TYPE(PatchAppliancesGUIDACLOK), kResult, "[PATCH /appliances/{guid}/acl][200] patchAppliancesGuidAclOK  ", &kLinks},
      {"PatchAppliancesGUIDACL", 400, OPS_TEST_TYPE(PatchAppliancesGUIDACLBadRequest), kError, "[PATCH /appliances/{guid}/acl][400] patchAppliancesGuidAclBadRequest  ", &kErrors},
      {"PatchAppliancesGUIDACL", 401, OPS_TEST_TYPE(PatchAppliancesGUIDACLUnauthorized), kError, "[PATCH /appliances/{guid}/acl][401] patchAppliancesGuidAclUnauthorized  ", &kErrors},
      {"PatchAppliancesGUIDACL", 403, OPS_TEST_TYPE(PatchAppliancesGUIDACLForbidden), kError, "[PATCH /appliances/{guid}/acl][403] patchAppliancesGuidAclForbidden  ", &kErrors},
      {"PatchAppliancesGUIDACL", 404, OPS_TEST_TYPE(PatchAppliancesGUIDACLNotFound), kError, "[PATCH /appliances/{guid}/acl][404] patchAppliancesGuidAclNotFound  ", &kErrors},
      {"GetAppliancesGUIDACLIP", 200, OPS_TEST_TYPE(GetAppliancesGUIDACLIPOK), kResult, "[GET /appliances/{guid}/acl/ip][200] getAppliancesGuidAclIpOK  ", &kLinks},
      {"GetAppliancesGUIDACLIP", 400, OPS_TEST_TYPE(GetAppliancesGUIDACLIPBadRequest), kError, "[GET /appliances/{guid}/acl/ip][400] getAppliancesGuidAclIpBadRequest  ", &kErrors},
      {"GetAppliancesGUIDACLIP", 401, OPS_TEST_TYPE(GetAppliancesGUIDACLIPUnauthorized), kError, "[GET /appliances/{guid}/acl/ip][401] getAppliancesGuidAclIpUnauthorized  ", &kErrors},
      {"GetAppliancesGUIDACLIP", 403, OPS_TEST_TYPE(GetAppliancesGUIDACLIPForbidden), kError, "[GET /appliances/{guid}/acl/ip][403] getAppliancesGuidAclIpForbidden  ", &kErrors},
      {"GetAppliancesGUIDACLIP", 404, OPS_TEST_TYPE(GetAppliancesGUIDACLIPNotFound), kError, "[GET /appliances/{guid}/acl/ip][404] getAppliancesGuidAclIpNotFound  ", &kErrors},
      {"PutAppliancesGUIDACLIP", 200, OPS_TEST_TYPE(PutAppliancesGUIDACLIPOK), kResult, "[PUT /appliances/{guid}/acl/ip][200] putAppliancesGuidAclIpOK  ", &kLinks},
      {"PutAppliancesGUIDACLIP", 400, OPS_TEST_TYPE(PutAppliancesGUIDACLIPBadRequest), kError, "[PUT /appliances/{guid}/acl/ip][400] putAppliancesGuidAclIpBadRequest  ", &kErrors},
      {"PutAppliancesGUIDACLIP", 401, OPS_TEST_TYPE(PutAppliancesGUIDACLIPUnauthorized), kError, "[PUT /appliances/{guid}/acl/ip][401] putAppliancesGuidAclIpUnauthorized  ", &kErrors},
      {"PutAppliancesGUIDACLIP", 403, OPS_TEST_TYPE(PutAppliancesGUIDACLIPForbidden), kError, "[PUT /appliances/{guid}/acl/ip][403] putAppliancesGuidAclIpForbidden  ", &kErrors},
      {"PutAppliancesGUIDACLIP", 404, OPS_TEST_TYPE(PutAppliancesGUIDACLIPNotFound), kError, "[PUT /appliances/{guid}/acl/ip][404] putAppliancesGuidAclIpNotFound  ", &kErrors},
      {"PatchAppliancesGUIDACLIP", 400, OPS_TEST_TYPE(PatchAppliancesGUIDACLIPBadRequest), kError, "[PATCH /appliances/{guid}/acl/ip][400] patchAppliancesGuidAclIpBadRequest  ", &kErrors},
      {"PatchAppliancesGUIDACLIP", 401, OPS_TEST_TYPE(PatchAppliancesGUIDACLIPUnauthorized), kError, "[PATCH /appliances/{guid}/acl/ip][401] patchAppliancesGuidAclIpUnauthorized  ", &kErrors},
      {"PatchAppliancesGUIDACLIP", 403, OPS_TEST_TYPE(PatchAppliancesGUIDACLIPForbidden), kError, "[PATCH /appliances/{guid}/acl/ip][403] patchAppliancesGuidAclIpForbidden  ", &kErrors},
      {"PatchAppliancesGUIDACLIP", 404, OPS_TEST_TYPE(PatchAppliancesGUIDACLIPNotFound), kError, "[PATCH /appliances/{guid}/acl/ip][404] patchAppliancesGuidAclIpNotFound  ", &kErrors},
      {"DeleteAppliancesGUIDACLIP", 405, OPS_TEST_TYPE(DeleteAppliancesGUIDACLIPMethodNotAllowed), kError, "[DELETE /appliances/{guid}/acl/ip][405] deleteAppliancesGuidAclIpMethodNotAllowed  ", &kErrors},
      {"GetAppliancesGUIDAuditLog", 200, OPS_TEST_TYPE(GetAppliancesGUIDAuditLogOK), kResult, "[GET /appliances/{guid}/audit-log][200] getAppliancesGuidAuditLogOK  ", &kAuditPage},
      {"GetAppliancesGUIDAuditLog", 400, OPS_TEST_TYPE(GetAppliancesGUIDAuditLogBadRequest), kError, "[GET /appliances/{guid}/audit-log][400] getAppliancesGuidAuditLogBadRequest  ", &kErrors},
      {"GetAppliancesGUIDAuditLog", 401, OPS_TEST_TYPE(GetAppliancesGUIDAuditLogUnauthorized), kError, "[GET /appliances/{guid}/audit-log][401] getAppliancesGuidAuditLogUnauthorized  ", &kErrors},
      {"GetAppliancesGUIDAuditLog", 403, OPS_TEST_TYPE(GetAppliancesGUIDAuditLogForbidden), kError, "[GET /appliances/{guid}/audit-log][403] getAppliancesGuidAuditLogForbidden  ", &kErrors},
      {"GetAppliancesGUIDAuditLog", 404, OPS_TEST_TYPE(GetAppliancesGUIDAuditLogNotFound), kError, "[GET /appliances/{guid}/audit-log][404] getAppliancesGuidAuditLogNotFound  ", &kErrors},
  };
  return rows;
}
// clang-format on

void ExpectRow(const Row& row, const Got& got, const std::string& want_text) {
  // Picks the side where the response must be. Both sides have the same base type, so the checks
  // below work for results and failures alike.
  const support::Error& typed = row.kind == kResult ? got.value : got.err;
  // The message prints whatever did arrive, the error first and then the value. A failed ASSERT
  // leaves only this function, so the calling loop goes on to the next row.
  ASSERT_NE(typed, nullptr) << "no " << (row.kind == kResult ? "result" : "failure") << "; got "
                            << (got.err     ? got.err->Error()
                                : got.value ? got.value->Error()
                                            : "nothing");
  if (row.kind == kResult) {
    // A result must come alone. The text after the check is evaluated only when err is not null.
    EXPECT_EQ(got.err, nullptr) << got.err->Error();
  } else {
    // The reverse case: a failure must not bring a value along with it.
    EXPECT_EQ(got.value, nullptr);
  }
  // Checked apart from the text, because two types could print alike while callers tell them apart
  // by type.
  EXPECT_TRUE(row.type.is(typed)) << "not a " << row.type.name;
  // The exact text, heading and payload together, trailing spaces included.
  EXPECT_EQ(typed->Error(), want_text);
}

TEST(OperationsResponses, EveryDocumentedStatusGivesItsType) {
  // One server and one client serve all rows; each round announces its answer directly before its
  // call, so answers and calls stay paired.
  Harness h;
  for (const Row& row : Documented()) {
    // Labels failures with the row, for example "GetAppliances 401", since all rows run through
    // the same lines.
    SCOPED_TRACE(row.operation + " " + std::to_string(row.code));
    const EndpointCall& endpoint = Endpoints().at(row.operation);
    // The endpoint's path already has the GUID and the passphrase ID in place of the pattern's
    // names; only the base path of the default harness is added.
    h.server.Expect(endpoint.method, "/alpha" + endpoint.path)
        .Respond(row.code, {{"Content-Type", kJsonApi}}, row.payload->body);
    // Every row gets a token writer; for endpoints that take none, the fixture's wrapper drops it.
    // For GetAppliances with 401 the expected text is "[GET /appliances][401]
    // getAppliancesUnauthorized  &{Errors:[&{Detail:d Status:7 Title:Denied}]}". For the kUnread
    // rows the body is not JSON, so they pass only if it is left undecoded.
    ExpectRow(row, endpoint.call(h.client, runtime::APIKeyAuth("X-Auth-Token", "header", "t")),
              row.heading + row.payload->text);
  }
}

TEST(OperationsResponses, AnEmptyBodyIsAnEmptyPayload) {
  Harness h;
  for (const Row& row : Documented()) {
    SCOPED_TRACE(row.operation + " " + std::to_string(row.code));
    const EndpointCall& endpoint = Endpoints().at(row.operation);
    // The content type is still sent, so the JSON reader is chosen and then meets a body of length
    // zero. That must count as an empty payload and not as a decoding failure.
    h.server.Expect(endpoint.method, "/alpha" + endpoint.path).Respond(row.code, {{"Content-Type", kJsonApi}}, "");
    // A null auth writer is accepted here, also by the endpoints that take a token. For
    // DeleteAppliancesGUID with 200 the text ends in <nil>, because a free-form value has no
    // fields to print.
    ExpectRow(row, endpoint.call(h.client, nullptr), row.heading + row.payload->empty_text);
  }
}

// The failure the wire documents' decoder gives for a body.
template <class Doc>
std::string DecodeFailure(const std::string& body) {
  // The braces give the document a defined starting state before the decoder fills it.
  Doc doc{};
  const support::Error err = quorsvc::models::Decode(body, doc);
  // The fixed text stands for a body that decodes after all. The test compares against it first,
  // so such a body cannot slip into the table unnoticed.
  return err ? err->Error() : "no failure";
}

// Covers answers with a documented status but an unreadable body: the caller must get the
// decoder's own error, neither the typed response nor a partly filled one.
TEST(OperationsResponses, ABodyThatCannotBeDecodedIsReturnedInsteadOfTheType) {
  struct Case {
    std::string operation;
    int code;
    std::string body;
    // Computed by running the decoder on the same body, not written out. The test therefore fixes
    // that the error is passed on unchanged, and stays valid when the decoder's wording changes.
    std::string want_error;
  };
  // The first two bodies are valid JSON of the wrong shape: a string where a list belongs, and a
  // list where an object belongs. The others are cut short or malformed. The last goes through the
  // Default response, as PostAppliances documents no 500. Each Doc given to DecodeFailure has to
  // be the payload type of that endpoint and status, or the two error texts may differ.
  const std::vector<Case> cases = {
      {"GetAppliancesGUID", 404, R"({"errors":"none"})",
       DecodeFailure<quorsvc::models::ErrorResponse>(R"({"errors":"none"})")},
      {"GetAppliancesGUID", 200, R"({"data":[]})",
       DecodeFailure<quorsvc::models::AppliancesGetGUIDResponse>(R"({"data":[]})")},
      {"GetAppliancesGUIDAuditLog", 200,
       "{\"data\":", DecodeFailure<quorsvc::models::AppliancesGUIDAuditLogGetResponse>("{\"data\":")},
      {"DeleteAppliancesGUID", 200, "[1,", DecodeFailure<quorsvc::models::Any>("[1,")},
      {"PostAppliances", 500, "{]", DecodeFailure<quorsvc::models::ErrorResponse>("{]")},
  };
  Harness h;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation + " " + std::to_string(c.code) + " " + c.body);
    // Checks the table itself: a body that decodes would make the comparison below meaningless.
    ASSERT_NE(c.want_error, "no failure");
    const EndpointCall& endpoint = Endpoints().at(c.operation);
    h.server.Expect(endpoint.method, "/alpha" + endpoint.path).Respond(c.code, {{"Content-Type", kJsonApi}}, c.body);
    const Got got = endpoint.call(h.client, nullptr);
    // Must hold for the rows with status 200 too: a success status does not make the call succeed
    // when its body cannot be read.
    EXPECT_EQ(got.value, nullptr);
    ASSERT_NE(got.err, nullptr);
    // Compared in full, so neither the operation's name nor the status may be put in front.
    EXPECT_EQ(got.err->Error(), c.want_error);
  }
}

// Covers statuses that the endpoint does not list. They must come back as the runtime's APIError
// whatever their class, so even a 2xx is a failure here.
TEST(OperationsResponses, UndocumentedStatusesAreUnknownErrors) {
  struct Case {
    std::string operation;
    int code;
  };
  // Filled in two steps: three statuses for nearly every endpoint, then a hand-picked list.
  std::vector<Case> cases;
  for (const auto& [operation, endpoint] : Endpoints()) {
    if (operation == "PostAppliances") continue;  // its Default answers every other status
    // One success, one redirect and one server failure, none of which has a row in the documented
    // table. The 302 must be reported as an answer in its own right.
    for (int code : {202, 302, 502}) cases.push_back({operation, code});
  }
  // Statuses another endpoint documents: 2xx on the endpoints without success,
  // the neighbours' 201, 405 and 409.
  const std::vector<Case> borrowed = {
      {"PutAppliances", 200},
      {"DeleteAppliances", 201},
      {"GetAppliancesGUIDAuthtoken", 200},
      {"PostAppliancesGUIDAuthtoken", 201},
      {"PostAppliancesGUIDAuthtoken", 405},
      {"PatchAppliancesGUID", 409},
      {"GetAppliancesGUID", 405},
      {"PostAppliancesGUIDPassphrases", 201},
      {"GetAppliancesGUIDPassphrasesID", 409},
      {"DeleteAppliancesGUIDPassphrases", 200},
      {"DeleteAppliancesGUIDPassphrasesID", 200},
      {"PatchAppliancesGUIDACLIP", 200},
      {"DeleteAppliancesGUIDACLIP", 200},
      {"GetAppliances", 404},
  };
  // Appended so that one loop checks both groups in the same way.
  cases.insert(cases.end(), borrowed.begin(), borrowed.end());
  // The phrase expected after "Message:" for each status. It is read with at(), which throws on an
  // unknown code, so a new status in the cases needs an entry here as well.
  const std::map<int, std::string> reasons = {{200, "OK"},       {201, "Created"},    {202, "Accepted"},
                                              {302, "Found"},    {404, "Not Found"},  {405, "Method Not Allowed"},
                                              {409, "Conflict"}, {502, "Bad Gateway"}};
  Harness h;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation + " " + std::to_string(c.code));
    const EndpointCall& endpoint = Endpoints().at(c.operation);
    // The body is a readable error document, so the unknown error can only be due to the status.
    // Its content must not show up in the text.
    h.server.Expect(endpoint.method, "/alpha" + endpoint.path)
        .Respond(c.code, {{"Content-Type", kJsonApi}}, kErrors.body);
    const Got got = endpoint.call(h.client, nullptr);
    EXPECT_EQ(got.value, nullptr);
    // The cast gives null for another error type, and the assertion after it then prints the error
    // that came instead.
    const auto api = support::As<runtime::APIError>(got.err);
    ASSERT_NE(api, nullptr) << (got.err ? got.err->Error() : "no failure");
    // The name is this fixed text and not the ID of the operation that was called, so only the
    // trace label tells the endpoints apart.
    EXPECT_EQ(api->OperationName(), "unknown error");
    EXPECT_EQ(api->Code(), c.code);
    // For 502 this gives "unknown error (status 502): &{Code:502 Message:Bad Gateway
    // ContentType:application/vnd.api+json} ", with the space at the end as part of the text.
    EXPECT_EQ(api->Error(), "unknown error (status " + std::to_string(c.code) + "): &{Code:" + std::to_string(c.code) +
                                " Message:" + reasons.at(c.code) + " ContentType:application/vnd.api+json} ");
  }
}

// PostAppliances is left out of the unknown-error test because its Default response takes over the
// statuses without a type of their own. This test covers those that are failures; a 2xx is treated
// separately below.
TEST(OperationsResponses, PostAppliancesAnswersEveryOtherStatusWithItsDefault) {
  struct Case {
    int code;
    std::string body;
    std::string want_error;
  };
  // 401 and 405 have types on other endpoints but not on this one, so they must end up in the
  // Default as well. The empty bodies show that the payload is then an empty error list. The
  // heading carries the actual status, followed by the operation's ID and the word default.
  const std::vector<Case> cases = {
      {401, kErrors.body,
       "[POST /appliances][401] PostAppliances default  &{Errors:[&{Detail:d Status:7 Title:Denied}]}"},
      {500, kErrors.body,
       "[POST /appliances][500] PostAppliances default  &{Errors:[&{Detail:d Status:7 Title:Denied}]}"},
      {302, "", "[POST /appliances][302] PostAppliances default  &{Errors:[]}"},
      {405, "", "[POST /appliances][405] PostAppliances default  &{Errors:[]}"},
  };
  Harness h;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    h.server.Expect("POST", "/alpha/appliances").Respond(c.code, {{"Content-Type", kJsonApi}}, c.body);
    // Null params are enough, since the outcome depends on the answer alone.
    const auto got = h.client.PostAppliances(nullptr);
    EXPECT_EQ(got.value, nullptr);
    const auto typed = support::As<PostAppliancesDefault>(got.err);
    ASSERT_NE(typed, nullptr) << (got.err ? got.err->Error() : "no failure");
    // One type stands for many statuses, so the object itself has to remember which one it was.
    EXPECT_EQ(typed->Code(), c.code);
    // Holds for the empty bodies of the 302 and 405 cases too: the payload is an empty object,
    // never null.
    ASSERT_NE(typed->Payload, nullptr);
    EXPECT_EQ(typed->Error(), c.want_error);
  }
}

TEST(OperationsResponses, AnUndocumentedSuccessOfPostAppliancesIsAFailureOfTheMethod) {
  // The reader hands a 2xx Default back as its result ...
  const runtime::ClientResponse accepted(runtime::HttpResponse{202, "Accepted", {}, kErrors.body});
  // Calls the reader directly, without client or transport, to see what it returns before the
  // method judges it. The response is built by hand with status 202 and a readable error document.
  const auto read = PostAppliancesReader(nullptr).ReadResponse(accepted, *runtime::JSONReader());
  // At this level a 202 counts as a success, so the Default arrives as the value and not as the
  // error.
  ASSERT_TRUE(read.ok()) << read.err->Error();
  // Must be cast, since the reader's value is not typed as one particular response.
  const auto typed = support::As<PostAppliancesDefault>(read.value);
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->Code(), 202);

  // ... which is not the method's success type, so the method fails with a text that says so.
  Harness h;
  // The same status and body as above, this time over the wire and through the whole method.
  h.server.Expect("POST", "/alpha/appliances").Respond(202, {{"Content-Type", kJsonApi}}, kErrors.body);
  const auto got = h.client.PostAppliances(nullptr);
  // The method promises a PostAppliancesCreated on success; a Default cannot stand in for it, so
  // there is no value at all.
  EXPECT_EQ(got.value, nullptr);
  ASSERT_NE(got.err, nullptr);
  // The text is a prefix naming the method, followed by the full text of the Default response, so
  // the status and the server's message are not lost.
  EXPECT_EQ(got.err->Error(),
            "PostAppliances: unexpected success response: "
            "[POST /appliances][202] PostAppliances default  &{Errors:[&{Detail:d Status:7 Title:Denied}]}");
}

}  // namespace
