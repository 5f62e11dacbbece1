#include <algorithm>
#include <fstream>
#include <string>

#include "Targets.h"
#include "platform/common/net/OpenSslSecurity.h"
#include "support/FakeNetwork.h"
#include "support/TemporaryFolder.h"
#include "support/VirtualQueues.h"
#include "web/DirectCertificate.h"

namespace tessaline::fuzz {
namespace {

namespace fs = std::filesystem;

// Its certificate is in the seeds, for *.abc.direct.home.test. 512 bits protect nothing; so small,
// it is no burden on the search.
constexpr std::string_view kKey = R"(-----BEGIN RSA PRIVATE KEY-----
MIIBOwIBAAJBAL7+J/Wyi11CUe1bx0yR5hXC6RPvjsli3YRQg6QUmnIXZnJ8+K33
MBtlHNqQ+LgdHoEU/mkKossNyki1HZ2gwlECAwEAAQJARSuY30PtczYMo9EEaffB
A4qWjTDKXqceoMfkFS2dDcpJQzZkZlsBEu493FFTaeZ0z5Pooz8Mu0Ec62tMM3zU
rQIhAOuzYWCaKJYYHN0IYVeBCpnN+udu7KYXExGpMUwfQosrAiEAz3ETmF8OD3Ws
Ln46Sfo7NJJkSF0D4AJ4EkeFuIFdunMCIQCLpna1s+EEPTksxQBXxj8vrdlRMmnI
ZreHqUVqIsNcjQIgd2zgHR7MV3YldHbTU/et0ixdc5OpQXPqcIugnoJL1aUCIQDR
cRJjMlYCY8AaTt1yqd+R5TXC4M/4gSw+8SmEFWzrMg==
-----END RSA PRIVATE KEY-----
)";

/// The openssl command: it makes that key and something in place of all else.
struct Commands final : platform::ProcessRunner {
  Result<Output> run(const std::string&, const std::vector<std::string>& arguments,
                     std::stop_token) override {
    if (arguments[0] == "x509") return Output{1, ""};
    const auto option = std::ranges::find(arguments, "-out");
    require(option != arguments.end() && option + 1 != arguments.end());
    std::ofstream(*(option + 1)) << (arguments[0] == "genrsa" ? kKey : "made");
    return Output{};
  }
};

/// The service: it has two answers, for certificates and for names.
struct Service final : platform::HttpClient {
  std::string certificate;
  std::string name;
  Result<std::string> postJson(const std::string& url, const std::string&, Duration,
                               std::stop_token) override {
    return url.ends_with("/cert") ? certificate : name;
  }
};

/// Chains are judged by the real library; every bundle works.
struct Security final : platform::TransportSecurity {
  struct Identity final : platform::TransportIdentity {};
  const std::shared_ptr<TransportSecurity> real = platform::createTransportSecurity();
  Result<std::shared_ptr<const platform::TransportIdentity>> importIdentity(
      ByteView, std::string_view) override {
    return std::shared_ptr<const platform::TransportIdentity>(std::make_shared<Identity>());
  }
  std::optional<std::string> findFault(std::string_view chain, std::string_view key,
                                       const std::string& host) override {
    return real->findFault(chain, key, host);
  }
};

}  // namespace

/// The records are the two answers.
void certificate(ByteView input) {
  const fs::path folder = scratchFolder() / "certificate";
  fs::remove_all(folder);
  fs::create_directory(folder);
  std::ofstream(folder / "direct-id.txt") << "abc";
  const auto settingsFile = scratchFolder() / "certificate.json";
  std::ofstream(settingsFile)
      << R"({"certificateServiceURL":"https://service.test/","directDomain":"home.test"})";

  test::VirtualQueues queues;
  test::FakeNetwork network;
  const auto service = std::make_shared<Service>();
  const auto answers = records(input);
  service->certificate = viewText(answers[0]);
  if (answers.size() > 1) service->name = viewText(answers[1]);
  const auto security = std::make_shared<Security>();
  const TLSIdentity identity(folder, security);
  const UserDefaults defaults(settingsFile);
  DirectCertificate direct({queues, network, std::make_shared<Commands>(), service, security},
                           defaults, identity);
  bool done = false;
  bool changed = false;
  direct.refresh([&](bool news) {
    done = true;
    changed = news;
  });
  queues.run();

  require(done && !fs::exists(folder / "renewal"));
  const bool issued = fs::exists(folder / "tls.p12");
  require(changed == issued);
  // The link with its key goes where this name leads.
  const auto host = identity.hostName();
  require(!host || (issued && host->ends_with(".abc.direct.home.test") &&
                    host->find_first_of("/:@#? \r\n") == std::string::npos));
}

}  // namespace tessaline::fuzz
