/*
 * Chooses the tray picture from the user session or from an idle flag, and shows the icon once a
 * tray is available. Both choices end in setPicture, so the later call wins.
 */
#include "client/app/TrayIcon.h"

#include "client/app/User.h"

#include <QIcon>
#include <QTimer>

namespace {

const char kGrey[] = ":/Res/TrayIcon/ICON_16_Hui.png";
const char kOnline[] = ":/Res/TrayIcon/ICON_16.png";
const char kAway[] = ":/Res/TrayIcon/ICON_16_LEAVE.png";

} // namespace

TrayIcon::TrayIcon(QObject* parent) : QSystemTrayIcon(parent)
{
    setPicture(kGrey);
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::showWhenHosted()
{
    if (isVisible())
        return;
    if (isSystemTrayAvailable()) {
        show();
        return;
    }
    // With this object as context, a pending retry is dropped when the icon is destroyed.
    QTimer::singleShot(kHostPollMs, this, &TrayIcon::showWhenHosted);
}

void TrayIcon::updateStatusIcon()
{
    const User* user = User::instance(false);
    // instance(false) creates no user, so a null result counts as logged out.
    if (!user || !user->loggedIn || user->state == User::Offline)
        setPicture(kGrey);
    else if (user->state == User::Online)
        setPicture(kOnline);
    else
        setPicture(kAway);
}

void TrayIcon::setIdleIcon(bool idle)
{
    setPicture(idle ? kAway : kOnline);
}

void TrayIcon::setPicture(const QString& path)
{
    m_iconPath = path;
    setIcon(QIcon(path));
}
