#pragma once

#include "base/shared/shared_object.h"
#include "base/shared/shared_ptr.h"
#include "sdk/liteapp/callback_slot.h"
#include "sdk/liteapp/iproxy.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kqwf {
class IBaseConnection;
class ISharedBuffer;
class ITCPServer;
namespace http {
class Parser;
}
} // namespace kqwf

namespace ov {
namespace liteapp {

class ProxyHandler;

// The local HTTP endpoint on 127.0.0.1: each complete request's body goes to
// the host with a pairing text naming its connection; the host's answer comes
// back through reply.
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

    // Swaps the callable in; a request being delivered finishes with the old one.
    void set_request_callback(RequestCallback callback);
    // False (and nothing called) while no callback is set.
    bool forward_request(const char* body, int body_length, const char* pairing, int pairing_length);

    // The server's connection events.
    void on_connected(kqwf::IBaseConnection* connection);
    int on_read(int error, unsigned bytes, kqwf::IBaseConnection* connection, kqwf::ISharedBuffer* data);
    void on_write(int error, unsigned bytes, kqwf::IBaseConnection* connection);
    void on_close(kqwf::IBaseConnection* connection);
    void on_destroy(kqwf::IBaseConnection* connection);

private:
    struct Context {
        std::string pairid;
        kqwf::SharedPtr<kqwf::http::Parser> parser;
        bool gzip = false;
    };

    // Whether the request named this endpoint: "127.0.0.1:<port>" or "localhost:<port>".
    bool host_allowed(const std::string& host) const;

    const std::string m_address;
    mutable std::mutex m_serverLock;
    kqwf::SharedPtr<kqwf::ITCPServer> m_server;
    int m_port = -1;
    std::shared_ptr<ProxyHandler> m_handler;

    CallbackSlot<RequestCallback> m_requestCallback;

    std::mutex m_pairsLock;
    std::map<std::string, kqwf::SharedPtr<kqwf::IBaseConnection>> m_pairs;
    std::map<kqwf::IBaseConnection*, Context> m_contexts;
};

} // namespace liteapp
} // namespace ov
