#pragma once

// Header-only: what the two web page test programs share.

#include "client/app/User.h"
#include "client/dialogs/OrgWebWindow.h"
#include "client/web/IWebView.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"
#include "testing/net/FakeHttpServer.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <string>

namespace ovtest {

// A passport token with characters that mean something in a query, and its
// percent-encoded form.
constexpr char kWebToken[] = "a+b/c=d&e f%";
constexpr char kEncodedWebToken[] = "a%2Bb%2Fc%3Dd%26e%20f%25";

// Our own small page, in the program's colours, for every access address.
inline HttpReply orgPage(const RecordedRequest& request)
{
    if (request.target.find("/ent/index/help") != std::string::npos)
        return HttpReply::make(200, "<html><body>help</body></html>");
    if (request.target.find("/ent/index/access") == std::string::npos)
        return HttpReply::make(404);
    HttpReply reply = HttpReply::make(
        200, "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>组织</title></head>"
             "<body style=\"margin:0;font-family:'WenQuanYi Micro Hei',sans-serif;color:#333\">"
             "<div style=\"background:#2888e2;color:#fff;padding:16px 24px;font-size:18px\">组织管理</div>"
             "<p style=\"padding:8px 24px\">成员、部门和管理员都在这里管理。</p>"
             "<p style=\"padding:0 24px\"><a id=\"same\" href=\"/ent/index/help\">帮助</a> "
             "<a id=\"away\" href=\"http://elsewhere.example/page\">外部</a> "
             "<a id=\"file\" href=\"file:///etc/hostname\">文件</a></p></body></html>");
    reply.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
    return reply;
}

// The access-address requests that a server saw.
inline std::vector<std::string> accessTargets(const FakeHttpServer& server)
{
    std::vector<std::string> targets;
    for (const RecordedRequest& request : server.requests()) {
        if (request.target.find("/ent/index/access") != std::string::npos)
            targets.push_back(request.target);
    }
    return targets;
}

inline bool waitForAccess(const FakeHttpServer& server, size_t n)
{
    return ovtest::waitFor([&] { return accessTargets(server).size() >= n; }, 60000);
}

// Waits until the page shows in the window (its blue header is drawn), then
// saves a screenshot of the window.
inline bool pageShown(OrgWebWindow* window, const QString& name)
{
    const QPoint header = window->view()->widget()->geometry().topLeft() + QPoint(20, 10);
    const bool shown = ovtest::waitFor(
        [&] { return window->grab().toImage().pixelColor(header) == QColor(0x28, 0x88, 0xe2); }, 60000);
    saveScreenshot(window->grab().toImage(), name);
    return shown;
}

// The window's page, in the engine's own type (these tests link Qt WebEngine).
inline QWebEnginePage* enginePage(OrgWebWindow* window)
{
    return qobject_cast<QWebEngineView*>(window->view()->widget())->page();
}

} // namespace ovtest
