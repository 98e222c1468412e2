#include "testing/net/PictureProxy.h"

#include <cstdlib>
#include <optional>
#include <vector>

namespace ovtest {

namespace {

struct Saved {
    const char* name;
    std::optional<std::string> value;
};

} // namespace

struct PictureProxy::Impl {
    std::vector<Saved> saved;

    void set(const char* name, const char* value)
    {
        Saved old{name, std::nullopt};
        if (const char* current = std::getenv(name))
            old.value = current;
        saved.push_back(old);
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
};

const char PictureProxy::kHost[] = "pictures.example";

PictureProxy::PictureProxy(int port) : m_impl(std::make_unique<Impl>())
{
    m_impl->set("http_proxy", ("http://127.0.0.1:" + std::to_string(port)).c_str());
    m_impl->set("no_proxy", nullptr);
    m_impl->set("NO_PROXY", nullptr);
}

PictureProxy::~PictureProxy()
{
    for (auto it = m_impl->saved.rbegin(); it != m_impl->saved.rend(); ++it)
        it->value ? ::setenv(it->name, it->value->c_str(), 1) : ::unsetenv(it->name);
}

std::string PictureProxy::url(const std::string& target)
{
    return std::string("http://") + kHost + target;
}

} // namespace ovtest
