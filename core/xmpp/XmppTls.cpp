/*
 * Runs a TLS client session through OpenSSL over a socket that the caller has already connected.
 * Creating a session sets up the context, the socket BIO and the certificate checks; the handshake
 * must then succeed before data is read or written, and stopping comes before freeing. Reads and
 * writes first wait for the socket for a limited time. Failures leave an OpenSSL error category
 * and a readable sentence in the session, which the caller can query afterwards.
 */
#include "core/xmpp/XmppTls.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppSock.h"
#include "core/xmpp/XmppTime.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>

// Owns sslCtx and ssl but not the socket, which stays open when the session is freed.
struct XmppTls {
    XmppCtx* ctx;
    int sock;
    SSL_CTX* sslCtx;
    SSL* ssl;
    // Category from SSL_get_error of the last call that did not succeed; a later success does not
    // reset it.
    int lastError;
    int handshakeTimeoutMs;
    // Why the last handshake, read or write failed, for people.
    char reason[256];
};

namespace {

// Used when no configuration is given or its timeout is not positive, so the stored limit is
// always above zero.
const int kDefaultHandshakeMs = 5000;

// A socket BIO that never raises SIGPIPE: a peer that closed first must give
// an error, not end the process.
int bioWrite(BIO* bio, const char* data, int len)
{
    // A retry flag left from an earlier call would make a hard failure look like one worth
    // repeating.
    BIO_clear_retry_flags(bio);
    ssize_t n = ::send(BIO_get_fd(bio, nullptr), data, static_cast<size_t>(len), MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_write(bio);
    return static_cast<int>(n);
}

int bioRead(BIO* bio, char* buf, int len)
{
    BIO_clear_retry_flags(bio);
    // A result of 0 means the peer closed; no retry flag is set for it, so OpenSSL sees the end of
    // the stream.
    ssize_t n = ::recv(BIO_get_fd(bio, nullptr), buf, static_cast<size_t>(len), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_read(bio);
    return static_cast<int>(n);
}

// Built once, on first use, and shared by all sessions. Only reading and writing are replaced; the
// stock control callback is kept because setting and getting the descriptor go through it.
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
    // The one BIO serves both directions, and the session now owns it, so SSL_free releases it
    // too. BIO_NOCLOSE above keeps that from closing the socket.
    SSL_set_bio(ssl, bio, bio);
    return true;
}

bool isIpAddress(const char* name)
{
    unsigned char buf[16];
    return inet_pton(AF_INET, name, buf) == 1 || inet_pton(AF_INET6, name, buf) == 1;
}

int setupVerification(XmppTls* tls, const XmppTlsConfig& cfg)
{
    const char* name = cfg.serverName && *cfg.serverName ? cfg.serverName : nullptr;
    // Server name indication carries host names only, so an IP address is not sent. The name goes
    // out even when verification is off.
    if (name && !isIpAddress(name))
        SSL_set_tlsext_host_name(tls->ssl, name);
    if (!cfg.verify) {
        SSL_set_verify(tls->ssl, SSL_VERIFY_NONE, nullptr);
        return XMPP_TLS_OK;
    }
    // Without a name, a valid certificate for any other host would pass, so the setup fails
    // instead.
    if (!name)
        return XMPP_TLS_NO_SERVER_NAME;
    // The system's default authorities are loaded first, and a given CA file adds to them rather
    // than replacing them.
    SSL_CTX_set_default_verify_paths(tls->sslCtx);
    if (cfg.caFile && *cfg.caFile && SSL_CTX_load_verify_locations(tls->sslCtx, cfg.caFile, nullptr) != 1)
        return XMPP_TLS_BAD_CA_FILE;
    SSL_set_verify(tls->ssl, SSL_VERIFY_PEER, nullptr);
    X509_VERIFY_PARAM* param = SSL_get0_param(tls->ssl);
    // Refuses patterns such as "www*.example.com"; a whole label as in "*.example.com" still
    // matches.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // An address is compared with the IP entries of the certificate, a host name with its names,
    // so each needs its own setter.
    bool named = isIpAddress(name) ? X509_VERIFY_PARAM_set1_ip_asc(param, name) == 1
                                   : SSL_set1_host(tls->ssl, name) == 1;
    return named ? XMPP_TLS_OK : XMPP_TLS_NO_SERVER_NAME;
}

// The verdict on the server's certificate, when that was what failed.
const char* certificateProblem(long verdict)
{
    switch (verdict) {
    case X509_V_OK:
        return nullptr;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return "host name mismatch";
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return "certificate expired";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "certificate not yet valid";
    default:
        return "certificate not trusted";
    }
}

// The reason of the last OpenSSL failure, or the fallback.
const char* libraryReason(const char* fallback)
{
    // Only looks at the error queue. The callers clear it before each operation, so what is found
    // here belongs to that operation.
    unsigned long code = ERR_peek_last_error();
    const char* reason = code ? ERR_reason_error_string(code) : nullptr;
    return reason ? reason : fallback;
}

// A certificate verdict wins over a timeout, and a timeout over the library's reason, so the most
// telling cause is shown. An expired certificate gives "TLS handshake failed: certificate expired
// (certificate has expired).".
void describeHandshakeFailure(XmppTls* tls, bool timedOut)
{
    long verdict = SSL_get_verify_result(tls->ssl);
    if (const char* problem = certificateProblem(verdict)) {
        std::snprintf(tls->reason, sizeof tls->reason, "TLS handshake failed: %s (%s).", problem,
                      X509_verify_cert_error_string(verdict));
    } else if (timedOut) {
        std::snprintf(tls->reason, sizeof tls->reason, "TLS handshake failed: no answer within %d ms.",
                      tls->handshakeTimeoutMs);
    } else {
        std::snprintf(tls->reason, sizeof tls->reason, "TLS handshake failed: %s.",
                      libraryReason("the server closed the connection"));
    }
}

void describeIoFailure(XmppTls* tls, int category)
{
    // Here the peer ended the session with a proper TLS close, so the error queue has nothing to
    // explain.
    const char* what = category == SSL_ERROR_ZERO_RETURN ? "the server closed the TLS session"
                                                         : libraryReason("the connection broke");
    std::snprintf(tls->reason, sizeof tls->reason, "Unrecoverable TLS error: %s.", what);
}

} // namespace

// May be called repeatedly, as OpenSSL initialises itself once; XmppTls_New calls it as well.
void XmppTls_Init()
{
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
}

void XmppTls_Shutdown() {}

XmppTls* XmppTls_New(XmppCtx* ctx, int sock, const XmppTlsConfig* config, int* problem)
{
    XmppTls_Init();
    XmppTlsConfig cfg = config ? *config : XmppTlsConfig{1, nullptr, nullptr, kDefaultHandshakeMs};
    // Set in advance, so that running out of memory below is reported too.
    if (problem)
        *problem = XMPP_TLS_NO_SESSION;
    auto* tls = static_cast<XmppTls*>(XmppCtx_Alloc(ctx, sizeof(XmppTls)));
    if (!tls)
        return nullptr;
    *tls = XmppTls{ctx,     sock, nullptr,
                   nullptr, 0,    cfg.handshakeTimeoutMs > 0 ? cfg.handshakeTimeoutMs : kDefaultHandshakeMs,
                   {0}};
    tls->sslCtx = SSL_CTX_new(TLS_client_method());
    if (tls->sslCtx) {
        SSL_CTX_set_min_proto_version(tls->sslCtx, TLS1_2_VERSION);
        // Partial writes let SSL_write return after part of the data. The other mode lets a
        // repeated write pass the same bytes from a different address, as when the caller's buffer
        // was reallocated.
        SSL_CTX_set_mode(tls->sslCtx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        tls->ssl = SSL_new(tls->sslCtx);
    }
    int setup = tls->ssl && attachSocket(tls->ssl, sock) ? setupVerification(tls, cfg) : XMPP_TLS_NO_SESSION;
    if (setup != XMPP_TLS_OK) {
        if (problem)
            *problem = setup;
        // Works on a half-built session, since the OpenSSL free functions accept null.
        XmppTls_Free(tls);
        return nullptr;
    }
    if (problem)
        *problem = XMPP_TLS_OK;
    return tls;
}

// Sends no closing message to the peer; XmppTls_Stop does that and must come first.
void XmppTls_Free(XmppTls* tls)
{
    if (!tls)
        return;
    SSL_free(tls->ssl);
    SSL_CTX_free(tls->sslCtx);
    XmppCtx_Free(tls->ctx, tls);
}

// Repeats SSL_connect until it succeeds, fails for good or runs out of time. The limit is checked
// between the calls, so it only holds on a socket that does not block.
int XmppTls_Start(XmppTls* tls)
{
    uint64_t start = XmppTimeMs();
    // SSL_get_error also consults the error queue, so an old entry could turn a mere wait into a
    // failure.
    ERR_clear_error();
    for (;;) {
        int rc = SSL_connect(tls->ssl);
        if (rc == 1)
            return 1;
        int err = SSL_get_error(tls->ssl, rc);
        tls->lastError = err;
        if (rc == 0 || (err != SSL_ERROR_NONE && err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE)) {
            describeHandshakeFailure(tls, false);
            return 0;
        }
        uint64_t elapsed = XmppTimeDiff(start, XmppTimeMs());
        if (elapsed > static_cast<uint64_t>(tls->handshakeTimeoutMs)) {
            describeHandshakeFailure(tls, true);
            return 0;
        }
        pollfd p{tls->sock, static_cast<short>(err == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
        // With a limit of 5000 ms and 1200 ms gone, the wait is at most 3800 ms. The result of
        // poll is not needed: the next round tries again and checks the time itself.
        int wait = static_cast<int>(tls->handshakeTimeoutMs - elapsed);
        ::poll(&p, 1, wait < 1 ? 1 : wait);
    }
}

// Returns 1 only when the peer's closing message has arrived as well. If just ours went out, the
// result is 0, and there is no waiting for the answer.
int XmppTls_Stop(XmppTls* tls)
{
    int rc = SSL_shutdown(tls->ssl);
    if (rc > 0)
        return 1;
    tls->lastError = SSL_get_error(tls->ssl, rc);
    return 0;
}

// If a record of 1000 bytes is read into a buffer of 400, the other 600 wait inside OpenSSL and
// the socket may never become readable for them; hence the look at SSL_pending first.
int XmppTls_Read(XmppTls* tls, void* buf, size_t len)
{
    // Bytes already decrypted need no wait on the socket.
    if (SSL_pending(tls->ssl) <= 0 && XmppSock_WaitReadable(tls->sock, XMPP_SOCK_IO_WAIT_MS) != 1) {
        tls->lastError = SSL_ERROR_SYSCALL;
        std::snprintf(tls->reason, sizeof tls->reason, "Unrecoverable TLS error: no data in time.");
        return -1;
    }
    ERR_clear_error();
    int n = SSL_read(tls->ssl, buf, static_cast<int>(len));
    // This includes a record that has not fully arrived, so the caller should pass the stored
    // category to XmppTls_IsRecoverable before giving up.
    if (n <= 0) {
        tls->lastError = SSL_get_error(tls->ssl, n);
        describeIoFailure(tls, tls->lastError);
    }
    return n;
}

// May take less than it was given: of 40000 bytes it can return 16384, one full record, and the
// caller then sends the remaining 23616.
int XmppTls_Write(XmppTls* tls, const void* data, size_t len)
{
    if (XmppSock_WaitWritable(tls->sock, XMPP_SOCK_IO_WAIT_MS) != 1) {
        tls->lastError = SSL_ERROR_SYSCALL;
        std::snprintf(tls->reason, sizeof tls->reason, "Unrecoverable TLS error: no room to write in time.");
        return -1;
    }
    ERR_clear_error();
    int n = SSL_write(tls->ssl, data, static_cast<int>(len));
    if (n <= 0) {
        tls->lastError = SSL_get_error(tls->ssl, n);
        describeIoFailure(tls, tls->lastError);
    }
    return n;
}

// Above zero means a read will not wait; a loop that polls the socket must drain these bytes
// first.
int XmppTls_Pending(XmppTls* tls)
{
    return SSL_pending(tls->ssl);
}

int XmppTls_GetError(const XmppTls* tls)
{
    return tls->lastError;
}

// Points into the session: empty before the first failure, overwritten by the next one and gone
// after XmppTls_Free.
const char* XmppTls_GetReason(const XmppTls* tls)
{
    return tls->reason;
}

const char* XmppTls_ProblemText(int problem)
{
    switch (problem) {
    case XMPP_TLS_BAD_CA_FILE:
        return "TLS CA file could not be loaded.";
    case XMPP_TLS_NO_SERVER_NAME:
        return "TLS server name to verify is missing or invalid.";
    case XMPP_TLS_NO_SESSION:
        return "TLS session could not be created.";
    default:
        return nullptr;
    }
}

// Also gives X509_V_OK before any certificate was checked, so it says something only after the
// handshake.
long XmppTls_GetVerifyResult(const XmppTls* tls)
{
    return SSL_get_verify_result(tls->ssl);
}

// For these categories the same call can be made again later. A wait that timed out in a read or
// write is stored as SSL_ERROR_SYSCALL and so counts as final.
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
