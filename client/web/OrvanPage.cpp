/*
 * Judges each navigation request of the page in acceptNavigationRequest and ties that decision to
 * the loadFinished that follows through two flags. m_refused marks a load that ended because it
 * was turned down, m_showingError the load of the built-in error page; only a failure with neither
 * flag set brings that page up. Windows opened by scripts become hidden pages that pass on their
 * address and delete themselves.
 */
#include "client/web/OrvanPage.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

bool isWebAddress(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// A window a script asked for: what it would load goes to the desktop
// browser (http and https only), and the page goes.
class WindowCatcher : public QWebEnginePage {
public:
    WindowCatcher(QWebEngineProfile* profile, const std::function<void(const QUrl&)>& openOutside, QObject* parent)
        : QWebEnginePage(profile, parent), m_openOutside(openOutside)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        if (isWebAddress(url))
            m_openOutside(url);
        // Deferred, because the engine is still inside this call on the page.
        deleteLater();
        return false;
    }

private:
    std::function<void(const QUrl&)> m_openOutside;
};

} // namespace

OrvanPage::OrvanPage(const QUrl& home, std::function<void(const QUrl&)> openOutside, QObject* parent)
    : QWebEnginePage(new QWebEngineProfile(), parent), m_home(home), m_openOutside(std::move(openOutside))
{
    // Goes with the page, after it.
    profile()->setParent(this);
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    connect(this, &QWebEnginePage::loadFinished, this, &OrvanPage::onLoadFinished);
}

OrvanPage::~OrvanPage()
{
    // The windows scripts asked for use the profile: they go before it.
    qDeleteAll(findChildren<QWebEnginePage*>(QString(), Qt::FindDirectChildrenOnly));
}

bool OrvanPage::isOnServer(const QUrl& url, const QUrl& home)
{
    // A missing port counts as the scheme's default, so an https address without one matches the
    // same host with :443.
    return url.scheme() == home.scheme() && url.host().compare(home.host(), Qt::CaseInsensitive) == 0 &&
           url.port(home.scheme() == QLatin1String("https") ? 443 : 80) ==
               home.port(home.scheme() == QLatin1String("https") ? 443 : 80);
}

bool OrvanPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // The page given to setHtml arrives here as a data: address, accepted only while the error
    // page is expected.
    const bool ownErrorPage = m_showingError && url.scheme() == QLatin1String("data") && isMainFrame;
    if (ownErrorPage || isOnServer(url, m_home) || url.scheme() == QLatin1String("about")) {
        if (isMainFrame) {
            m_refused = false;
            // An ordinary accepted navigation clears the flag, so that its failure can show the
            // error page again.
            m_showingError = ownErrorPage;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    if (isMainFrame)
        m_refused = true;
    // Only what the user clicked opens elsewhere; pages that move by themselves stay.
    if (type == NavigationTypeLinkClicked && isWebAddress(url))
        m_openOutside(url);
    return false;
}

void OrvanPage::onLoadFinished(bool ok)
{
    // Testing m_showingError also keeps a failing error page from calling itself up again.
    if (!ok && !m_refused && !m_showingError)
        showLoadError();
}

void OrvanPage::showLoadError()
{
    // Set before setHtml, or acceptNavigationRequest would refuse the data: address.
    m_showingError = true;
    const QString html =
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                       "<body style=\"margin:0;font-family:'WenQuanYi Micro Hei',sans-serif;color:#333\">"
                       "<div style=\"padding:120px 24px 0;text-align:center\">"
                       "<p style=\"font-size:18px;margin:0 0 12px\">%1</p>"
                       "<p style=\"font-size:14px;color:#888;margin:0\">%2</p></div></body></html>")
            .arg(tr("页面暂时无法打开").toHtmlEscaped(),
                 tr("请检查网络连接和代理设置，然后关闭窗口再打开一次。").toHtmlEscaped());
    setHtml(html);
}

QWebEnginePage* OrvanPage::createWindow(WebWindowType)
{
    return new WindowCatcher(profile(), m_openOutside, this);
}
