#pragma once

#include <QUrl>
#include <QWebEnginePage>

// The page of the organisation web view: it stays on the organisation web
// server (same scheme, host and port as its address); a link elsewhere opens
// in the desktop browser when it is http or https and goes nowhere otherwise,
// and so does a window a script opens. Cookies and storage live in an
// off-the-record profile of the page's own, gone with it.
class OrvanPage : public QWebEnginePage {
    Q_OBJECT
public:
    // home: the web server's address; parent owns the page and its profile.
    OrvanPage(const QUrl& home, QObject* parent);
    ~OrvanPage() override;

    // True when the address is on the same server as home.
    static bool isOnServer(const QUrl& url, const QUrl& home);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    QUrl m_home;
};
