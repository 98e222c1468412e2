#pragma once

#include <functional>

class QByteArray;
class QObject;
class QString;
class QUrl;
class QVariant;
class QWidget;

// A view of the embedded browser, made by the web library. It lives as long
// as its widget, which the parent it was made with owns. GUI thread.
class IWebView {
public:
    virtual ~IWebView() = default;

    // The view itself, a QWebEngineView.
    virtual QWidget* widget() = 0;
    // Its page (a QWebEnginePage), for its signals such as linkHovered(QString).
    virtual QObject* page() = 0;
    // Runs loaded(ok) each time a page finished loading (the daily-log view:
    // each page given to it, not the end of a refused navigation); replaces
    // what was set before.
    virtual void onPageLoaded(std::function<void(bool ok)> loaded) = 0;
    virtual void load(const QUrl& url) = 0;
    // Gives the view a page of its own; the daily-log page lets it load.
    virtual void setContent(const QByteArray& data, const QString& mimeType, const QUrl& baseUrl) = 0;
    // Runs script in the page; done, when given, gets its result.
    virtual void runJavaScript(const QString& script, const std::function<void(const QVariant&)>& done) = 0;
};
