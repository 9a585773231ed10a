// The state of one run of the tool: its world, the settings written by flags
// and the start-up hook, and the configuration read for it.
#pragma once

#include <memory>
#include <string>

#include "cmd/context.h"
#include "support/url.h"

namespace support::config {
class Reader;
}

namespace cmd {

// Written at most once per run, before the run hook; only read afterwards.
struct Settings {
  std::string configFile;
  std::string environment;
  support::URL dsnUrl;
  std::string adminToken;
  std::string superAdminToken;
  std::string mfrToken;
  std::string authToken;  // --auth-token of genpassphrase and lookupnetworkacl
};

struct App {
  explicit App(Context& c);
  ~App();

  Context& ctx;
  Settings settings;
  std::unique_ptr<support::config::Reader> config;
};

}  // namespace cmd
