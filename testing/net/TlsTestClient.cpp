/*
 * Opens one TLS connection in the constructor, handshake included, and then reads and writes it
 * with blocking calls; connected() is to be checked before either.
 */
#include "testing/net/TlsTestClient.h"

#include "testing/net/LoopbackAcceptor.h"
#include "testing/net/TestCa.h"

#include <unistd.h>

namespace ovtest {

TlsTestClient::TlsTestClient(const TestCa& ca, int port)
    : m_ctx(SSL_CTX_new(TLS_client_method())), m_fd(connectLoopback(port))
{
    SSL_CTX_load_verify_locations(m_ctx, ca.caCertPath().c_str(), nullptr);
    SSL_CTX_set_verify(m_ctx, SSL_VERIFY_PEER, nullptr);
    m_ssl = SSL_new(m_ctx);
    SSL_set_fd(m_ssl, m_fd);
    // Peer verification makes the handshake fail unless the certificate chains to the test CA.
    m_connected = SSL_connect(m_ssl) == 1;
}

TlsTestClient::~TlsTestClient()
{
    SSL_free(m_ssl);
    // SSL_set_fd does not hand over the descriptor, so freeing the session leaves it open and it
    // is closed separately.
    SSL_CTX_free(m_ctx);
    ::close(m_fd);
}

bool TlsTestClient::write(const std::string& bytes)
{
    return SSL_write(m_ssl, bytes.data(), int(bytes.size())) == int(bytes.size());
}

bool TlsTestClient::read(std::string& out, size_t n)
{
    out.resize(n);
    // One SSL_read gives at most one TLS record, so longer data takes several.
    for (size_t got = 0; got < n;) {
        const int r = SSL_read(m_ssl, &out[got], int(n - got));
        if (r <= 0)
            return false;
        got += size_t(r);
    }
    return true;
}

std::string TlsTestClient::readToEnd()
{
    std::string out;
    char chunk[4096];
    for (;;) {
        const int r = SSL_read(m_ssl, chunk, sizeof chunk);
        if (r <= 0)
            return out;
        out.append(chunk, size_t(r));
    }
}

} // namespace ovtest
