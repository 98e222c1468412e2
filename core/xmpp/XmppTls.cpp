#include "core/xmpp/XmppTls.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppSock.h"
#include "core/xmpp/XmppTime.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

struct XmppTls {
    XmppCtx* ctx;
    int sock;
    SSL_CTX* sslCtx;
    SSL* ssl;
    int lastError;
    int handshakeTimeoutMs;
};

namespace {

const int kDefaultHandshakeMs = 5000;

// A socket BIO that never raises SIGPIPE: a peer that closed first must give
// an error, not end the process.
int bioWrite(BIO* bio, const char* data, int len)
{
    BIO_clear_retry_flags(bio);
    ssize_t n = ::send(BIO_get_fd(bio, nullptr), data, static_cast<size_t>(len), MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_write(bio);
    return static_cast<int>(n);
}

int bioRead(BIO* bio, char* buf, int len)
{
    BIO_clear_retry_flags(bio);
    ssize_t n = ::recv(BIO_get_fd(bio, nullptr), buf, static_cast<size_t>(len), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_read(bio);
    return static_cast<int>(n);
}

const BIO_METHOD* socketMethod()
{
    static BIO_METHOD* method = [] {
        const BIO_METHOD* base = BIO_s_socket();
        BIO_METHOD* m = BIO_meth_new(BIO_TYPE_SOCKET, "xmpp socket");
        BIO_meth_set_write(m, bioWrite);
        BIO_meth_set_read(m, bioRead);
        BIO_meth_set_puts(m, BIO_meth_get_puts(base));
        BIO_meth_set_ctrl(m, BIO_meth_get_ctrl(base));
        BIO_meth_set_create(m, BIO_meth_get_create(base));
        BIO_meth_set_destroy(m, BIO_meth_get_destroy(base));
        return m;
    }();
    return method;
}

bool attachSocket(SSL* ssl, int sock)
{
    BIO* bio = BIO_new(socketMethod());
    if (!bio)
        return false;
    BIO_set_fd(bio, sock, BIO_NOCLOSE);
    SSL_set_bio(ssl, bio, bio);
    return true;
}

bool isIpAddress(const char* name)
{
    unsigned char buf[16];
    return inet_pton(AF_INET, name, buf) == 1 || inet_pton(AF_INET6, name, buf) == 1;
}

bool setupVerification(XmppTls* tls, const XmppTlsConfig& cfg)
{
    const char* name = cfg.serverName && *cfg.serverName ? cfg.serverName : nullptr;
    if (name && !isIpAddress(name))
        SSL_set_tlsext_host_name(tls->ssl, name);
    if (!cfg.verify) {
        SSL_set_verify(tls->ssl, SSL_VERIFY_NONE, nullptr);
        return true;
    }
    if (!name)
        return false;
    SSL_CTX_set_default_verify_paths(tls->sslCtx);
    if (cfg.caFile && *cfg.caFile && SSL_CTX_load_verify_locations(tls->sslCtx, cfg.caFile, nullptr) != 1)
        return false;
    SSL_set_verify(tls->ssl, SSL_VERIFY_PEER, nullptr);
    X509_VERIFY_PARAM* param = SSL_get0_param(tls->ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (isIpAddress(name))
        return X509_VERIFY_PARAM_set1_ip_asc(param, name) == 1;
    return SSL_set1_host(tls->ssl, name) == 1;
}

} // namespace

void XmppTls_Init()
{
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
}

void XmppTls_Shutdown() {}

XmppTls* XmppTls_New(XmppCtx* ctx, int sock, const XmppTlsConfig* config)
{
    XmppTlsConfig cfg = config ? *config : XmppTlsConfig{1, nullptr, nullptr, kDefaultHandshakeMs};
    auto* tls = static_cast<XmppTls*>(XmppCtx_Alloc(ctx, sizeof(XmppTls)));
    if (!tls)
        return nullptr;
    *tls = XmppTls{ctx,     sock, nullptr,
                   nullptr, 0,    cfg.handshakeTimeoutMs > 0 ? cfg.handshakeTimeoutMs : kDefaultHandshakeMs};
    tls->sslCtx = SSL_CTX_new(TLS_client_method());
    if (tls->sslCtx) {
        SSL_CTX_set_min_proto_version(tls->sslCtx, TLS1_2_VERSION);
        SSL_CTX_set_mode(tls->sslCtx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        tls->ssl = SSL_new(tls->sslCtx);
    }
    if (!tls->ssl || !attachSocket(tls->ssl, sock) || !setupVerification(tls, cfg)) {
        if (tls->ssl)
            tls->lastError = SSL_get_error(tls->ssl, 0);
        XmppTls_Free(tls);
        return nullptr;
    }
    return tls;
}

void XmppTls_Free(XmppTls* tls)
{
    if (!tls)
        return;
    SSL_free(tls->ssl);
    SSL_CTX_free(tls->sslCtx);
    XmppCtx_Free(tls->ctx, tls);
}

int XmppTls_Start(XmppTls* tls)
{
    uint64_t start = XmppTimeMs();
    ERR_clear_error();
    for (;;) {
        int rc = SSL_connect(tls->ssl);
        if (rc == 1)
            return 1;
        int err = SSL_get_error(tls->ssl, rc);
        tls->lastError = err;
        if (rc == 0 || (err != SSL_ERROR_NONE && err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE))
            return 0;
        uint64_t elapsed = XmppTimeDiff(start, XmppTimeMs());
        if (elapsed > static_cast<uint64_t>(tls->handshakeTimeoutMs))
            return 0;
        pollfd p{tls->sock, static_cast<short>(err == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
        int wait = static_cast<int>(tls->handshakeTimeoutMs - elapsed);
        ::poll(&p, 1, wait < 1 ? 1 : wait);
    }
}

int XmppTls_Stop(XmppTls* tls)
{
    int rc = SSL_shutdown(tls->ssl);
    if (rc > 0)
        return 1;
    tls->lastError = SSL_get_error(tls->ssl, rc);
    return 0;
}

int XmppTls_Read(XmppTls* tls, void* buf, size_t len)
{
    // Bytes already decrypted need no wait on the socket.
    if (SSL_pending(tls->ssl) <= 0 && XmppSock_WaitReadable(tls->sock, XMPP_SOCK_IO_WAIT_MS) != 1) {
        tls->lastError = SSL_ERROR_SYSCALL;
        return -1;
    }
    ERR_clear_error();
    int n = SSL_read(tls->ssl, buf, static_cast<int>(len));
    if (n <= 0)
        tls->lastError = SSL_get_error(tls->ssl, n);
    return n;
}

int XmppTls_Write(XmppTls* tls, const void* data, size_t len)
{
    if (XmppSock_WaitWritable(tls->sock, XMPP_SOCK_IO_WAIT_MS) != 1) {
        tls->lastError = SSL_ERROR_SYSCALL;
        return -1;
    }
    ERR_clear_error();
    int n = SSL_write(tls->ssl, data, static_cast<int>(len));
    if (n <= 0)
        tls->lastError = SSL_get_error(tls->ssl, n);
    return n;
}

int XmppTls_Pending(XmppTls* tls)
{
    return SSL_pending(tls->ssl);
}

int XmppTls_GetError(const XmppTls* tls)
{
    return tls->lastError;
}

long XmppTls_GetVerifyResult(const XmppTls* tls)
{
    return SSL_get_verify_result(tls->ssl);
}

bool XmppTls_IsRecoverable(int category)
{
    return category == SSL_ERROR_NONE || category == SSL_ERROR_WANT_READ ||
           category == SSL_ERROR_WANT_WRITE || category == SSL_ERROR_WANT_CONNECT ||
           category == SSL_ERROR_WANT_ACCEPT;
}

int XmppTls_ClearPendingWrite(XmppTls*)
{
    return 0;
}

int XmppTls_SetCredentials(XmppTls*, const char*)
{
    return -1;
}
