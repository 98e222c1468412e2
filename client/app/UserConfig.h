#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <string>

// The signed-in user's GUI preferences, kept in "config2.ini" in the account's
// folder (group "common"). Windows read the fields directly and change them
// through the setters, each of which writes its key at once (a file that
// cannot be written still changes the field). Loaded once per login; GUI
// thread.
class UserConfig : public QObject {
    Q_OBJECT
public:
    UserConfig();
    ~UserConfig() override;

    // Reads the account's file; a missing key gives its default, an empty
    // file store path the account's "File" folder (not written back).
    void load();

    void setFileStorePath(const QString& path);
    void setOffSdFileSize(int bytes);
    void setMouseIdleTime(int minutes);
    void setMainWndRect(const QRect& rect);
    void setQuitAppWhenCloseMainpain(bool quit);
    void setHideMsgDetail(bool hide);
    void setRemindMsg(bool remind);
    void setWndTopMost(bool topMost);
    void setTrackMouseIdle(bool track);
    void setSendMsgOnCtrlKey(bool ctrl);
    void setScrnShotShortCut(const QString& shortcut);
    QString scrnShotShortCut() const { return m_scrnShotShortCut; }

    // The full path of the current account's file; empty before the first load.
    static QString filePath();
    // The signed-in user's preferences; null while there is no user.
    static UserConfig* current();
    // The screenshot shortcut as windows show it, "Ctrl+Alt+A" when none is set.
    static QString currentScreenShotShortcut();
    // Whether a window hides itself while it takes a screenshot.
    static bool currentHidesOnScreenShot();

    QString fileStorePath;
    int offSdFileSize = 52428800;
    int mouseIdleTime = 5;
    QRect mainWndRect;
    QSize chatWndSize;
    bool quitAppWhenCloseMainpain = false;
    bool hideMsgDetail = false;
    bool remindMsg = true;
    bool wndTopMost = true;
    bool bubbleChat = true;
    bool trackMouseIdle = false;
    bool sendMsgOnCtrlKey = true;
    bool hideOnScrnShot = false;

signals:
    void CFGBubbleChatToggled(bool on);

public slots:
    void setHideOnScrnShot(bool hide);
    // The alert switches of all rooms set the reminder and detail settings;
    // one room's alert is the session list's business.
    void slotMsgRemindAndDetail(std::string room_id, int alert, int hide_details);

private:
    QString m_scrnShotShortCut;
};
