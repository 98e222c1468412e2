#pragma once

#include "client/web/IWebView.h"

#include <QtGlobal>

#include <functional>
#include <string>

class QUrl;
class QWidget;

// The proxy the pages go through: SOCKS5 at host:port with the credentials,
// or none.
struct WebPageProxy {
    bool socks5 = false;
    std::string host;
    quint16 port = 0;
    std::string user;
    std::string password;
};

// What the web library (libOrvanWeb.so, the only part of the program that
// links Qt WebEngine) makes for the program. GUI thread.
class IWebLibrary {
public:
    virtual ~IWebLibrary() = default;

    // The organisation pages' view (OrvanView) on the web server at home;
    // links that leave it go to openOutside.
    virtual IWebView* orgView(QWidget* parent, const QUrl& home, std::function<void(const QUrl&)> openOutside) = 0;
    // The daily-log editor's view on its template page (LwLogPage).
    virtual IWebView* logView(QWidget* parent) = 0;
    // Makes proxy the application-wide Qt proxy, which the engine follows.
    virtual void setPageProxy(const WebPageProxy& proxy) = 0;
};

// The library's one exported function: its IWebLibrary, or nullptr when the
// caller was built against another version of these interfaces.
constexpr int kWebLibraryVersion = 3;
constexpr const char* kWebLibraryEntry = "orvanWebLibrary";
using WebLibraryEntry = IWebLibrary* (*)(int version);
