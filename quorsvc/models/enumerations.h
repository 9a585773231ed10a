// The enumerations the documents check their members against, each decoded
// once at start-up from its JSON list text.
#pragma once

#include "quorsvc/models/validation.h"

namespace quorsvc::models {

inline const EnumValues kApplianceTypeValues{R"(["appliance"])"};
inline const EnumValues kACLTypeValues{R"(["acl"])"};
inline const EnumValues kIPACLValues{R"(["ip_acl"])"};
inline const EnumValues kPassphraseTypeValues{R"(["passphrase"])"};
inline const EnumValues kAuditLogTypeValues{R"(["audit_log"])"};
// Status of an appliance and of an ACL component.
inline const EnumValues kStatusValues{R"(["enabled","disabled"])"};

}  // namespace quorsvc::models
