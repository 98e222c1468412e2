#include "client/app/AppMainFrame.h"

#include "client/app/LogInWindow.h"
#include "client/app/MainWnd.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/SessionWindows.h"
#include "client/app/TrayIcon.h"

#include <QApplication>

#include <memory>

namespace {

std::unique_ptr<AppMainFrame> g_frame;
void (*g_whatsNew)() = nullptr;
MainWnd* (*g_makeMainWnd)() = nullptr;

} // namespace

AppMainFrame* AppMainFrame::instance(bool create)
{
    if (!g_frame && create)
        g_frame.reset(new AppMainFrame());
    return g_frame.get();
}

AppMainFrame::~AppMainFrame() = default;

TrayIcon* AppMainFrame::showTrayIcon()
{
    if (!m_trayIcon) {
        m_trayIcon = new TrayIcon(this);
        m_trayIcon->showWhenHosted();
    }
    return m_trayIcon;
}

TrayIcon* AppMainFrame::trayIcon() const
{
    return m_trayIcon;
}

MainWnd* AppMainFrame::openMainWnd()
{
    Q_ASSERT(g_makeMainWnd);
    m_mainWnd = g_makeMainWnd ? g_makeMainWnd() : nullptr;
    if (m_mainWnd)
        m_mainWnd->show();
    return m_mainWnd;
}

MainWnd* AppMainFrame::mainWnd() const
{
    return m_mainWnd;
}

int AppMainFrame::run()
{
    showTrayIcon();
    int result = 0;
    while (execLogin() == 1) {
        if (!openMainWnd())
            break;
        showWhatsNew();
        result = QApplication::exec();
        // Nothing of this session stays for the next login, hidden or not.
        closeSessionWindows();
        if (result != 1)
            break;
        // Switched account: logged out until the next login. The windows of
        // the login, and what they left to delete later, are gone before its
        // account is closed cleanly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QtOrvanClient::instance()->CloseAccount();
        m_trayIcon->updateStatusIcon();
    }
    // The frame ends with its run.
    const std::unique_ptr<AppMainFrame> self = std::move(g_frame);
    return result;
}

int AppMainFrame::execLogin()
{
    LogInWindow window(nullptr);
    return window.exec();
}

void AppMainFrame::setWhatsNew(void (*show)())
{
    g_whatsNew = show;
}

void AppMainFrame::setMainWndFactory(MainWnd* (*make)())
{
    g_makeMainWnd = make;
}

void AppMainFrame::showWhatsNew()
{
    if (g_whatsNew)
        g_whatsNew();
}

MainWnd* appMainWnd()
{
    return g_frame ? g_frame->mainWnd() : nullptr;
}

TrayIcon* appTrayIcon()
{
    return g_frame ? g_frame->trayIcon() : nullptr;
}
