// The main window's presence button and menus, its reactions to the core's
// login and offline events and to idleness, switching account and quitting,
// closing to the tray and docking at the screen edges.
#include "client/app/MainWnd.h"

#include "client/app/AppMainFrame.h"
#include "client/app/AvatarWidget.h"
#include "client/app/EdgeDocker.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/ReEnterPswd.h"
#include "client/app/ShellWindows.h"
#include "client/app/TrayIcon.h"
#include "client/app/User.h"
#include "client/framework/Menu.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/UserMngr.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QIcon>
#include <QPushButton>

namespace {

QIcon statusIcon(const char* name)
{
    return QIcon(QStringLiteral(":/Res/StatusFlag/") + QLatin1String(name));
}

// Calling an empty std::function throws, so an entry that nobody has filled in is skipped.
void call(const std::function<void()>& entry)
{
    if (entry)
        entry();
}

} // namespace

// Runs near the end of setupUi(), when the form and the avatar exist. The status button has to be
// found before its menu is attached and its icon set.
void MainWnd::setupPresence()
{
    m_statusButton = m_mainForm->findChild<QPushButton*>(QStringLiteral("btnStatus"));
    m_dock = new EdgeDocker(this);
    connect(User::instance(false), &User::mouseIdleChanged, this, &MainWnd::slotMouseIdleChanged);
    // After the user's own slots, which were connected first.
    QtOrvanClient* client = QtOrvanClient::instance();
    // Slots run in the order they were connected, so the user's state is already up to date when
    // these two read it through updateStatusButton().
    connect(client, &QtOrvanClient::login, this, &MainWnd::slotEvent_login, Qt::QueuedConnection);
    connect(client, &QtOrvanClient::offline, this, &MainWnd::slotEvent_offline, Qt::QueuedConnection);
    initStatusMenu();
    initTrayMenu();
    updateStatusButton();
}

void MainWnd::initStatusMenu()
{
    auto* menu = new Menu(this);
    addPresenceEntries(menu);
    menu->addAction(tr("系统设置..."), this, &MainWnd::on_btnTools_clicked);
    menu->addAction(tr("我的资料..."), this, &MainWnd::slotPersonalCard);
    // Where no tray host shows the tray's menu, its way out is offered here.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        menu->addSeparator();
        menu->addAction(tr("切换账号"), this, &MainWnd::slotSwitchUser);
        menu->addAction(tr("退出"), this, &MainWnd::slotQuit);
    }
    m_statusButton->setMenu(menu);
}

// The tray's menu belongs to this window; the menu of an earlier one goes.
void MainWnd::initTrayMenu()
{
    TrayIcon* tray = appTrayIcon();
    if (!tray)
        return;
    // deleteLater() keeps the old menu alive until control returns to the event loop, and by then
    // the tray has been given the new one.
    if (QMenu* old = tray->contextMenu())
        old->deleteLater();
    auto* menu = new Menu(this);
    menu->setObjectName(QStringLiteral("logMenu"));
    addPresenceEntries(menu);
    menu->addAction(tr("打开主面板"), this, &MainWnd::show);
    menu->addSeparator();
    menu->addAction(tr("关于Orvan"), this, &MainWnd::slotAbout);
    menu->addSeparator();
    QAction* remind = menu->addAction(tr("开启消息提醒"));
    // syncMsgRemindAction() finds the entry by this object name.
    remind->setObjectName(QStringLiteral("msgRemind"));
    remind->setCheckable(true);
    remind->setChecked(User::instance(false)->config.remindMsg);
    connect(remind, &QAction::triggered, this, &MainWnd::slotMsgTipSet);
    menu->addAction(tr("切换账号"), this, &MainWnd::slotSwitchUser);
    menu->addAction(tr("退出"), this, &MainWnd::slotQuit);
    // The unique connection keeps a repeated call from making one click activate the window twice.
    connect(tray, &QSystemTrayIcon::activated, this, &MainWnd::slotIconActivated, Qt::UniqueConnection);
    tray->setContextMenu(menu);
}

// Online, away and offline, then a separator.
void MainWnd::addPresenceEntries(Menu* menu)
{
    menu->addAction(statusIcon("online.png"), tr("在线"), this, &MainWnd::slotOnline);
    menu->addAction(statusIcon("leave.png"), tr("离开"), this, &MainWnd::slotAway);
    menu->addAction(statusIcon("offline.png"), tr("离线"), this, &MainWnd::slotOffline);
    menu->addSeparator();
}

void MainWnd::syncMsgRemindAction(bool checked)
{
    const TrayIcon* tray = appTrayIcon();
    const QMenu* menu = tray ? tray->contextMenu() : nullptr;
    if (!menu)
        return;
    // setChecked() emits toggled but not triggered, so slotMsgTipSet() doesn't run again and the
    // settings window gets no echo of its own change.
    if (auto* remind = menu->findChild<QAction*>(QStringLiteral("msgRemind")))
        remind->setChecked(checked);
}

// Being logged out outranks the chosen state: a user marked as away but not logged in gets the
// offline icon.
void MainWnd::updateStatusButton()
{
    const User* user = User::instance(false);
    if (!user || !user->loggedIn)
        m_statusButton->setIcon(statusIcon("offline.png"));
    else if (user->state == User::Away)
        m_statusButton->setIcon(statusIcon("leave.png"));
    else
        m_statusButton->setIcon(statusIcon("online.png"));
}

