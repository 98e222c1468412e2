#pragma once

#include "client/web/IWebLibrary.h"
#include "client/web/IWebView.h"

#include <string>

class QUrl;
class QWidget;

// The embedded browser's views. Qt WebEngine and the views on it live in the
// web library beside the program (libOrvanWeb.so), loaded at the first view:
// starting the program pays neither for the engine nor for the OpenGL
// context it shares. The library is looked for before anything is changed
// for the engine; a view is nullptr when it cannot be loaded. GUI thread.

// Before the application object is made: windows draw in raster only, so the
// first one need not wait for OpenGL to start (a tenth of a second in
// software). The first view ends that; the window that holds a view must get
// its native window after the view is made.
void startWithRasterWindows();

// The organisation pages' view on the web server at home; a link that leaves
// the server opens in the desktop browser.
IWebView* makeOrgWebView(QWidget* parent, const QUrl& home);

// The daily-log editor's view on its template page.
IWebView* makeLogWebView(QWidget* parent);

// The proxy of the pages made from now on (Qt Network, which sets it, comes
// with the web library); false when the library cannot be loaded.
bool setWebPageProxy(const WebPageProxy& proxy);

// In place of a view that could not be made: a notice, child of parent.
QWidget* makeWebViewNotice(QWidget* parent);

// For tests, before the first view: the file name the web library is looked
// for under (libOrvanWeb.so).
void setWebLibraryFile(const std::string& file);
