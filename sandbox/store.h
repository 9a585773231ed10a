// The sandbox's whole state, in memory: the registered appliances with their
// tokens, passphrases, ACL and audit log, and the three API tokens of the
// profile. Not thread-safe: the API layer serialises requests.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/wire.h"
#include "support/error.h"

namespace sandbox {

// The tokens a profile carries ("admintoken", "superadmintoken", "mfrtoken").
struct Tokens {
  std::string admin;
  std::string superadmin;
  std::string manufacturer;

  // Three fresh random tokens.
  static support::Result<Tokens> Generate();
};

enum class Role { kAdmin, kSuperAdmin, kManufacturer, kAppliance };

// Who a token speaks for; `guid` only for an appliance's own token.
struct Identity {
  Role role;
  std::string guid;
};

struct Passphrase {
  std::string id;
  std::string secret;
  Clock::time_point created;
};

struct AuditEntry {
  std::uint64_t id = 0;
  Clock::time_point occurrence;
  std::string client_ip;
  std::string event_id;
  std::string name;
  std::string description;
  std::string details;
};

struct Appliance {
  std::string guid;  // canonical lower-case text
  std::uint64_t order = 0;  // registration order, for listings
  Clock::time_point created;
  bool enabled = true;
  std::string token;
  std::vector<Passphrase> passphrases;  // in the order they were made
  bool acl_enabled = false;
  std::vector<std::string> cidr_blocks;
  std::deque<AuditEntry> log;  // oldest first

  const Passphrase* FindPassphrase(std::string_view id) const;
};

class Store {
 public:
  // A log keeps this many entries (room for an export of 1,000 full pages);
  // older ones are dropped as new ones come.
  static constexpr std::size_t kMaxLogEntries = 30000;

  explicit Store(Tokens tokens) : tokens_(std::move(tokens)) {}

  // Null for an empty or unknown token.
  std::optional<Identity> Authenticate(std::string_view token) const;

  Appliance* Find(const std::string& guid);
  std::vector<const Appliance*> All() const;  // in registration order

  // A new enabled appliance with a fresh token; the guid must not be taken.
  support::Result<Appliance*> Register(const std::string& guid, Clock::time_point now);
  // Issues a new token; the old one stops working at once.
  support::Error ResetToken(Appliance& appliance);
  // Forgets the appliance, its token and everything recorded for it.
  void Remove(const std::string& guid);

  void Record(Appliance& appliance, AuditEntry entry);

  // Moves the appliance's registration and everything recorded for it `by`
  // into the past, as if that much time had gone by.
  static void Age(Appliance& appliance, Clock::duration by);

 private:
  Tokens tokens_;
  std::map<std::string, Appliance> appliances_;
  std::map<std::string, std::string, std::less<>> appliance_tokens_;  // token -> guid
  std::uint64_t next_order_ = 1;
  std::uint64_t next_entry_id_ = 1;
};

}  // namespace sandbox
