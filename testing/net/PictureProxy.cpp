/*
 * Points libcurl at a loopback port by changing the proxy variables through a ScopedEnv member,
 * which lives as long as the object, and builds picture addresses under one fixed host.
 */
#include "testing/net/PictureProxy.h"

#include "testing/ScopedEnv.h"

namespace ovtest {

struct PictureProxy::Impl {
    ScopedEnv env;
};

const char PictureProxy::kHost[] = "pictures.example";

PictureProxy::PictureProxy(int port) : m_impl(std::make_unique<Impl>())
{
    m_impl->env.set("http_proxy", "http://127.0.0.1:" + std::to_string(port));
    m_impl->env.unset("no_proxy");
    m_impl->env.unset("NO_PROXY");
}

PictureProxy::~PictureProxy() = default;

std::string PictureProxy::url(const std::string& target)
{
    return std::string("http://") + kHost + target;
}

} // namespace ovtest
