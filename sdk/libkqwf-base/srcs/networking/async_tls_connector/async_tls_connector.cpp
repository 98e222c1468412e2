/*
 * Opens a TLS client connection in two stages: the TCP connect, then the handshake.
 * request_connect() posts connect_task(), which resolves, sets up verification on the stream and
 * starts the connect; handle_connect() goes on to the handshake, and only handle_handshake() marks
 * the connection as connected. m_connecting stays raised over both stages and comes down once, at
 * the first failure or at the end of the handshake. Contexts are shared by all connectors of a
 * protocol choice, while verification is set on each connection.
 */
#include "networking/async_tls_connector/async_tls_connector.h"

#include "networking/async_tls_connector/async_tls_connector_impl.h"
#include "networking/tls_settings/tls_settings.h"

#include <asio/ip/address.hpp>
#include <asio/post.hpp>
#include <asio/ssl/host_name_verification.hpp>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace kqwf {

namespace {

// Gives the one version to pin, or 0 for no pinning. Method 4 gives TLS 1.1; numbers outside 1 to
// 4, such as 0 or 9, give TLS 1.2.
int protocol_version(int tls_method)
{
    switch (tls_method) {
    case 1:
        return SSL3_VERSION;
    case 2:
        return TLS1_VERSION;
    case 3:
        return 0;
    case 4:
        return TLS1_1_VERSION;
    default:
        return TLS1_2_VERSION;
    }
}

// Methods 1 to 4 take slots 0 to 3 and the rest share slot 4. This must match the default case of
// protocol_version(), since whichever method comes first builds the context for its whole slot.
int context_slot(int tls_method)
{
    return tls_method >= 1 && tls_method <= 4 ? tls_method - 1 : 4;
}

std::unique_ptr<asio::ssl::context> make_context(int tls_method)
{
    auto context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
    SSL_CTX* native = context->native_handle();
    const int version = protocol_version(tls_method);
    // Minimum and maximum are equal, so just this version can be negotiated. For method 3 the
    // context keeps the range it was created with.
    if (version != 0) {
        SSL_CTX_set_min_proto_version(native, version);
        SSL_CTX_set_max_proto_version(native, version);
    }
    // Set once here rather than on every connect: the context is shared.
    SSL_CTX_set_options(native, SSL_OP_SINGLE_ECDH_USE);
    return context;
}

// The trust anchors of a verifying connection: the system's CAs plus the CA
// file of the settings. One store per CA file, kept for the process; it is set
// on each connection, so the shared contexts stay free of trust anchors.
X509_STORE* verify_store(const std::string& ca_file)
{
    struct StoreFree {
        void operator()(X509_STORE* store) const { X509_STORE_free(store); }
    };
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<X509_STORE, StoreFree>> stores;
    // Held while the store is built and loaded, so two connectors asking for the same CA file at
    // once do not both build it.
    std::lock_guard<std::mutex> lock(mutex);
    auto& store = stores[ca_file];
    // Built once per path. If the CA file does not load, the error is logged and the store is kept
    // with the system's CAs alone; later calls do not load the file again.
    if (!store) {
        store.reset(X509_STORE_new());
        X509_STORE_set_default_paths(store.get());
        if (!ca_file.empty() && X509_STORE_load_file(store.get(), ca_file.c_str()) != 1) {
            log::root_logger()->log(log::LV_ERROR, "TLS CA file not loaded: %s", ca_file.c_str());
        }
    }
    return store.get();
}

bool is_ip_literal(const std::string& host)
{
    asio::error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

} // namespace

asio::ssl::context& async_tls_context(int tls_method)
{
    static std::array<std::once_flag, 5> once;
    static std::array<std::unique_ptr<asio::ssl::context>, 5> contexts;
    const int slot = context_slot(tls_method);
    // Connectors may be created on several threads; call_once lets one of them build the slot
    // while the others wait for it. The context then stays for the life of the process, so the
    // returned reference remains valid.
    std::call_once(once[slot], [slot, tls_method] { contexts[slot] = make_context(tls_method); });
    return *contexts[slot];
}

AsyncTLSConnectorImpl::AsyncTLSConnectorImpl(asio::io_context& io, asio::ssl::context& tls, const char* host,
                                             int port, bool verify_peer, const std::string& ca_file,
                                             ISharedBufferAllocator* allocator)
    : AsyncClientConnectorT(io, &tls, host, port, allocator), m_verifyPeer(verify_peer), m_caFile(ca_file)
{}

AsyncTLSConnectorImpl::~AsyncTLSConnectorImpl() = default;

void AsyncTLSConnectorImpl::request_connect()
{
    KQWF_LOG(log::LV_DEBUG, "-%p", static_cast<void*>(this));
    // Raised before the task is posted, so an attempt still waiting in the queue is already
    // counted.
    ++m_connecting;
    asio::post(*m_io, task([this] { connect_task(); }));
}

void AsyncTLSConnectorImpl::log_timer_reconnect()
{
    log::root_logger()->log(log::LV_DEBUG, "%s", "CAsyncClientTLSConnector::SSL reconnect");
}

const char* AsyncTLSConnectorImpl::queued_reconnect_format() const
{
    return "CAsyncClientTLSConnector::timer, The connection does not established, So we need connect to "
           "%s:%d, "
           "node_type=%d";
}

void AsyncTLSConnectorImpl::connect_task()
{
    asio::ip::tcp::resolver resolver(*m_io);
    asio::error_code ec;
    const auto results =
        resolver.resolve(m_host, std::to_string(m_port), asio::ip::resolver_base::address_configured, ec);
    if (ec || results.empty()) {
        // Resolve failures take the same way as connect failures, which lowers m_connecting again.
        // An empty result is given an error code, since a zero code would start the handshake.
        handle_connect(ec ? ec : asio::error::host_not_found);
        return;
    }
    renew_socket_if_closed();
    // Comes after the renewal and before the connect: the settings belong to the stream that will
    // do the handshake, so they must be put on the one now in use.
    prepare_verification();
    lowest_layer().async_connect(results.begin()->endpoint(),
                                 ec_handler([this](const asio::error_code& e) { handle_connect(e); }));
}

void AsyncTLSConnectorImpl::prepare_verification()
{
    asio::error_code ec;
    if (!m_verifyPeer) {
        stream().set_verify_mode(asio::ssl::verify_none, ec);
        return;
    }
    // set1 takes a reference of its own, so the connection can free its share while verify_store()
    // keeps the store for others.
    SSL_set1_verify_cert_store(stream().native_handle(), verify_store(m_caFile));
    stream().set_verify_mode(asio::ssl::verify_peer, ec);
    // The callback holds the host only: a reference to the connection from
    // its own stream would keep it alive for ever.
    stream().set_verify_callback(asio::ssl::host_name_verification(m_host), ec);
    // The server name extension carries DNS names only, not addresses. It lets a server with
    // several names choose the matching certificate.
    if (!is_ip_literal(m_host)) {
        SSL_set_tlsext_host_name(stream().native_handle(), m_host.c_str());
    }
}

void AsyncTLSConnectorImpl::handle_connect(const asio::error_code& ec)
{
    log::root_logger()->log(log::LV_DEBUG, "CAsyncClientTLSConnector::handle_connect:: code(%d),message(%s)",
                            ec.value(), ec.message().c_str());
    if (ec) {
        // Lowered only on failure here; after a good connect the attempt is still open until the
        // handshake ends.
        --m_connecting;
        connect_failed(ec);
        return;
    }
    touch();
    stream().async_handshake(asio::ssl::stream_base::client,
                             ec_handler([this](const asio::error_code& e) { handle_handshake(e); }));
}

void AsyncTLSConnectorImpl::handle_handshake(const asio::error_code& ec)
{
    --m_connecting;
    // A failed handshake closes the connection directly instead of going through connect_failed(),
    // and the handler gets no on_connect().
    if (ec) {
        log::root_logger()->log(log::LV_ERROR,
                                "CAsyncClientTLSConnector::SSL handle_handshake failed. code(%d),message(%s)",
                                ec.value(), ec.message().c_str());
        close();
        return;
    }
    log::root_logger()->log(log::LV_DEBUG, "%s", "CAsyncClientTLSConnector::SSL handshake ok.");
    m_connected = true;
    // The handler hears of the connection before queued data is sent and reading starts, so
    // on_connect() comes ahead of any read reported for it.
    if (m_handler) {
        m_handler->on_connect(this);
    }
    write_next();
    start_read();
}

SharedPtr<ITLSConnector> create_async_tls_connector(asio::io_context& io,
                                                    std::shared_ptr<IConnectionHandler> handler,
                                                    int node_type, int tls_method, const char* host, int port,
                                                    bool verify_peer, bool persistent, bool keep_timer,
                                                    int idle_timeout, ISharedBufferAllocator* allocator)
{
    // The connector works on this shared context by reference, which is sound because
    // async_tls_context() keeps it for the whole process.
    asio::ssl::context& context = async_tls_context(tls_method);
    // The CA file is taken from the settings as they are at creation; it matters only when
    // verify_peer is set.
    auto* connector = new AsyncTLSConnectorImpl(io, context, host, port, verify_peer,
                                                tls_verify_settings().ca_file, allocator);
    connector->set_node_type(node_type);
    connector->set_persistent(persistent);
    connector->set_idle_timeout(idle_timeout);
    connector->set_keep_timer(keep_timer);
    connector->set_handler(std::move(handler));
    return SharedPtr<ITLSConnector>(connector);
}

} // namespace kqwf
