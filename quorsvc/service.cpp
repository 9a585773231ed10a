#include "quorsvc/service.h"

#include "quorsvc/client/appliance_client.h"
#include "quorsvc/client/operations/operations_client.h"
#include "quorsvc/models/models.h"
#include "runtime/transport.h"

namespace quorsvc {

namespace ops = client::operations;

std::string Error::Text() const {
  return "Request Error [" + std::to_string(Status) + "] " + Title + ": " + Detail;
}

std::shared_ptr<runtime::Runtime> NewTransport(const support::URL& dsn, std::shared_ptr<runtime::HTTPClient> http) {
  std::string base_path = dsn.path;
  if (base_path.empty() || base_path[0] != '/') base_path.insert(0, "/");
  auto transport = runtime::New(dsn.host, base_path, {"https"}, std::move(http));
  transport->RegisterJSON("application/vnd.api+json");
  return transport;
}

namespace {

Error Unhandled(const support::Error& err) { return {"Unhandled error", err ? err->Error() : "", -1}; }

// A success answer without the part an operation reads.
Error Incomplete(const std::string& what) {
  return {"Incomplete response", "The service's answer has no " + what + ".", 0};
}

// The first error object of a typed error answer of type T, if err is one.
template <class T>
std::optional<Error> FromTyped(const support::Error& err) {
  const auto typed = support::As<T>(err);
  if (!typed) return std::nullopt;
  const auto& payload = typed->Payload;
  if (payload && payload->Errors && !payload->Errors->empty() && payload->Errors->front()) {
    const models::Error& first = *payload->Errors->front();
    return Error{first.Title, first.Detail, first.Status};
  }
  // The answer names no error object: report the answer itself.
  return Error{"Empty error response", typed->Error(), -1};
}

// The translation rule: a listed typed answer gives its first error object,
// anything else is an unhandled error carrying the failure's text.
template <class... Typed>
Error Translate(const support::Error& err) {
  std::optional<Error> out;
  (void)((out = FromTyped<Typed>(err)) || ...);
  return out ? *out : Unhandled(err);
}

// The data object of a payload, if both are there.
template <class Payload>
auto DataOf(const std::shared_ptr<Payload>& payload) -> decltype(payload->Data) {
  return payload ? payload->Data : nullptr;
}

// An appliance record from a response's data object; the UUID failure is the
// caller's own.
template <class Data, class OnBadID>
Result<Appliance> ApplianceFrom(const std::shared_ptr<Data>& data, bool with_token, OnBadID on_bad_id) {
  if (!data) return Incomplete("\"data\" object");
  if (!data->Attributes) return Incomplete("\"data.attributes\" object");
  auto id = support::UUID::Parse(data->ID);
  if (!id.ok()) return on_bad_id(std::string(data->ID));
  Appliance a{id.value, data->Attributes->Status, data->Attributes->Created, ""};
  if constexpr (requires { data->Attributes->AuthToken; }) {
    if (with_token) a.AuthToken = data->Attributes->AuthToken;
  }
  return a;
}

Error BadResponseUUID(const std::string& received) {
  return {"Unable to parse response appliance UUID.", "Unable to parse appliance UUID, received '" + received + "'",
          0};
}

Error BadAclApplianceID(const std::string& received) {
  return {"Unable to parse response appliance UUID.", "Unable to parse appliance ID '" + received + "'", 0};
}

// The component switched or listed, as the answer describes it.
template <class Data>
Result<Acl> AclFrom(const std::shared_ptr<Data>& data, const std::string& where) {
  if (!data) return Incomplete(where);
  const std::string guid = data->Attributes ? std::string(data->Attributes->ApplianceGUID) : "";
  auto id = support::UUID::Parse(guid);
  if (!id.ok()) return BadAclApplianceID(guid);
  return Acl{data->ID, data->Attributes->Status, id.value, data->Attributes->Path};
}

std::vector<std::string> Blocks(const std::optional<std::vector<models::CidrBlock>>& blocks) {
  std::vector<std::string> out;
  if (blocks)
    for (const auto& b : *blocks) out.push_back(b);
  return out;
}

template <class Payload>
Result<std::vector<std::string>> WhitelistFrom(const std::shared_ptr<Payload>& payload) {
  const auto data = DataOf(payload);
  if (!data) return Incomplete("\"data\" object");
  if (!data->Attributes) return Incomplete("\"data.attributes\" object");
  return Blocks(data->Attributes->CidrBlocks);
}

}  // namespace

Service::Service(std::shared_ptr<client::Appliance> client, std::shared_ptr<const runtime::AuthInfoWriter> writer)
    : client_(std::move(client)), clientInfoWriter_(std::move(writer)) {}

Result<Appliance> Service::Register(const support::UUID& id) const {
  auto params = ops::NewPostAppliancesParams();
  auto body = std::make_shared<models::AppliancesPostRequest>();
  body->Data = std::make_shared<models::AppliancesPostRequestData>();
  body->Data->ID = id.String();
  body->Data->Type = "appliance";
  params->SetAppliancesPostRequest(body);
  auto res = client_->Operations->PostAppliances(params);
  if (!res.ok())
    return Translate<ops::PostAppliancesBadRequest, ops::PostAppliancesConflict, ops::PostAppliancesDefault>(res.err);
  return ApplianceFrom(DataOf(res.value->Payload), true, [](const std::string& received) {
    return Error{"Unhandled error",
                 "Unable to parse the appliance UUID found in the response. Received: '" + received + "'", -1};
  });
}

std::optional<Error> Service::Deregister(const support::UUID& id) const {
  auto params = ops::NewDeleteAppliancesGUIDParams();
  params->SetGUID(id.String());
  auto res = client_->Operations->DeleteAppliancesGUID(params, clientInfoWriter_);
  if (!res.ok())
    return Translate<ops::DeleteAppliancesGUIDBadRequest, ops::DeleteAppliancesGUIDUnauthorized,
                     ops::DeleteAppliancesGUIDForbidden, ops::DeleteAppliancesGUIDNotFound>(res.err);
  return std::nullopt;
}

Result<Appliance> Service::Lookup(const support::UUID& id) const {
  auto params = ops::NewGetAppliancesGUIDParams();
  params->SetGUID(id.String());
  auto res = client_->Operations->GetAppliancesGUID(params, clientInfoWriter_);
  if (!res.ok())
    return Translate<ops::GetAppliancesGUIDBadRequest, ops::GetAppliancesGUIDUnauthorized,
                     ops::GetAppliancesGUIDForbidden, ops::GetAppliancesGUIDNotFound>(res.err);
  return ApplianceFrom(DataOf(res.value->Payload), false, BadResponseUUID);
}

Result<Appliance> Service::Enable(const support::UUID& id) const { return SetStatus(id, "enabled"); }
Result<Appliance> Service::Disable(const support::UUID& id) const { return SetStatus(id, "disabled"); }

Result<Appliance> Service::SetStatus(const support::UUID& id, const std::string& status) const {
  auto params = ops::NewPatchAppliancesGUIDParams();
  params->SetGUID(id.String());
  auto body = std::make_shared<models::AppliancesPatchGUIDRequest>();
  body->Data = std::make_shared<models::AppliancesPatchGUIDRequestData>();
  body->Data->Attributes = std::make_shared<models::AppliancesPatchGUIDRequestDataAttributes>();
  body->Data->Attributes->Status = status;
  body->Data->ID = id.String();
  body->Data->Type = "appliance";
  params->SetAppliancesPatchGUIDRequest(body);
  auto res = client_->Operations->PatchAppliancesGUID(params, clientInfoWriter_);
  if (!res.ok())
    return Translate<ops::PatchAppliancesGUIDBadRequest, ops::PatchAppliancesGUIDUnauthorized,
                     ops::PatchAppliancesGUIDNotFound>(res.err);
  return ApplianceFrom(DataOf(res.value->Payload), false, BadResponseUUID);
}

Result<Appliance> Service::ResetAuthToken(const support::UUID& id) const {
  auto params = ops::NewPostAppliancesGUIDAuthtokenParams();
  params->SetGUID(id.String());
  auto res = client_->Operations->PostAppliancesGUIDAuthtoken(params, clientInfoWriter_);
  if (!res.ok())
    return Translate<ops::PostAppliancesGUIDAuthtokenBadRequest, ops::PostAppliancesGUIDAuthtokenUnauthorized,
                     ops::PostAppliancesGUIDAuthtokenNotFound>(res.err);
  return ApplianceFrom(DataOf(res.value->Payload), true, BadResponseUUID);
}

Result<std::vector<std::string>> Service::LookupPassphrases(const support::UUID& id) const {
  auto params = ops::NewGetAppliancesGUIDPassphrasesParams();
  params->SetGUID(id.String());
  auto res = client_->Operations->GetAppliancesGUIDPassphrases(params, clientInfoWriter_);
  if (!res.ok())
    return Translate<ops::GetAppliancesGUIDPassphrasesBadRequest, ops::GetAppliancesGUIDPassphrasesUnauthorized,
                     ops::GetAppliancesGUIDPassphrasesForbidden, ops::GetAppliancesGUIDPassphrasesNotFound>(res.err);
  std::vector<std::string> ids;
  const auto& payload = res.value->Payload;
  if (payload && payload->Data) {
    for (std::size_t i = 0; i < payload->Data->size(); ++i) {
      const auto& entry = (*payload->Data)[i];
      if (!entry) return Incomplete("entry " + std::to_string(i) + " in its \"data\" list (null)");
      ids.push_back(entry->ID);
    }
  }
  return ids;
}

Result<std::string> Service::GeneratePassphrase(const support::UUID& id, const std::string& passphrase_id) const {
  auto params = ops::NewPostAppliancesGUIDPassphrasesParams();
  params->SetGUID(id.String());
  auto body = std::make_shared<models::AppliancesGUIDPassPhrasesPostRequest>();
  body->Data = std::make_shared<models::AppliancesGUIDPassPhrasesPostRequestData>();
  body->Data->ID = passphrase_id;
  body->Data->Type = "passphrase";
  params->SetAppliancesGUIDPassPhrasesPostRequest(body);
  auto res = client_->Operations->PostAppliancesGUIDPassphrases(params, clientInfoWriter_);
  if (!res.ok())
    return Translate<ops::PostAppliancesGUIDPassphrasesBadRequest, ops::PostAppliancesGUIDPassphrasesUnauthorized,
                     ops::PostAppliancesGUIDPassphrasesForbidden, ops::PostAppliancesGUIDPassphrasesNotFound,
                     ops::PostAppliancesGUIDPassphrasesConflict>(res.err);
  const auto data = DataOf(res.value->Payload);
  if (!data) return Incomplete("\"data\" object");
  return std::string(data->ID);
}

Result<Passphrase> Service::LookupPassphrase(const support::UUID& id, const std::string& passphrase_id) const {
  auto params = ops::NewGetAppliancesGUIDPassphrasesIDParams();
  params->SetGUID(id.String());
  params->SetID(passphrase_id);
  auto res = client_->Operations->GetAppliancesGUIDPassphrasesID(params, clientInfoWriter_);
  if (!res.ok())
    return Translate<ops::GetAppliancesGUIDPassphrasesIDBadRequest, ops::GetAppliancesGUIDPassphrasesIDUnauthorized,
                     ops::GetAppliancesGUIDPassphrasesIDForbidden, ops::GetAppliancesGUIDPassphrasesIDNotFound>(
        res.err);
  const auto data = DataOf(res.value->Payload);
  if (!data) return Incomplete("\"data\" object");
  if (!data->Attributes) return Incomplete("\"data.attributes\" object");
  const auto& attributes = *data->Attributes;
  auto appliance = support::UUID::Parse(attributes.ApplianceGUID);
  if (!appliance.ok()) return BadResponseUUID(attributes.ApplianceGUID);
  return Passphrase{data->ID, appliance.value, attributes.Passphrase, attributes.Created};
}

Result<std::vector<Acl>> Service::LookupAcl(const support::UUID& id) const {
  auto params = ops::NewGetAppliancesGUIDACLParams();
  params->SetGUID(id.String());
  auto res = client_->Operations->GetAppliancesGUIDACL(params, clientInfoWriter_);
  if (!res.ok())
    return Translate<ops::GetAppliancesGUIDACLBadRequest, ops::GetAppliancesGUIDACLUnauthorized,
                     ops::GetAppliancesGUIDACLForbidden, ops::GetAppliancesGUIDACLNotFound>(res.err);
  std::vector<Acl> acls;
  const auto& payload = res.value->Payload;
  if (payload && payload->Data) {
    for (std::size_t i = 0; i < payload->Data->size(); ++i) {
      auto acl = AclFrom((*payload->Data)[i], "entry " + std::to_string(i) + " in its \"data\" list (null)");
      if (!acl.ok()) return *acl.err;
      acls.push_back(acl.value);
    }
  }
  return acls;
}

Result<Acl> Service::EnableAcl(const support::UUID& id) const { return ToggleAcl(id, "enabled"); }
Result<Acl> Service::DisableAcl(const support::UUID& id) const { return ToggleAcl(id, "disabled"); }

Result<Acl> Service::ToggleAcl(const support::UUID& id, const std::string& status) const {
  auto params = ops::NewPatchAppliancesGUIDACLParams();
  params->SetGUID(id.String());
  auto body = std::make_shared<models::AppliancesGUIDACLPatchRequest>();
  body->Data = std::make_shared<models::AppliancesGUIDACLPatchRequestData>();
  body->Data->Attributes = std::make_shared<models::AppliancesGUIDACLPatchRequestDataAttributes>();
  body->Data->Attributes->Status = status;
  body->Data->ID = "ip_acl";
  body->Data->Type = "acl";
  params->SetAppliancesGUIDACLPatchRequest(body);
  auto res = client_->Operations->PatchAppliancesGUIDACL(params, clientInfoWriter_);
  if (!res.ok())
    return Translate<ops::PatchAppliancesGUIDACLBadRequest, ops::PatchAppliancesGUIDACLUnauthorized,
                     ops::PatchAppliancesGUIDACLForbidden, ops::PatchAppliancesGUIDACLNotFound>(res.err);
  return AclFrom(DataOf(res.value->Payload), "\"data\" object");
}

Result<std::vector<std::string>> Service::LookupNetworkAcl(const support::UUID& id) const {
  auto params = ops::NewGetAppliancesGUIDACLIPParams();
  params->SetGUID(id.String());
  auto res = client_->Operations->GetAppliancesGUIDACLIP(params, clientInfoWriter_);
  if (!res.ok())
    return Translate<ops::GetAppliancesGUIDACLIPBadRequest, ops::GetAppliancesGUIDACLIPUnauthorized,
                     ops::GetAppliancesGUIDACLIPForbidden, ops::GetAppliancesGUIDACLIPNotFound>(res.err);
  return WhitelistFrom(res.value->Payload);
}

Result<std::vector<std::string>> Service::UpdateNetworkAcl(const support::UUID& id,
                                                           const std::vector<std::string>& blocks) const {
  auto params = ops::NewPutAppliancesGUIDACLIPParams();
  params->SetGUID(id.String());
  auto body = std::make_shared<models::AppliancesGUIDACLIPPutRequest>();
  body->Data = std::make_shared<models::AppliancesGUIDACLIPPutRequestData>();
  body->Data->Attributes = std::make_shared<models::AppliancesGUIDACLIPPutRequestDataAttributes>();
  body->Data->Attributes->CidrBlocks.emplace();  // never null on the wire, even when empty
  for (const auto& b : blocks) body->Data->Attributes->CidrBlocks->push_back(b);
  body->Data->ID = "ip_acl";
  body->Data->Type = "ip_acl";
  params->SetAppliancesGUIDACLIPPutRequest(body);
  auto res = client_->Operations->PutAppliancesGUIDACLIP(params, clientInfoWriter_);
  if (!res.ok())
    return Translate<ops::PutAppliancesGUIDACLIPBadRequest, ops::PutAppliancesGUIDACLIPUnauthorized,
                     ops::PutAppliancesGUIDACLIPForbidden, ops::PutAppliancesGUIDACLIPNotFound>(res.err);
  return WhitelistFrom(res.value->Payload);
}

support::Result<AuditLog> hydrateAuditLog(const models::AuditLogModel& entry) {
  static const models::AuditLogModelAttributes kNone;
  const auto& a = entry.Attributes ? *entry.Attributes : kNone;
  auto guid = support::UUID::Parse(a.ApplianceGUID);
  if (!guid.ok()) return support::NewError("Unable to parse appliance UUID '" + std::string(a.ApplianceGUID) + "'.");
  return AuditLog{entry.ID, guid.value, a.Occurrence, a.EventID, a.Name, a.Details, a.Description};
}

Result<PaginatedAuditLog> Service::LookupAuditLog(const support::UUID& id, std::int64_t page, std::int64_t size,
                                                  const std::string& start, const std::string& end) const {
  auto params = ops::NewGetAppliancesGUIDAuditLogParams();
  params->SetGUID(id.String());
  params->SetPage(page);
  params->SetSize(size);
  if (!start.empty()) params->SetStart(start);
  if (!end.empty()) params->SetEnd(end);
  auto res = client_->Operations->GetAppliancesGUIDAuditLog(params, clientInfoWriter_);
  if (!res.ok())
    return Translate<ops::GetAppliancesGUIDAuditLogBadRequest, ops::GetAppliancesGUIDAuditLogUnauthorized,
                     ops::GetAppliancesGUIDAuditLogForbidden, ops::GetAppliancesGUIDAuditLogNotFound>(res.err);
  PaginatedAuditLog out;
  const auto& payload = res.value->Payload;
  if (!payload) return out;
  if (payload->Data) {
    static const models::AuditLogModel kEmptyEntry;
    for (const auto& entry : *payload->Data) {
      // A null entry has no attributes to read, like an entry without them.
      auto record = hydrateAuditLog(entry ? *entry : kEmptyEntry);
      if (!record.ok()) return Error{"Unable to hydrate audit log entry", record.err->Error(), -1};
      out.Entries.push_back(record.value);
    }
  }
  if (const auto& m = payload->Meta) {
    out.Pagination = {m->Count, m->CurrentPage, m->TotalPages, m->FirstPage, m->LastPage, m->PerPage};
  }
  return out;
}

}  // namespace quorsvc