void MainWnd::slotMouseIdleChanged(bool idle)
{
    m_statusButton->setIcon(statusIcon(idle ? "leave.png" : "online.png"));
}

void MainWnd::showPresence(bool offline)
{
    m_avatar->setOffline(offline);
    updateStatusButton();
    refreshViews();
}

// Avatars may have turned grey or back.
void MainWnd::refreshViews()
{
    // Item views paint their rows on the viewport, so that is the widget to update. The search
    // covers views at any depth below this window.
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
        view->viewport()->update();
}

// Changes just the status icon. The avatar and lists regain their colours in slotEvent_login(),
// once a login has succeeded.
void MainWnd::slotOnline()
{
    User::instance(true)->online();
    updateStatusButton();
}

void MainWnd::slotAway()
{
    User::instance(true)->away();
    updateStatusButton();
}

void MainWnd::slotOffline()
{
    User::instance(true)->offline();
    // Greys the avatar and lists at once, without waiting for the core's offline event.
    showPresence(true);
}

void MainWnd::slotAbout()
{
    call(shellWindows().showAbout);
}

void MainWnd::slotMsgTipSet(bool b_checked)
{
    User* user = User::instance(true);
    const ShellWindows& windows = shellWindows();
    // The settings window gets the first chance to take the value. Where that entry is missing or
    // returns false, the configuration is written here.
    if (!windows.setSettingsMsgRemind || !windows.setSettingsMsgRemind(b_checked))
        user->config.setRemindMsg(b_checked);
    // From here on the new value goes to the message core, the tray icon and the reminder popup,
    // each of which may be absent.
    if (IMBusinessMngr* im = QtOrvanClient::instance()->IMMngr())
        im->SetAllRoomAlert(b_checked, user->config.hideMsgDetail);
    if (TrayIcon* tray = appTrayIcon())
        tray->setMsgRemind(b_checked);
    if (windows.setRemindPopupEnabled)
        windows.setRemindPopupEnabled(b_checked);
}

// A successful login restores the colours and asks for fresh organisation data and friends. A
// wrong password opens the dialog to enter it again; other errors change nothing here.
void MainWnd::slotEvent_login(int errCode)
{
    if (errCode == 0) {
        showPresence(false);
        QtOrvanClient* client = QtOrvanClient::instance();
        client->OrgMngr()->RequestUpdateOrgData();
        client->UsrMngr()->UpdateFriendList();
    } else if (errCode == Orvan::CMS_PASSWORD_WRONG) {
        ReEnterPswd::instance(true)->show();
    }
}

void MainWnd::slotEvent_offline(Orvan::OFFLINE code)
{
    // These three reasons also bring up a notice, whereas any other loss of connection just shows
    // as offline.
    if (code == Orvan::OFFLINE_CONNECT_CONFLICT || code == Orvan::OFFLINE_PASSWORD_CHANGED ||
        code == Orvan::OFFLINE_PASSPORT_INVALID)
        call(shellWindows().showOfflineNotice);
    showPresence(true);
}

void MainWnd::slotSwitchUser()
{
    // A result of 2 means the user declined.
    if (msgBox(tr("提示"), tr("您确定要退出，更换其它帐号登录吗？"), true) == 2)
        return;
    // Must come before close(), because closeEvent() asks the user object whether to quit or
    // merely hide.
    User::instance(true)->switchAccount();
    close();
}

void MainWnd::slotQuit()
{
    // As with switching accounts, the decision is recorded first so that close() really ends the
    // window.
    User::instance(true)->quit(false);
    close();
}

void MainWnd::closeEvent(QCloseEvent* event)
{
    User* user = User::instance(false);
    // Without a user object there is nothing to store or end, so the close is accepted directly.
    if (!user || user->shouldQuitOnClose()) {
        if (user) {
            // The geometry is saved while the window still has its place on screen, before
            // quit(true).
            user->config.setMainWndRect(geometry());
            user->quit(true);
        }
        event->accept();
        return;
    }
    // Refusing the event keeps the window and its contents alive, to be shown again later.
    event->ignore();
    // Where no tray host runs, the tray cannot bring the window back.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        hide();
    else
        showMinimized();
}

void MainWnd::setTopMost(bool on)
{
    // Leaving early when nothing changes spares the window the hiding and showing below.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == on)
        return;
    // Changing a flag hides the window and may move it, so place and visibility are noted first. A
    // window that was hidden stays hidden.
    const QRect place = geometry();
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    setGeometry(place);
    if (shown)
        QWidget::show();
}

void MainWnd::slotIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Other reasons, such as the right click that opens the context menu, must not bring up the
    // window.
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
        return;
    show();
    // A window that has slid past the screen edge still counts as visible, so show() alone would
    // not bring it back.
    if (m_dock->hiddenAtEdge())
        m_dock->showFromEdge();
}

// Leaving, entering and showing are passed on to the docker, which decides when to slide. It is
// created in setupPresence() and used here without a null check.
void MainWnd::leaveEvent(QEvent* event)
{
    BaseWnd::leaveEvent(event);
    m_dock->leave();
}

void MainWnd::enterEvent(QEvent* event)
{
    BaseWnd::enterEvent(event);
    m_dock->enter();
}

void MainWnd::showEvent(QShowEvent* event)
{
    BaseWnd::showEvent(event);
    m_dock->shown();
}
