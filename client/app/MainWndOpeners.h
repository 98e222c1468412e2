#pragma once

#include "client/contacts/OrgWindows.h"
#include "client/contacts/RosterWindows.h"
#include "client/contacts/SessionWindows.h"
#include "client/pickers/HistoryWindows.h"
#include "client/pickers/RemindWindows.h"

// The windows that the main window's lists, the reminder popup and the
// message history open, as
// the main window offers them: conversations through the opening functions
// and their registry, cards, friend requests and the other windows by their
// own accessors. The main window owns one and hands it to its list
// controllers, to the reminder popup and to the history window.
class MainWndOpeners : public SessionWindows,
                       public OrgWindows,
                       public RosterWindows,
                       public RemindWindows,
                       public HistoryWindows {
public:
    MainWndOpeners();
    ~MainWndOpeners() override;

    bool openChatByRoomType(int roomType, const std::string& roomId, const QString& name,
                            bool ownName) override;
    void openDeviceChat() override;
    QWidget* findChatWnd(const std::string& roomId) override;
    QWidget* chatWndOfRoom(const std::string& roomId) override;
    void openPersonalCard(uint32_t uid) override;
    void showRoomHistory(int roomType, const std::string& roomId) override;
    void modifySubject(QWidget* parent, const std::string& roomId, const QString& name) override;

    void openSingleChat(uint32_t uid) override;
    void createGroupChat(const std::vector<uint32_t>& uids, uint32_t groupId) override;
    void openGrpSendMsgWnd(uint32_t groupId) override;
    void showBulletinEditorWnd(const std::string& roomId, const QString& groupName) override;
    void openOrgCard(uint32_t rootGroupId, const QString& name) override;
    void openGrpCard(uint32_t groupId, const QString& name) override;
    void openRosterRequest(uint32_t uid) override;
    void showOrgInvite(uint32_t orgId) override;

    void showFriendRequest(uint32_t uid) override;
    void confirmDelFriend(uint32_t uid) override;

    bool openBulletinDetail(int flag, const std::string& text, const std::string& msgId) override;
};
