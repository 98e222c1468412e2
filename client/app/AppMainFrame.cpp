#include "client/app/AppMainFrame.h"

#include "client/app/LogInWindow.h"
#include "client/app/MainWnd.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/SessionWindows.h"
#include "client/app/StartUpdateCheck.h"
#include "client/app/TrayIcon.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

std::unique_ptr<AppMainFrame> g_frame;
void (*g_whatsNew)() = nullptr;
MainWnd* (*g_makeMainWnd)() = nullptr;

// Runs call once, just after the widget's first paint; dropped when the
// widget goes first.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* widget, std::function<void()> call) : QObject(widget), m_call(std::move(call))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_call) {
            QTimer::singleShot(0, this, std::move(m_call));
            m_call = nullptr;
        }
        return false;
    }

private:
    std::function<void()> m_call;
};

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
        // Made after a login may have begun.
        m_trayIcon->updateStatusIcon();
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
    int result = 0;
    while (execLogin() == 1) {
        if (m_updateCheck && m_updateCheck->waitForAnswer())
            break;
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
    // Making the tray icon can take a while (it looks for a session bus), and
    // so can the update check: the first login window is on screen before.
    if (!m_trayIcon) {
        new AfterFirstPaint(&window, [this] {
            if (m_updateCheck)
                m_updateCheck->start();
            showTrayIcon();
        });
    }
    if (m_updateCheck)
        connect(m_updateCheck, &StartUpdateCheck::handedOverToUpdater, &window, &LogInWindow::reject);
    const int result = window.exec();
    showTrayIcon();
    return result;
}

void AppMainFrame::setUpdateCheck(StartUpdateCheck* check)
{
    m_updateCheck = check;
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
