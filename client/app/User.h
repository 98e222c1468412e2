#pragma once

#include "client/app/CoreMetaTypes.h"
#include "client/app/UserConfig.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <string>

// The signed-in user and the login's state: who the user is, whether the core
// is logged in, the presence the user chose, quitting and switching account,
// the automatic idle state, and the per-user settings. One per login: created
// on first use, freed when the application quits or switches account. Windows
// read the fields directly. GUI thread.
class User : public QObject {
    Q_OBJECT
public:
    enum State { SwitchingAccount = -1, Online = 0, Away = 1, Offline = 2, Quitting = 3 };

    // With create, a missing user is made; without, null when there is none.
    static User* instance(bool create);
    ~User() override;

    // The per-login set-up, once, when the main window is built: user record,
    // settings, emoticon table and RichCore, voice library, idle check and
    // quick replies.
    void init();
    // Starts (refused while idle tracking is off or the user is away) or
    // stops the 800 ms idle check.
    bool trackMouseIdle(bool on);
    // Makes the next login window not log in by itself; the caller then
    // closes the main window.
    void switchAccount();
    bool shouldQuitOnClose() const;
    // Line feeds become blanks.
    void setSignature(const QString& text);

    uint32_t uid = 0;
    QString name;
    QString signature;
    UserConfig config;
    bool loggedIn = false;
    // init ran: this login has its main window.
    bool inited = false;
    State state = Online;
    // 0 none, 1 the password was changed, 2 logged in on another computer,
    // 3 the server no longer takes the sign-in and the password must be given again.
    int offlineReason = 0;

signals:
    void userOffline();
    void mouseIdleChanged(bool idle);

public slots:
    void online();
    void away();
    void offline();
    // Logs out; immediately: closes every window, ends the event loop (1 when
    // switching account, else 0) and frees this user. Otherwise only marks
    // the state quitting for the main window's close handler.
    void quit(bool immediate);
    void quit();
    void slotEvent_login(int errCode);
    void slotEvent_offline(Orvan::OFFLINE code);
    void slotEvent_friendChanged(Orvan::DATA_CHANGE_TYPE type, Orvan::FriendInfo info, bool onlySignature);
    void slotEvent_userNameChanged(uint changedUid, std::string newName);
    void checkIdleTimerInterval();

private:
    User();
    void updateTrayIcon() const;
    void retire();

    QTimer m_idleTimer;
};
