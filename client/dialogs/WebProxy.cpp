#include "client/dialogs/WebProxy.h"

#include "client/app/QtOrvanClient.h"
#include "core/db/NetworkProxy.h"

namespace {

constexpr int kHttpProxy = 1;
constexpr int kSocksProxy = 2;

} // namespace

QNetworkProxy webPageProxy(const Orvan::NetworkProxy& settings, bool socksInUse)
{
    QNetworkProxy::ProxyType type = QNetworkProxy::NoProxy;
    if (settings.type == kHttpProxy)
        type = QNetworkProxy::HttpProxy;
    else if (settings.type == kSocksProxy && socksInUse)
        type = QNetworkProxy::Socks5Proxy;
    if (type == QNetworkProxy::NoProxy)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return QNetworkProxy(type, QString::fromStdString(settings.ip), static_cast<quint16>(settings.port),
                         QString::fromStdString(settings.user), QString::fromStdString(settings.password));
}

void applyWebPageProxy()
{
    const QtOrvanClient* client = QtOrvanClient::instance();
    QNetworkProxy::setApplicationProxy(
        webPageProxy(client->GetNetworkProxy(), client->GetNetworkProxyEnable()));
}
