// quorctl-sandbox: the appliance API on 127.0.0.1, in memory, for trying
// quorctl and testing scripts without a real service.
#include <pthread.h>
#include <signal.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "sandbox/command.h"
#include "sandbox/files.h"
#include "sandbox/profile.h"
#include "sandbox/server.h"

namespace {

support::Error Serve(const sandbox::Options& options) {
  auto server_options = sandbox::ReadServerOptions(options);
  if (!server_options.ok()) return server_options.err;

  // Signals are taken by sigwait below; every thread made from here on keeps
  // them blocked, so none of them is interrupted. A shell starts background
  // jobs with SIGINT ignored, which would hide it from sigwait.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  auto tokens = sandbox::Tokens::Generate();
  if (!tokens.ok()) return tokens.err;
  server_options.value.tokens = tokens.value;
  const std::size_t preload = server_options.value.preload;
  auto server = sandbox::Server::Start(std::move(server_options.value));
  if (!server.ok()) return server.err;

  if (!options.preload_ids.empty()) {
    std::string ids;
    for (std::size_t i = 1; i <= preload; ++i) ids += sandbox::PreloadGuid(i) + "\n";
    if (auto err = sandbox::WriteFile(options.preload_ids, ids, 0644, sandbox::Existing::kReplace)) return err;
  }

  if (!options.write_config.empty()) {
    const auto existing = options.overwrite ? sandbox::Existing::kReplace : sandbox::Existing::kRefuse;
    sandbox::ProfileTrust trust;
    if (options.client_certs) {
      const auto& pki = *server.value->pki();
      const std::string beside = std::filesystem::absolute(options.write_config).string();
      auto pair = sandbox::WriteClientPair(beside, pki.client_cert_pem(), pki.client_key_pem(), existing);
      if (!pair.ok()) return pair.err;
      trust = pair.value;
    }
    // Absolute paths: the profile reads a relative one from its own folder.
    trust.cafile = std::filesystem::absolute(server.value->ca_file()).string();
    if (auto err = sandbox::WriteProfile(options.write_config, server.value->url(), tokens.value, existing, trust)) {
      return err;
    }
  }
  std::cout << "url=" << server.value->url() << "\n" << "ca=" << server.value->ca_file() << "\n";
  if (!options.write_config.empty()) std::cout << "config=" << options.write_config << "\n";
  std::cout.flush();
  std::cerr << "quorctl-sandbox: serving the appliance API at " << server.value->url()
            << "; stop it with Ctrl-C." << std::endl;

  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  server.value->Stop();
  std::cerr << "quorctl-sandbox: stopped." << std::endl;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  sandbox::Options options;
  auto root = sandbox::NewSandboxCommand(options, Serve);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return root->Execute(args, std::cout, std::cerr) ? 1 : 0;
}
