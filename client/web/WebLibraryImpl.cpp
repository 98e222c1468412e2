// The web library's entry: the views the program asks for, on Qt WebEngine.
#include "client/web/IWebLibrary.h"
#include "client/web/LwLogPage.h"
#include "client/web/OrvanView.h"
#include "client/web/WebContextMenu.h"
#include "client/web/WebViewImpl.h"

#include <QNetworkProxy>
#include <QWebEngineView>

namespace {

// Keeps no state of its own: each call makes a new view, and the returned WebViewImpl is that
// view's child, so the caller deletes neither separately.
class WebLibraryImpl : public IWebLibrary {
public:
    IWebView* orgView(QWidget* parent, const QUrl& home, std::function<void(const QUrl&)> openOutside) override
    {
        auto* view = new OrvanView(parent, home, std::move(openOutside));
        useOwnContextMenu(view, true);
        auto* impl = new WebViewImpl(view);
        // Wired to the view's own signal, so failed and refused loads are reported too.
        QObject::connect(view, &QWebEngineView::loadFinished, impl, &WebViewImpl::pageLoaded);
        return impl;
    }

    IWebView* logView(QWidget* parent) override
    {
        auto* view = new QWebEngineView(parent);
        auto* page = new LwLogPage(view);
        view->setPage(page);
        useOwnContextMenu(view, false);
        // The hook unlocks the page just before each setContent; without it the second page given
        // would be refused.
        auto* impl = new WebViewImpl(view, [page] { page->allowNextLoad(); });
        // Takes the page's filtered signal, not loadFinished, so a refused navigation stays
        // silent.
        QObject::connect(page, &LwLogPage::pageLoaded, impl, &WebViewImpl::pageLoaded);
        return impl;
    }

    void setPageProxy(const WebPageProxy& proxy) override
    {
        QNetworkProxy::setApplicationProxy(
            !proxy.socks5
                ? QNetworkProxy(QNetworkProxy::NoProxy)
                : QNetworkProxy(QNetworkProxy::Socks5Proxy, QString::fromStdString(proxy.host), proxy.port,
                                QString::fromStdString(proxy.user), QString::fromStdString(proxy.password)));
    }
};

} // namespace

// C linkage keeps the name unmangled, so it can be looked up as a string. The object is static and
// shared by all callers, who must not delete it.
extern "C" Q_DECL_EXPORT IWebLibrary* orvanWebLibrary(int version)
{
    static WebLibraryImpl library;
    return version == kWebLibraryVersion ? &library : nullptr;
}
