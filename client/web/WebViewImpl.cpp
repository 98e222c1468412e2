/*
 * Forwards the IWebView calls to the wrapped view and passes the end of a load, received in
 * pageLoaded, to the one callback stored by onPageLoaded. A load that ends before a callback is
 * set goes unreported.
 */
#include "client/web/WebViewImpl.h"

#include <QWebEnginePage>
#include <QWebEngineView>

WebViewImpl::WebViewImpl(QWebEngineView* view, std::function<void()> beforeContent)
    : QObject(view), m_view(view), m_beforeContent(std::move(beforeContent))
{
}

QWidget* WebViewImpl::widget()
{
    return m_view;
}

QObject* WebViewImpl::page()
{
    return m_view->page();
}

void WebViewImpl::onPageLoaded(std::function<void(bool ok)> loaded)
{
    m_loaded = std::move(loaded);
}

void WebViewImpl::pageLoaded(bool ok)
{
    if (m_loaded)
        m_loaded(ok);
}

void WebViewImpl::load(const QUrl& url)
{
    m_view->load(url);
}

void WebViewImpl::setContent(const QByteArray& data, const QString& mimeType, const QUrl& baseUrl)
{
    // Must come before the view's setContent, whose navigation a still locked page would refuse.
    if (m_beforeContent)
        m_beforeContent();
    m_view->setContent(data, mimeType, baseUrl);
}

void WebViewImpl::runJavaScript(const QString& script, const std::function<void(const QVariant&)>& done)
{
    if (done)
        m_view->page()->runJavaScript(script, done);
    else
        m_view->page()->runJavaScript(script);
}
