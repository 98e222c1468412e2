#pragma once

#include "testing/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace ovtest {

// A certificate authority made at run time, with server certificates for
// "localhost" and 127.0.0.1, written as PEM files into a temporary folder.
class TestCa {
public:
    enum class Kind {
        Valid,      // signed by the CA, names localhost and 127.0.0.1, valid now
        Expired,    // signed by the CA, validity ended yesterday
        WrongHost,  // signed by the CA, names only "wrong.example" and 10.9.8.7
        SelfSigned, // valid names and dates, but not issued by the CA
    };

    struct ServerCert {
        std::string certPath;
        std::string keyPath;
    };

    TestCa();
    // The CA kept in that folder ("ca.pem", "ca-key.pem"): read when both are
    // there and still valid, else made anew and written there. Server
    // certificates are issued anew each time.
    explicit TestCa(const std::string& keepIn);
    ~TestCa();
    TestCa(const TestCa&) = delete;
    TestCa& operator=(const TestCa&) = delete;

    // The CA certificate (PEM), for a client's CA file setting.
    const std::string& caCertPath() const;
    // The valid server certificate made with the CA.
    const ServerCert& server() const;
    // A further server certificate of the given kind (new files each call).
    ServerCert issue(Kind kind);
    // A valid server certificate that also names these host names.
    ServerCert issueNaming(const std::vector<std::string>& hostNames);
    const std::string& folder() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ovtest
