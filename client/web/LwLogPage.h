#pragma once

#include <QWebEnginePage>

// The daily-log editor's template page: once loaded it stays, so that a file
// or link dropped on it, or a reload, cannot take the typed log away. Only
// the load of a page given to the view is announced; the end of a refused
// navigation is not.
class LwLogPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit LwLogPage(QObject* parent);

    // The next page given to the view may load; it stays once loaded.
    void allowNextLoad();

signals:
    // The page given to the view finished loading (ok: without error).
    void pageLoaded(bool ok);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    bool m_locked = false;
};
