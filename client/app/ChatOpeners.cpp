/*
 * Forwards requests for conversation windows to the one installed IChatOpeners object, held as a
 * plain pointer. Without one the requests do nothing and the window lookup gives null.
 * openChatByRoomType chooses the request from the room type.
 */
#include "client/app/ChatOpeners.h"

#include "core/messaging/IMBusinessMngr.h"

namespace {

IChatOpeners* g_openers = nullptr;

} // namespace

IChatOpeners* setChatOpeners(IChatOpeners* openers)
{
    // Handing back the previous pointer lets a caller install its own object for a while and then
    // restore the old one. As nothing is owned here, an object must be uninstalled before it is
    // destroyed.
    IChatOpeners* previous = g_openers;
    g_openers = openers;
    return previous;
}

void openSingleChat(uint32_t uid)
{
    if (g_openers)
        g_openers->openSingleChat(uid);
}

void openGroupChat(const std::string& roomId, const QString& name, int option)
{
    if (g_openers)
        g_openers->openGroupChat(roomId, name, option);
}

void openDeviceChat()
{
    if (g_openers)
        g_openers->openDeviceChat();
}

void openAssistChat()
{
    if (g_openers)
        g_openers->openAssistChat();
}

void createGroupChat(const std::vector<uint32_t>& uids, uint32_t groupId)
{
    if (g_openers)
        g_openers->createGroupChat(uids, groupId);
}

void openGrpSendMsgWnd(uint32_t groupId)
{
    if (g_openers)
        g_openers->openGrpSendMsgWnd(groupId);
}

void showBulletinEditorWnd(const std::string& roomId, const QString& groupName)
{
    if (g_openers)
        g_openers->showBulletinEditorWnd(roomId, groupName);
}

// The result tells whether the room type is known, not whether a window opened: a group room gives
// true even with no openers installed. For single chats, name and option are not used.
bool openChatByRoomType(int roomType, const std::string& roomId, const QString& name, int option)
{
    switch (roomType) {
    case Orvan::ROOM_TYPE_CHAT:
        openSingleChat(IMBusinessMngr::GetSingleChatToUserId(roomId));
        return true;
    case Orvan::ROOM_TYPE_GROUPCHAT:
        openGroupChat(roomId, name, option);
        return true;
    case Orvan::ROOM_TYPE_BULLETIN:
        if (g_openers)
            g_openers->openBulletinChat(roomId, name, 0);
        return true;
    case Orvan::ROOM_TYPE_MYDEVICE:
        openDeviceChat();
        return true;
    case Orvan::ROOM_TYPE_MASSCHAT:
        if (g_openers)
            g_openers->openMassChat();
        return true;
    case Orvan::ROOM_TYPE_CUSTOMER_SERVICE:
        openAssistChat();
        return true;
    default:
        return false;
    }
}

QWidget* chatWndOfRoom(const std::string& roomId)
{
    return g_openers ? g_openers->chatWndOfRoom(roomId) : nullptr;
}
