#pragma once

#include <QUrl>
#include <QWebEnginePage>

#include <functional>

// The page of the organisation web view: it stays on the organisation web
// server (same scheme, host and port as its address); a link elsewhere opens
// in the desktop browser when it is http or https and goes nowhere otherwise,
// and so does a window a script opens. Cookies and storage live in an
// off-the-record profile of the page's own, gone with it. A page that cannot
// be loaded is replaced by a short page of our own in place of the engine's.
class OrvanPage : public QWebEnginePage {
    Q_OBJECT
public:
    // home: the web server's address; openOutside opens a link in the desktop
    // browser; parent owns the page and its profile.
    OrvanPage(const QUrl& home, std::function<void(const QUrl&)> openOutside, QObject* parent);
    ~OrvanPage() override;

    // True when the address is on the same server as home.
    static bool isOnServer(const QUrl& url, const QUrl& home);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    void onLoadFinished(bool ok);
    void showLoadError();

    QUrl m_home;
    std::function<void(const QUrl&)> m_openOutside;
    // The last main-frame navigation was refused (its load ends unfinished,
    // the page stays as it was).
    bool m_refused = false;
    // Our own error page is on its way or shown.
    bool m_showingError = false;
};
