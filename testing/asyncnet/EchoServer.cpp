/*
 * Serves test connections that the acceptor hands over as descriptors, in plain text or over TLS.
 * The constructor chosen decides which serve function a connection goes to, and the mode decides
 * whether that function runs and whether it replies. Both functions loop until the peer closes or
 * an error occurs, adding to one shared byte count.
 */
#include "testing/asyncnet/EchoServer.h"

#include "testing/net/LoopbackAcceptor.h"

#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>

namespace ovtest {

struct EchoServer::Impl {
    Mode mode;
    SSL_CTX* ctx = nullptr;
    // Atomic because a test may read the count while a connection is being served.
    std::atomic<size_t> received{0};
    std::unique_ptr<LoopbackAcceptor> acceptor;

    void servePlain(int fd);
    void serveTls(int fd);
};

void EchoServer::Impl::servePlain(int fd)
{
    char data[16384];
    for (;;) {
        const ssize_t n = ::recv(fd, data, sizeof data, 0);
        if (n <= 0)
            return;
        received += static_cast<size_t>(n);
        // Silent mode still reads and counts, but sends nothing back.
        if (mode == Mode::Echo && !sendAll(fd, data, static_cast<size_t>(n)))
            return;
    }
}

void EchoServer::Impl::serveTls(int fd)
{
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    // After a failed handshake no data is read, and only the SSL object is freed.
    if (SSL_accept(ssl) == 1) {
        char data[16384];
        for (;;) {
            const int n = SSL_read(ssl, data, sizeof data);
            if (n <= 0)
                break;
            received += static_cast<size_t>(n);
            if (mode == Mode::Echo && SSL_write(ssl, data, n) != n)
                break;
        }
    }
    // SSL_free leaves fd open, since SSL_set_fd does not pass on its ownership.
    SSL_free(ssl);
}

EchoServer::EchoServer(Mode mode) : m_impl(std::make_unique<Impl>())
{
    m_impl->mode = mode;
    m_impl->acceptor = std::make_unique<LoopbackAcceptor>([this](int fd) {
        if (m_impl->mode != Mode::CloseAtOnce)
            m_impl->servePlain(fd);
    });
}

EchoServer::EchoServer(const Tls& tls, Mode mode) : m_impl(std::make_unique<Impl>())
{
    m_impl->mode = mode;
    m_impl->ctx = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_chain_file(m_impl->ctx, tls.certPath.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(m_impl->ctx, tls.keyPath.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("echo server: cannot load the certificate");
    // Made last, because its handler uses the mode and the context.
    m_impl->acceptor = std::make_unique<LoopbackAcceptor>([this](int fd) {
        if (m_impl->mode != Mode::CloseAtOnce)
            m_impl->serveTls(fd);
    });
}

EchoServer::~EchoServer()
{
    // Stopped before the context is freed, as serveTls creates its SSL objects from it.
    stop();
    if (m_impl->ctx)
        SSL_CTX_free(m_impl->ctx);
}

int EchoServer::port() const
{
    return m_impl->acceptor->port();
}
int EchoServer::accepted() const
{
    return m_impl->acceptor->accepted();
}
size_t EchoServer::received() const
{
    return m_impl->received;
}
void EchoServer::stop()
{
    m_impl->acceptor->stop();
}

} // namespace ovtest
