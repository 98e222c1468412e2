#pragma once

#include "testing/TempDir.h"
#include "testing/net/TestCa.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ovtest {

// Debian's prosody, started for a test in the foreground with a configuration
// of its own: client port on 127.0.0.1 (a free port), a certificate from a
// run-time test CA, in-folder storage, the virtual host "localhost" with the
// given accounts and "anon.localhost" with anonymous login. Stopped when the
// object goes.
class ProsodyServer {
public:
    struct Options {
        std::vector<std::pair<std::string, std::string>> users; // name, password on "localhost"
        bool requireEncryption = true;
    };

    explicit ProsodyServer(Options options);
    ~ProsodyServer();
    ProsodyServer(const ProsodyServer&) = delete;
    ProsodyServer& operator=(const ProsodyServer&) = delete;

    // False when prosody could not be started (the reason is in log()).
    bool running() const;
    int port() const;
    const std::string& caFile() const;
    std::string log() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ovtest
