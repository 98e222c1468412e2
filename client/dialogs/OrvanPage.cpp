#include "client/dialogs/OrvanPage.h"

#include "client/framework/ShellFunctions.h"

#include <QWebEngineProfile>

namespace {

bool isWebAddress(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// A window a script asked for: what it would load goes to the desktop
// browser (http and https only), and the page goes.
class WindowCatcher : public QWebEnginePage {
public:
    WindowCatcher(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        if (isWebAddress(url))
            openLink(url.toString());
        deleteLater();
        return false;
    }
};

} // namespace

OrvanPage::OrvanPage(const QUrl& home, QObject* parent)
    : QWebEnginePage(new QWebEngineProfile(), parent), m_home(home)
{
    // Goes with the page, after it.
    profile()->setParent(this);
}

OrvanPage::~OrvanPage()
{
    // The windows scripts asked for use the profile: they go before it.
    qDeleteAll(findChildren<QWebEnginePage*>(QString(), Qt::FindDirectChildrenOnly));
}

bool OrvanPage::isOnServer(const QUrl& url, const QUrl& home)
{
    return url.scheme() == home.scheme() && url.host().compare(home.host(), Qt::CaseInsensitive) == 0 &&
           url.port(home.scheme() == QLatin1String("https") ? 443 : 80) ==
               home.port(home.scheme() == QLatin1String("https") ? 443 : 80);
}

bool OrvanPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (isOnServer(url, m_home) || url.scheme() == QLatin1String("about"))
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    // Only what the user clicked opens elsewhere; pages that move by themselves stay.
    if (type == NavigationTypeLinkClicked && isWebAddress(url))
        openLink(url.toString());
    return false;
}

QWebEnginePage* OrvanPage::createWindow(WebWindowType)
{
    return new WindowCatcher(profile(), this);
}
