#include "sdk/liteapp/proxy.h"

namespace ov {
namespace liteapp {

IProxy::IProxy() = default;
IProxy::IProxy(const IProxy&) = default;
IProxy& IProxy::operator=(const IProxy&) = default;
IProxy::~IProxy() = default;

Proxy* Proxy::instance()
{
    static Proxy* proxy = [] {
        Proxy* made = new Proxy();
        made->add_ref();
        return made;
    }();
    return proxy;
}

void Proxy::set_request_callback(RequestCallback callback)
{
    std::shared_ptr<const RequestCallback> fresh;
    if (callback) {
        fresh = std::make_shared<const RequestCallback>(std::move(callback));
    }
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_requestCallback.swap(fresh);
}

bool Proxy::forward_request(const char* body, int body_length, const char* pairing, int pairing_length)
{
    std::shared_ptr<const RequestCallback> callback;
    {
        std::lock_guard<std::mutex> lock(m_callbackLock);
        callback = m_requestCallback;
    }
    if (!callback) {
        return false;
    }
    (*callback)(body, body_length, pairing, pairing_length);
    return true;
}

} // namespace liteapp
} // namespace ov
