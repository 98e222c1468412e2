/*
 * Shows the single notice that follows a forced sign-out and leads the user back to signing in.
 * Both the text and what OK does come from the reason recorded in the User object, read afresh
 * each time, so that reason must be set before notify or the shell hook runs. Both buttons end in
 * close(), and closeEvent emits signalPwdChanged unless OK has already opened the password dialog.
 */
#include "client/dialogs/OfflineNoticeWnd.h"

#include "client/app/AppMainFrame.h"
#include "client/app/MainWnd.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/ReEnterPswd.h"
#include "client/app/ShellWindows.h"
#include "client/app/User.h"
#include "core/client/UserMngr.h"

#include <QCloseEvent>
#include <QLabel>

namespace {

OfflineNoticeWnd* g_offlineNoticeWnd = nullptr;

// Compared with User::offlineReason, not with the Orvan::OFFLINE code that notify receives.
constexpr int kPasswordChanged = 1;
constexpr int kConnectConflict = 2;
constexpr int kSignInExpired = 3;

// Without a user the result is 0, which matches no reason: updateText then keeps the old text and
// OK merely closes.
int recordedReason()
{
    const User* user = User::instance(false);
    return user ? user->offlineReason : 0;
}

// The main window's notice on a forced sign-out, wherever this component is
// linked in.
const bool g_offlineNoticeInstalled = [] {
    // Static initialisation stores only the callback; the window is built when it is called,
    // because a QWidget cannot exist before the QApplication.
    shellWindows().showOfflineNotice = [] { OfflineNoticeWnd::instance(true)->updateText(); };
    return true;
}();

} // namespace

OfflineNoticeWnd* OfflineNoticeWnd::instance(bool create)
{
    if (!g_offlineNoticeWnd && create)
        g_offlineNoticeWnd = new OfflineNoticeWnd();
    return g_offlineNoticeWnd;
}

void OfflineNoticeWnd::notify(Orvan::OFFLINE code)
{
    if (code == Orvan::OFFLINE_CONNECT_CONFLICT || code == Orvan::OFFLINE_PASSWORD_CHANGED ||
        code == Orvan::OFFLINE_PASSPORT_INVALID)
        instance(true)->updateText();
}

OfflineNoticeWnd::OfflineNoticeWnd() : BaseWnd(nullptr)
{
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    loadDescription(QStringLiteral(":/wnd/offline.xml"), true);
    setResizable(false);
    m_text = findChild<QLabel*>(QStringLiteral("text"));
    // The main window sits above this component: connected by name.
    if (MainWnd* main = appMainWnd())
        connect(this, SIGNAL(signalPwdChanged()), main, SLOT(slotPwdChanged()));
}

OfflineNoticeWnd::~OfflineNoticeWnd()
{
    // Lets the next instance(true) build a new window instead of returning a dangling pointer.
    if (g_offlineNoticeWnd == this)
        g_offlineNoticeWnd = nullptr;
}

void OfflineNoticeWnd::updateText()
{
    const int reason = recordedReason();
    if (m_text && reason == kConnectConflict)
        m_text->setText(tr(
            "您的账号在另一台电脑登录， 您被迫下线。\n如果这不是您本人的操作，那么您的密码很可能已泄露。"));
    else if (m_text && reason == kPasswordChanged)
        m_text->setText(
            tr("您的密码已被修改， 您被迫下线。\n如果这不是您本人的操作，那么您的密码很可能已泄露。"));
    else if (m_text && reason == kSignInExpired)
        m_text->setText(tr("您的登录已失效， 您已下线。\n请重新输入密码登录。"));
    showNormal();
}

void OfflineNoticeWnd::on_btnOK_clicked()
{
    const int reason = recordedReason();
    if (reason == kConnectConflict) {
        QtOrvanClient::instance()->UsrMngr()->LoginByPassword();
    } else if (reason == kPasswordChanged || reason == kSignInExpired) {
        ReEnterPswd* dialog = ReEnterPswd::instance(true);
        dialog->quietClose = false;
        dialog->showNormal();
        dialog->raise();
        // Must be set before close(), since closeEvent reads it.
        m_pswdDialogShown = true;
    }
    close();
}

void OfflineNoticeWnd::on_btnCancel_clicked()
{
    close();
}

void OfflineNoticeWnd::closeEvent(QCloseEvent* event)
{
    ReEnterPswd::instance(true)->quietClose = false;
    if (!m_pswdDialogShown)
        emit signalPwdChanged();
    event->accept();
}
