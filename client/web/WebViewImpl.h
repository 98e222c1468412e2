#pragma once

#include "client/web/IWebView.h"

#include <QObject>

class QWebEngineView;

// IWebView over a QWebEngineView; a child of the view, gone with it.
class WebViewImpl : public QObject, public IWebView {
    Q_OBJECT
public:
    // beforeContent runs before each page given with setContent.
    explicit WebViewImpl(QWebEngineView* view, std::function<void()> beforeContent = {});

    QWidget* widget() override;
    QObject* page() override;
    void onPageLoaded(std::function<void(bool ok)> loaded) override;
    void load(const QUrl& url) override;
    void setContent(const QByteArray& data, const QString& mimeType, const QUrl& baseUrl) override;
    void runJavaScript(const QString& script, const std::function<void(const QVariant&)>& done) override;

    // What the library connects its page's end of loading to.
    void pageLoaded(bool ok);

private:
    QWebEngineView* m_view;
    std::function<void()> m_beforeContent;
    std::function<void(bool)> m_loaded;
};
