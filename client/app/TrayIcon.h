#pragma once

#include <QString>
#include <QSystemTrayIcon>

// The program's icon in the tray for the whole process, across logins: its
// picture shows the signed-in user's state (grey logged out or offline,
// normal online, a badge when away or idle). The main window sets its menu
// and tool tip. Without a tray host nothing shows, and the picture chosen
// last can still be read. GUI thread.
class TrayIcon : public QSystemTrayIcon {
    Q_OBJECT
public:
    // Starts grey.
    explicit TrayIcon(QObject* parent);
    ~TrayIcon() override;

    // How often a missing tray host is looked for again.
    static constexpr int kHostPollMs = 2000;
    // Shows the icon where a tray host runs; without one it stays hidden (the
    // main window stays reachable) until a host starts.
    void showWhenHosted();

    // The picture for the user session's logged-in flag and state.
    void updateStatusIcon();
    // The away picture when idle, else the online one, whatever the session.
    void setIdleIcon(bool idle);

    // Held while the pointer is over the unread-reminder popup.
    void holdPopup() { m_popupHeld = true; }
    void releasePopup() { m_popupHeld = false; }
    bool popupHeld() const { return m_popupHeld; }
    // The message-reminder setting: the icon's own hover popup is on only
    // while reminders are off.
    void setMsgRemind(bool on) { m_popupEnabled = !on; }
    bool popupEnabled() const { return m_popupEnabled; }

    // The resource path of the picture shown.
    const QString& iconPath() const { return m_iconPath; }

private:
    void setPicture(const QString& path);

    QString m_iconPath;
    bool m_popupHeld = false;
    bool m_popupEnabled = false;
};
