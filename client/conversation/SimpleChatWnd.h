#pragma once

#include "client/conversation/BaseChatWnd.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <string>

class PeerPanel;
class UsrDefBtn;

// The conversation window of a single chat between the signed-in user and
// one peer: the peer's side panel and presence, the rule of who may be
// written to (friends and colleagues; strangers get the friend-request
// link), text, emoticon, picture and reminder messages, offline files and
// direct files and folders, the reminder button and the shake of a
// reminder, the chat-settings menu (new group with the peer,
// do-not-disturb), and the send and read marks of the own messages.
// Created hidden; openSingleChat registers and shows it. GUI thread.
class SimpleChatWnd : public BaseChatWnd {
    Q_OBJECT
public:
    explicit SimpleChatWnd(uint32_t peerUid);
    ~SimpleChatWnd() override;

    uint32_t peerUid() const { return m_peer; }
    const QString& peerName() const { return m_peerName; }

    bool sendMessage(int type, const QString& text, std::string& msgId, uint64_t& time) override;
    bool sendFile(QString file, std::string msgid, bool isSwitchOffLine) override;
    bool sendP2PFile(QString file, std::string msgId, bool resend) override;
    bool sendP2PFolder(QString folder, std::string msgId, bool resend) override;
    bool isPeerOnline() override;
    void queryPeerStatus() override;
    bool canSendMsg() override;

protected:
    bool event(QEvent* event) override;

protected slots:
    void on_btnMemberName_clicked();
    void on_btnTitle_clicked();
    void on_btnMsg_clicked();
    void on_btnFlex_clicked();
    void slotSessionUpdated(const std::string& roomId);
    void slotAvatarUpdate(uint uid) override;
    void slotBrowserTrackEvent(int event, bool& handled) override;
    void slotEvent_login(int errCode) override;

private slots:
    void on_btnRemind_clicked();
    void slotEvent_remindMsg(std::string roomId);
    void slotEvent_userStatus(uint uid, bool bisPcAble, bool bisPhoneAble);
    void slotEvent_offline(Orvan::OFFLINE code);
    void slotEvent_msgSendResult(std::string roomId, std::string msgId, bool bIsShowGrpRd,
                                 Orvan::ERROR_CODE errCode);
    void slotEvent_msgSentLastRead(std::string roomId, std::string msgId);
    void slotEvent_friendChanged(Orvan::DATA_CHANGE_TYPE type, Orvan::FriendInfo info, bool onlySignature);
    void slotEvent_userInfoUpdate(Orvan::UserInfo info, int errCode);
    void slotEvent_userNameChanged(uint uid, std::string name);
    void slotEvent_userPhotoUpdate(uint uid, int errCode);
    void slotCreateGrpChat();
    void slotMsgNoDisturb(bool checked);
    void slotAnchorClicked(const QUrl& link);
    void slotSetMenuShow();

private:
    void connectCoreSignals();
    void initUi();
    void setupToolBar(QWidget* toolBar);
    void initPeerPanel();
    void setPeerInfo(const QString& name, const QString& mobile);
    void showPeerName(const QString& name, bool elide);
    // Friend, or member of one of the user's stored organisations.
    bool peerIsKnown() const;
    bool peerIsSelf() const;
    // The switched or resent transfer's message leaves the view and the store.
    void dropEarlierFileMsg(const std::string& msgId);
    // The own file block and the session row of a file sent.
    void showOwnFile(const std::string& msgId, uint64_t time, const QString& path, bool isFolder,
                     bool isOffline);
    void updateSessionRow(int kind, const QString& text, const std::string& msgId, uint64_t time);

    const uint32_t m_peer;
    QString m_peerName;
    bool m_peerOnPc = false;
    bool m_peerOnPhone = false;
    PeerPanel* m_panel = nullptr;
    UsrDefBtn* m_sendFileButton = nullptr;
};
