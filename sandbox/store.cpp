/*
 * Keeps appliances in one map by guid and their tokens in a second map from token back to guid,
 * and the two must agree. Registering, resetting and removing change both, so a token resolves
 * just as long as its appliance holds it. The random token is drawn before any state changes, so a
 * failure there leaves the store as it was. Appliance pointers handed out point into map nodes and
 * stay valid until that appliance is removed.
 */
#include "sandbox/store.h"

#include <algorithm>

#include "sandbox/random.h"

namespace sandbox {

namespace {

constexpr int kTokenBytes = 24;

}  // namespace

support::Result<Tokens> Tokens::Generate() {
  Tokens tokens;
  for (std::string* token : {&tokens.admin, &tokens.superadmin, &tokens.manufacturer}) {
    auto value = RandomHex(kTokenBytes);
    if (!value.ok()) return value.err;
    *token = std::move(value.value);
  }
  return tokens;
}

const Passphrase* Appliance::FindPassphrase(std::string_view id) const {
  for (const Passphrase& p : passphrases) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

std::optional<Identity> Store::Authenticate(std::string_view token) const {
  // A profile token left empty would otherwise match an empty token and grant its role.
  if (token.empty()) return std::nullopt;
  const std::pair<const std::string*, Role> roles[] = {
      {&tokens_.admin, Role::kAdmin},
      {&tokens_.superadmin, Role::kSuperAdmin},
      {&tokens_.manufacturer, Role::kManufacturer},
  };
  for (const auto& [known, role] : roles) {
    if (token == *known) return Identity{role, {}};
  }
  if (auto it = appliance_tokens_.find(token); it != appliance_tokens_.end()) {
    return Identity{Role::kAppliance, it->second};
  }
  return std::nullopt;
}

Appliance* Store::Find(const std::string& guid) {
  auto it = appliances_.find(guid);
  return it == appliances_.end() ? nullptr : &it->second;
}

std::vector<const Appliance*> Store::All() const {
  std::vector<const Appliance*> out;
  for (const auto& [guid, appliance] : appliances_) out.push_back(&appliance);
  // The map iterates by guid, so registration order is restored from the counter.
  std::sort(out.begin(), out.end(), [](const Appliance* a, const Appliance* b) { return a->order < b->order; });
  return out;
}

support::Result<Appliance*> Store::Register(const std::string& guid, Clock::time_point now) {
  auto token = RandomHex(kTokenBytes);
  if (!token.ok()) return token.err;
  Appliance appliance;
  appliance.guid = guid;
  appliance.order = next_order_++;
  appliance.created = now;
  appliance.token = token.value;
  auto [it, inserted] = appliances_.emplace(guid, std::move(appliance));
  // emplace leaves the existing appliance untouched; the order number already taken is skipped.
  if (!inserted) return support::NewError("appliance " + guid + " is registered already");
  appliance_tokens_[token.value] = guid;
  return &it->second;
}

support::Error Store::ResetToken(Appliance& appliance) {
  auto token = RandomHex(kTokenBytes);
  if (!token.ok()) return token.err;
  // Must come before the assignment below, while the appliance still holds the old key.
  appliance_tokens_.erase(appliance.token);
  appliance.token = token.value;
  appliance_tokens_[appliance.token] = appliance.guid;
  return nullptr;
}

void Store::Remove(const std::string& guid) {
  auto it = appliances_.find(guid);
  if (it == appliances_.end()) return;
  appliance_tokens_.erase(it->second.token);
  appliances_.erase(it);
}

void Store::Record(Appliance& appliance, AuditEntry entry) {
  // One counter serves all appliances, so ids are unique across logs; an id set by the caller is
  // overwritten.
  entry.id = next_entry_id_++;
  appliance.log.push_back(std::move(entry));
  while (appliance.log.size() > kMaxLogEntries) appliance.log.pop_front();
}

void Store::Age(Appliance& appliance, Clock::duration by) {
  appliance.created -= by;
  for (Passphrase& p : appliance.passphrases) p.created -= by;
  for (AuditEntry& e : appliance.log) e.occurrence -= by;
}

}  // namespace sandbox
