/*
 * Builds the service's addresses from one domain constant and decides whether a sender address
 * belongs to the service itself or to one of its components. The address functions put a label or
 * a user part in front of what Service returns.
 */
#include "core/im/IMDomain.h"

#include "core/xmpp/XmppAuth.h"

namespace IMDomain {

const std::string& Service()
{
    static const std::string domain = XMPP_SERVICE_DOMAIN;
    return domain;
}

std::string Component(const char* label)
{
    return std::string(label) + "." + Service();
}

std::string Profile()
{
    return Component("profile");
}

std::string Store()
{
    return Component("store");
}

std::string Conference()
{
    return Component("conference");
}

std::string Bulletin()
{
    return Component("bulletin");
}

std::string Sso()
{
    return Component("sso");
}

std::string Cms()
{
    return Component("cms");
}

std::string Litework()
{
    return Component("litework");
}

std::string MyDevice()
{
    return Component("mydevice");
}

std::string CustomerService()
{
    return "10000@" + Component("feedback");
}

std::string AllRooms()
{
    return "all@" + Service();
}

bool IsServiceSender(const std::string& jid)
{
    size_t at = jid.find('@');
    size_t start = at == std::string::npos ? 0 : at + 1;
    size_t slash = jid.find('/', start);
    std::string domain = jid.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const std::string& service = Service();
    if (domain == service)
        return at == std::string::npos; // users share the service domain

    // One label in front of the service domain.
    if (domain.size() <= service.size() + 1)
        return false;
    // With the service domain "d.x", "store.d.x" gives dot 5, which is its first dot, and passes;
    // "a.b.d.x" gives dot 3 but has its first dot at 1, so it fails.
    size_t dot = domain.size() - service.size() - 1;
    return domain.compare(dot + 1, std::string::npos, service) == 0 && domain[dot] == '.' &&
           domain.find('.') == dot;
}

} // namespace IMDomain
