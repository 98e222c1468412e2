/*
 * Builds blocking TLS client connectors, from a numeric method selector to a stream ready for
 * connect(). The selector becomes a TLS context, with TLS 1.2 standing in when the wanted method
 * can't be had. The base class then configures that context and makes the stream from it. The
 * process-wide verify settings are read once, in the constructor, so they have to be stored before
 * a connector is created.
 */
#include "networking/sync_tls_connector/sync_tls_connector_impl.h"

#include "base/log/logger.h"
#include "networking/sync_tls_connector/sync_tls_connector.h"
#include "networking/tls_settings/tls_settings.h"

#include <openssl/ssl.h>

#include <system_error>

namespace kqwf {

namespace {

// Whether a client made from the context could offer any protocol at all
// (a method this OpenSSL lacks, or that its policy forbids, offers none).
bool offers_protocol(asio::ssl::context& context)
{
    SSL* ssl = SSL_new(context.native_handle());
    if (!ssl) {
        return false;
    }
    // The get1 call hands over a new stack, which must be freed here; the ciphers in it belong to
    // OpenSSL, so only the stack goes. It may be null, which counts as no protocol.
    STACK_OF(SSL_CIPHER)* ciphers = SSL_get1_supported_ciphers(ssl);
    bool usable = ciphers && sk_SSL_CIPHER_num(ciphers) > 0;
    sk_SSL_CIPHER_free(ciphers);
    SSL_free(ssl);
    return usable;
}

} // namespace

std::shared_ptr<asio::ssl::context> make_tls_client_context(int tls_method)
{
    asio::ssl::context::method method = asio::ssl::context::tlsv12_client;
    switch (tls_method) {
    case 1:
        method = asio::ssl::context::sslv3_client;
        break;
    case 2:
        method = asio::ssl::context::tlsv1_client;
        break;
    // OpenSSL's SSLv23 method is the version-flexible one: it negotiates the highest version both
    // sides allow.
    case 3:
        method = asio::ssl::context::sslv23_client;
        break;
    case 4:
        method = asio::ssl::context::tlsv11_client;
        break;
    // Unlisted selectors keep TLS 1.2, so 0, 5 and 99 give the same context.
    default:
        break;
    }
    // A method can fail in two ways: the context constructor throws, or it succeeds but a client
    // made from it has no usable cipher. Both end in the TLS 1.2 context below.
    try {
        auto context = std::make_shared<asio::ssl::context>(method);
        if (offers_protocol(*context)) {
            return context;
        }
        log::root_logger()->log(log::LV_WARN, "TLS method %d not available, using TLS 1.2", tls_method);
    } catch (const std::system_error& e) {
        log::root_logger()->log(log::LV_WARN, "TLS method %d not available (%s), using TLS 1.2", tls_method,
                                e.what());
    }
    return std::make_shared<asio::ssl::context>(asio::ssl::context::tlsv12_client);
}

// The base class is initialised before the members, so it reads both raw pointers before the moves
// empty the parameters.
SyncTlsConnectorImplBase::SyncTlsConnectorImplBase(std::shared_ptr<asio::ssl::context> tls,
                                                   std::shared_ptr<asio::io_context> io)
    : SyncTLSConnectorT(io.get(), tls.get()), m_ioOwner(std::move(io)), m_tlsOwner(std::move(tls))
{
    SSL_CTX* ctx = m_tlsOwner->native_handle();
    SSL_CTX_set_options(ctx, SSL_OP_SINGLE_ECDH_USE);
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE);
    TlsVerifySettings settings = tls_verify_settings();
    apply_tls_verify_settings(*m_tlsOwner, settings);
    // Switching off the chain check also switches off the host name check in connect().
    m_verifyHost = settings.verify_peer;
    // The stream was made before the context was configured; renew it so it
    // takes the settings.
    m_stream = std::make_shared<Adapter>(m_io, m_tls);
}

// Derived members are destroyed before the base's m_stream, so without this reset the stream would
// outlive m_ioOwner and m_tlsOwner.
SyncTlsConnectorImplBase::~SyncTlsConnectorImplBase()
{
    // The stream goes before the contexts it was made with.
    m_stream.reset();
}

bool SyncTlsConnectorImplBase::is_server_side()
{
    return false;
}

SyncStarttlsConnectorImpl::SyncStarttlsConnectorImpl(int tls_method)
    : SyncTlsConnectorImplBase(make_tls_client_context(tls_method), std::make_shared<asio::io_context>(1))
{}

SharedPtr<SyncTcpConnector> create_sync_tls_connector(int tls_method)
{
    return SharedPtr<SyncTcpConnector>(new SyncStarttlsConnectorImpl(tls_method));
}

} // namespace kqwf
