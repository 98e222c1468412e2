#pragma once

#include "client/contacts/OrgWindows.h"
#include "client/contacts/RosterWindows.h"
#include "client/contacts/SessionWindows.h"
#include "client/pickers/RemindWindows.h"

// The windows that the main window's lists and the reminder popup open, as
// the main window offers them: conversations through the opening functions
// and their registry, cards, friend requests and the other windows by their
// own accessors. The main window owns one and hands it to its list
// controllers and to the reminder popup.
class MainWndOpeners : public SessionWindows, public OrgWindows, public RosterWindows, public RemindWindows {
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
};
