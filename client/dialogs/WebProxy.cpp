#include "client/dialogs/WebProxy.h"

#include "client/app/QtOrvanClient.h"
#include "core/db/NetworkProxy.h"

QNetworkProxy webPageProxy(const Orvan::NetworkProxy& settings, bool inUse)
{
    // Only the proxy the client's own requests go through, and always as
    // SOCKS5; a stored proxy that is not in use is not applied.
    if (!inUse || settings.type == 0)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return QNetworkProxy(QNetworkProxy::Socks5Proxy, QString::fromStdString(settings.ip),
                         static_cast<quint16>(settings.port), QString::fromStdString(settings.user),
                         QString::fromStdString(settings.password));
}

void applyWebPageProxy()
{
    const QtOrvanClient* client = QtOrvanClient::instance();
    QNetworkProxy::setApplicationProxy(
        webPageProxy(client->GetNetworkProxy(), client->GetNetworkProxyEnable()));
}
