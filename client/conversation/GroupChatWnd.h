#pragma once

#include "client/conversation/BaseChatWnd.h"

#include <QModelIndex>
#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QKeyEvent;
class AbstractViewEventFilter;
class MembListModel;
class Menu;
class QLabel;
class QListView;
class QPushButton;

// The conversation window of a group room: the chat with a member list
// beside it (hover button to remove a member, a menu per member and on a
// sender's avatar), "@ TA" and "@ All", renaming in the title, the
// chat-settings menu (members, do-not-disturb, leaving), and the room's
// events keeping list, title and count current. A window made for a room
// being created refuses to send until the creation result arrives.
class GroupChatWnd : public BaseChatWnd {
    Q_OBJECT
public:
    // An existing room; hasName > 0: the room has a name of its own.
    GroupChatWnd(const std::string& room, const QString& roomName, int hasName);
    ~GroupChatWnd() override;

    // The window of a new room (made from the organisation group, or for
    // group id 0 from the users), in its creating state under the creation
    // request id; it listens for the result before the request goes out.
    // Null when the request could not be sent.
    static GroupChatWnd* createRoom(const std::vector<uint32_t>& uids, uint32_t groupId);

    // Replace the member list (ids: names from the user database).
    void setMemberIds(const std::vector<uint32_t>& uids);
    void setMembers(const std::vector<std::pair<uint32_t, std::string>>& members);

    bool sendMessage(int type, const QString& text, std::string& msgId, uint64_t& time) override;
    bool sendFile(QString file, std::string msgid, bool isSwitchOffLine) override;
    bool canSendMsg() override;
    bool canTransferFile(bool sending) override;

    const QString& roomName() const { return m_roomName; }
    const std::string& requestId() const { return m_reqId; }
    MembListModel* memberModel() const { return m_members; }

signals:
    void addFriend(uint uid, QString name);

protected:
    void keyPressEvent(QKeyEvent* event) override;

protected slots:
    void slotEditRoomMemb();
    void slotExitGroup();
    void slotDontDisturb(bool checked);
    void on_btnMsg_clicked();
    void on_btnFlex_clicked();
    void on_btnTitle_clicked();
    void on_listMember_doubleClicked(const QModelIndex& index);
    void on_listMember_customContextMenuRequested(const QPoint& pos);
    void slotSingleChat();
    void slotShowProfile();
    void slotAddFriend();
    void slotRemoveMemb();
    void slotCallTA();
    void slotCallAll();
    void on_editRoomName_editingFinished();
    void slotBrowserTrackEvent(int event, bool& handled) override;
    void showItemWidget(const QModelIndex& index, QWidget** wnd);
    void on_btnDelListMemb_clicked();
    void slotSetMenuShow();

private slots:
    void slotEvent_roomCreate(int errCode, std::string roomId, std::string reqId);
    void slotEvent_roomNameChanged(std::string roomId, std::string roomName, uint uid);
    void slotEvent_roomMemberChanged(Orvan::DATA_CHANGE_TYPE type, std::string roomId,
                                     std::vector<uint> membUids, uint uid, Orvan::ERROR_CODE err);
    void slotEvent_friendChanged(Orvan::DATA_CHANGE_TYPE type, Orvan::FriendInfo info, bool onlySignature);
    void slotEvent_msgSendResult(std::string roomId, std::string msgId, bool bIsShowGrpRd,
                                 Orvan::ERROR_CODE errCode);
    void slotEvent_msgSentGrpRead(std::string roomId,
                                  std::map<std::string, std::map<uint, bool>> msgid2uid2rd);

private:
    GroupChatWnd();
    void construct();
    void connectCoreSignals();
    void initUi();
    void initMemberHover();
    void createMemberMenu();
    void createChatSetMenu();
    void updateTitle(const QString& name);
    void updateMemberCount();
    void reloadMembers();
    void showSystemTip(const QString& tip);
    void replaceCreatingTip();
    void runMemberMenu(const QPoint& globalPos);
    bool isMember(uint32_t uid) const;
    bool isRoomMember() const;
    static bool rekeyChatWnd(const std::string& oldId, const std::string& newId);

    QListView* m_listMember = nullptr;
    AbstractViewEventFilter* m_hoverFilter = nullptr;
    QLabel* m_labelRoomNum = nullptr;
    QWidget* m_removeWidget = nullptr;
    Menu* m_memberMenu = nullptr;
    Menu* m_chatSetMenu = nullptr;
    QPushButton* m_btnTaskAt = nullptr;
    std::string m_reqId;
    QString m_roomName;
    MembListModel* m_members = nullptr;
    uint32_t m_selectedUid = 0;
    QString m_selectedName;
    bool m_hasName = false;
};
