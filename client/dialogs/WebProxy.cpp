#include "client/dialogs/WebProxy.h"

#include "client/app/QtOrvanClient.h"
#include "client/framework/WebViews.h"
#include "core/db/NetworkProxy.h"

WebPageProxy webPageProxy(const Orvan::NetworkProxy& settings, bool inUse)
{
    // Only the proxy the client's own requests go through, and always as
    // SOCKS5; a stored proxy that is not in use is not applied.
    if (!inUse || settings.type == 0)
        return WebPageProxy();
    return WebPageProxy{true, settings.ip, static_cast<quint16>(settings.port), settings.user,
                        settings.password};
}

void applyWebPageProxy()
{
    const QtOrvanClient* client = QtOrvanClient::instance();
    setWebPageProxy(webPageProxy(client->GetNetworkProxy(), client->GetNetworkProxyEnable()));
}
