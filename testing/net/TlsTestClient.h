#pragma once

#include <openssl/ssl.h>

#include <string>

namespace ovtest {

class TestCa;

// A blocking TLS client on a loopback port that trusts the test CA.
class TlsTestClient {
public:
    TlsTestClient(const TestCa& ca, int port);
    ~TlsTestClient();
    TlsTestClient(const TlsTestClient&) = delete;
    TlsTestClient& operator=(const TlsTestClient&) = delete;

    bool connected() const { return m_connected; }
    bool write(const std::string& bytes);
    // Reads exactly n bytes; false when the stream ends first.
    bool read(std::string& out, size_t n);
    // Everything until the peer closes the connection.
    std::string readToEnd();

private:
    SSL_CTX* m_ctx;
    int m_fd;
    SSL* m_ssl = nullptr;
    bool m_connected = false;
};

} // namespace ovtest
