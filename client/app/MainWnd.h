#pragma once

#include "client/app/CoreMetaTypes.h"
#include "client/framework/BaseWnd.h"

#include <QSystemTrayIcon>

class EdgeDocker;
class Menu;
class QLabel;
class QPushButton;
class QStackedWidget;

// The main panel that each successful login opens, titled "Orvan": the header
// with the user's name, presence button and signature on the theme colour, and
// the tray menu. Closing it hides it (minimises it where no tray host runs)
// unless the user quits, switches account or closing quits; then it stores its
// geometry, ends the event loop (1 for a switch) and frees itself. At a screen
// edge it slides out of sight while the pointer is away.
class MainWnd : public BaseWnd {
    Q_OBJECT
public:
    MainWnd();
    ~MainWnd() override;

    void setNameText(const QString& name);
    // "编辑个性签名" when empty; line feeds as blanks, "&" doubled, elided.
    void setSignatureText(const QString& signature);

    // Presence, menus, docking and closing (MainWndPresence.cpp).
    void updateStatusButton();
    // The tray menu's reminder entry, kept in step by the settings window.
    void syncMsgRemindAction(bool checked);
    // The stay-on-top hint, without moving or sizing the window.
    void setTopMost(bool on);
    EdgeDocker* edgeDocker() const { return m_dock; }

public slots:
    void slotMouseIdleChanged(bool idle);
    void slotSwitchUser();
    void slotIconActivated(QSystemTrayIcon::ActivationReason reason);
    void leaveEvent(QEvent* event) override;
    void enterEvent(QEvent* event) override;
    void slotOnline();
    void slotAway();
    void slotOffline();
    void slotQuit();
    void slotMsgTipSet(bool b_checked);
    void slotAbout();

protected slots:
    void slotEvent_login(int errCode);
    void slotEvent_offline(Orvan::OFFLINE code);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setupUi();
    void setupPresence();
    void initStatusMenu();
    void initTrayMenu();
    void setAvatarOffline(bool offline);
    void refreshViews();

    QWidget* m_mainForm = nullptr;
    QLabel* m_name = nullptr;
    QStackedWidget* m_signWidget = nullptr;
    QPushButton* m_signButton = nullptr;
    QPushButton* m_statusButton = nullptr;
    EdgeDocker* m_dock = nullptr;
};
