#pragma once

#include "client/framework/BaseWnd.h"

class IWebView;

// A fixed 878 x 680 window that shows one page of the organisation web
// server, opened through its access address with the signed-in user's
// passport token. The page loads once, at construction. Without the web
// library a notice takes the view's place. Escape closes it.
class OrgWebWindow : public BaseWnd {
    Q_OBJECT
public:
    // The web server's access address for the signed-in user: token and uid
    // percent-encoded into the query, then extraQuery as it is.
    static QString accessAddress(const QString& extraQuery);

    // The page's view; nullptr when the web library could not be loaded.
    IWebView* view() const { return m_view; }

protected:
    OrgWebWindow(const QString& title, const QString& extraQuery);

    IWebView* m_view = nullptr;
};
