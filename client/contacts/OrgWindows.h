#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// The windows that the organisation tree opens outside this component: the
// conversation openers, the mass-message and bulletin editors, the history
// window, the cards and the validation window. The main window implements it
// and hands it to the organisation tree controller when it makes it.
class OrgWindows {
public:
    virtual ~OrgWindows() = default;

    virtual void openSingleChat(uint32_t uid) = 0;
    // A group room made from the organisation group (or, for group id 0, from
    // the user ids), opened in a new window in its creating state.
    virtual void createGroupChat(const std::vector<uint32_t>& uids, uint32_t groupId) = 0;
    // A new mass-message window for the group's members, shown and raised.
    virtual void openGrpSendMsgWnd(uint32_t groupId) = 0;
    // The bulletin editor of the room (one per room), shown.
    virtual void showBulletinEditorWnd(const std::string& roomId, const QString& groupName) = 0;
    // The history window on the room, shown and raised.
    virtual void showRoomHistory(int roomType, const std::string& roomId) = 0;
    virtual void openOrgCard(uint32_t rootGroupId, const QString& name) = 0;
    virtual void openGrpCard(uint32_t groupId, const QString& name) = 0;
    virtual void openRosterRequest(uint32_t uid) = 0;
    // The validation window on its organisation page (0: nothing selected), raised.
    virtual void showOrgInvite(uint32_t orgId) = 0;
};
