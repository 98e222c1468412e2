// What the web engine leaves in the program once the organisation pages are
// closed. The organisation pages' view (the web library, loaded at the first
// view as in the program) shows a page of a loopback web server in a window;
// the window is closed; a second window then opens and closes the same way.
// The private memory (anonymous pages) is read before the first page, with it
// shown, after it is closed and after the second: what stays is the engine
// itself, which cannot be unloaded. The figures are printed; the one after the
// pages are closed against the program before its first page. Runs itself
// under xvfb-run when there is no display.
#include "bench/MemoryCurve.h"
#include "client/framework/WebViews.h"
#include "testing/net/FakeHttpServer.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

ovtest::HttpReply page(const ovtest::RecordedRequest&)
{
    std::string rows;
    for (int i = 0; i < 200; ++i)
        rows += "<tr><td>部门 " + std::to_string(i) + "</td><td>成员 " + std::to_string(i * 7) + "</td></tr>";
    ovtest::HttpReply reply = ovtest::HttpReply::make(
        200, "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>组织</title></head>"
             "<body style=\"margin:0;font-family:sans-serif\"><div style=\"background:#2888e2;color:#fff;"
             "padding:16px\">组织管理</div><table>" +
                 rows + "</table></body></html>");
    reply.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
    return reply;
}

// Runs the event loop for that long.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A window with the view on the server's page, shown until the page loaded,
// then closed and gone; the private memory while it was shown in *shownMB.
// False when no view could be made or the page did not load in a minute.
bool openAndClose(const std::string& url, double* shownMB)
{
    auto window = std::make_unique<QWidget>();
    window->resize(878, 680);
    IWebView* view = makeOrgWebView(window.get(), QUrl(QString::fromStdString(url)));
    if (!view)
        return false;
    view->widget()->setGeometry(window->rect());
    QEventLoop wait;
    QObject::connect(view->page(), SIGNAL(loadFinished(bool)), &wait, SLOT(quit()));
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &wait, &QEventLoop::quit);
    window->show();
    view->load(QUrl(QString::fromStdString(url)));
    timeout.start(60000);
    wait.exec();
    const bool loaded = timeout.isActive();
    settle(1000);
    *shownMB = orvanbench::privateMB();
    window->close();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The engine ends the page's renderer and frees what it held.
    settle(3000);
    return loaded;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        // An X server of its own: the web engine draws through xcb.
        std::string self = argv[0];
        execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1280x800x24", self.c_str(), nullptr);
        std::perror("xvfb-run");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    startWithRasterWindows();
    QApplication app(argc, argv);
    ovtest::FakeHttpServer server;
    server.setHandler(page);
    const std::string url = server.url("/ent/index/access");
    settle(200);
    const double before = orvanbench::privateMB();
    double firstShown = 0;
    double secondShown = 0;
    if (!openAndClose(url, &firstShown)) {
        std::fprintf(stderr, "the organisation page did not load\n");
        return 1;
    }
    const double afterFirst = orvanbench::privateMB();
    if (!openAndClose(url, &secondShown)) {
        std::fprintf(stderr, "the second organisation page did not load\n");
        return 1;
    }
    const double afterSecond = orvanbench::privateMB();
    malloc_trim(0);
    const double trimmed = orvanbench::privateMB();
    std::printf(
        "web pages: private memory before the first page %.1f MB, with it shown %.1f MB, after it is "
        "closed %.1f MB; with a second page shown %.1f MB, after it is closed %.1f MB (%.1f MB once the "
        "allocator gives back what it keeps)\n",
        before, firstShown, afterFirst, secondShown, afterSecond, trimmed);
    std::printf("memory the web engine keeps after the organisation pages are closed: %.1f MB above the "
                "program before its first page\n",
                afterSecond - before);
    return 0;
}
