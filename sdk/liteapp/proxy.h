#pragma once

#include "base/shared/shared_object.h"
#include "base/shared/shared_ptr.h"
#include "sdk/liteapp/callback_slot.h"
#include "sdk/liteapp/iproxy.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kqwf {
class IBaseConnection;
class ISharedBuffer;
class ITCPServer;
namespace http {
class Parser;
class ParseRequestResult;
} // namespace http
} // namespace kqwf

namespace ov {
namespace liteapp {

class ProxyHandler;

// The local HTTP endpoint on 127.0.0.1: each complete request's body goes to
// the host with a pairing text naming its connection; the host's answer comes
// back through reply. Only the host's pages reach the host: a request must
// name this endpoint, carry the token of this start, come from an allowed
// origin (when it names one) and from a socket that the kernel's table shows
// to be of this user (an unknown caller is refused); OPTIONS is never handed
// on. Connections, the time to the end of the headers and the
// bytes held are capped (LiteAppSettings).
class Proxy : public kqwf::SharedObjectT<IProxy, kqwf::std_deleter<IProxy>> {
public:
    using RequestCallback =
        std::function<void(const char* body, int body_length, const char* pairing, int pairing_length)>;

    // The process-wide endpoint on 127.0.0.1, made with one reference for the process.
    static Proxy* instance();
    // An endpoint listening on that address once started.
    explicit Proxy(std::string address);
    ~Proxy() override;

    int start() override;
    void stop() override;
    void reply(const char* pairing, int pairing_length, const char* body, int body_length) override;
    const char* token() override;

    // Swaps the callable in; a request being delivered finishes with the old one.
    void set_request_callback(RequestCallback callback);
    // False (and nothing called) while no callback is set.
    bool forward_request(const char* body, int body_length, const char* pairing, int pairing_length);

    // Connections not closed yet, and the request bytes they hold.
    std::size_t open_connections();
    std::size_t buffered_bytes();

    // The server's connection events.
    void on_connected(kqwf::IBaseConnection* connection);
    int on_read(int error, unsigned bytes, kqwf::IBaseConnection* connection, kqwf::ISharedBuffer* data);
    void on_write(int error, unsigned bytes, kqwf::IBaseConnection* connection);
    void on_timer(kqwf::IBaseConnection* connection);
    void on_close(kqwf::IBaseConnection* connection);
    void on_destroy(kqwf::IBaseConnection* connection);

private:
    using Clock = std::chrono::steady_clock;
    using Closing = std::vector<kqwf::SharedPtr<kqwf::IBaseConnection>>;

    struct Context {
        std::string pairid;
        kqwf::SharedPtr<kqwf::http::Parser> parser;
        std::string origin; // the allowed Origin of the request, echoed in the reply
        bool gzip = false;
        Clock::time_point accepted;
        bool headers = false;   // the head was read whole
        bool delivered = false; // the request went to the host
        bool answered = false;  // refused with an answer: nothing more is read
        bool closing = false;   // refused, made room for another, or closed
        std::size_t buffered = 0;
    };

    // Why the request may not reach the host; null when it may.
    const char* refusal(kqwf::http::ParseRequestResult* request, kqwf::IBaseConnection* connection);
    int port() const;

    // With m_pairsLock held: marks the context closing, returns its bytes and
    // queues its connection for closing once the lock is released.
    void drop_locked(Context& context, Closing& closing);
    // With m_pairsLock held: drops connections past the header time.
    void expire_locked(Clock::time_point now, int header_seconds, Closing& closing);
    static void close_all(const Closing& closing);

    const std::string m_address;
    mutable std::mutex m_serverLock;
    kqwf::SharedPtr<kqwf::ITCPServer> m_server;
    int m_port = -1;
    std::string m_token;
    // Whether the kernel's socket table answered at the last start.
    std::atomic<bool> m_callersKnown{false};
    std::shared_ptr<ProxyHandler> m_handler;

    CallbackSlot<RequestCallback> m_requestCallback;

    std::mutex m_pairsLock;
    std::map<std::string, kqwf::SharedPtr<kqwf::IBaseConnection>> m_pairs;
    std::map<kqwf::IBaseConnection*, Context> m_contexts;
    std::size_t m_open = 0;
    std::size_t m_buffered = 0;
};

} // namespace liteapp
} // namespace ov
