#pragma once

#include "client/web/IWebView.h"

#include <functional>

class QUrl;
class QWidget;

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
};

// The library's one exported function: its IWebLibrary, or nullptr when the
// caller was built against another version of these interfaces.
constexpr int kWebLibraryVersion = 2;
constexpr const char* kWebLibraryEntry = "orvanWebLibrary";
using WebLibraryEntry = IWebLibrary* (*)(int version);
