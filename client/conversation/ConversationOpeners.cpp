/*
 * Turns requests to open a conversation into a visible window. Single, group and bulletin chats go
 * through showChatWnd, which raises the window registered for the room or creates, registers and
 * shows a new one before its read state is updated. The device and assist chats are single
 * instances outside the registry and are marked read on each request. A group still being created
 * has no room id yet, so its window is registered under the request id instead.
 */
#include "client/conversation/ConversationOpeners.h"

#include "client/app/ChatWndRegistry.h"
#include "client/app/QtOrvanClient.h"
#include "client/contacts/MsgRemindModel.h"
#include "client/contacts/SessionModel.h"
#include "client/conversation/AnnounceWnd.h"
#include "client/conversation/AssistChatWnd.h"
#include "client/conversation/BulletinEditorWnd.h"
#include "client/conversation/DeviceChatWnd.h"
#include "client/conversation/GroupChatWnd.h"
#include "client/conversation/GrpSendMsgWnd.h"
#include "client/conversation/ReadGrpSendMsgWnd.h"
#include "client/conversation/SimpleChatWnd.h"
#include "client/framework/BaseWnd.h"
#include "core/messaging/IMBusinessMngr.h"

QWidget* ConversationOpeners::showChatWnd(const std::string& roomId, const std::function<BaseWnd*()>& create,
                                          const std::function<void()>& opened)
{
    // Without an id there is no key to find or register a window under, so create is not even
    // called.
    if (roomId.empty())
        return nullptr;
    if (QWidget* open = findChatWnd(roomId)) {
        // The registry answers a plain QWidget, so the cast decides how it is raised. The opened
        // callback is skipped on this path.
        if (auto* wnd = qobject_cast<BaseWnd*>(open))
            wnd->showWindow(true);
        else
            open->show();
        return open;
    }
    // Calling an empty std::function would throw, hence the test before the call.
    BaseWnd* wnd = create ? create() : nullptr;
    if (!wnd)
        return nullptr;
    // Registered before it is shown, so a lookup made while showWindow runs can already find the
    // window.
    registerChatWnd(roomId, wnd);
    wnd->showWindow(true);
    if (opened)
        opened();
    return wnd;
}

namespace {

// The room of a newly opened window: read, and its reminder gone.
void markRead(const std::string& roomId)
{
    SessionModel::instance(true)->markRoomRead(roomId);
    MsgRemindModel::instance(true)->removeRoomRemind(roomId);
}

// The singletons are not registered; each request shows the window (which
// reads its first page when new) and then marks its room read.
void showOwnRoomWnd(BaseWnd* wnd, const std::string& roomId)
{
    wnd->showWindow(true);
    markRead(roomId);
}

} // namespace

void ConversationOpeners::openSingleChat(uint32_t uid)
{
    // The id is derived from the uid, which lets showChatWnd find a window already open for that
    // user. The lambdas capture by reference, which holds because showChatWnd runs them before it
    // returns and keeps neither.
    const std::string roomId = IMBusinessMngr::GetRoomIdForSingleChat(uid);
    // A new window's room is read and its reminder gone; an open one is only raised.
    showChatWnd(
        roomId, [&]() -> BaseWnd* { return new SimpleChatWnd(uid); }, [&] { markRead(roomId); });
}

void ConversationOpeners::openGroupChat(const std::string& roomId, const QString& name, int option)
{
    showChatWnd(roomId, [&]() -> BaseWnd* {
        auto* wnd = new GroupChatWnd(roomId, name, option);
        std::vector<std::pair<uint32_t, std::string>> members;
        if (IMBusinessMngr* messaging = QtOrvanClient::instance()->IMMngr())
            messaging->GetRoomMemberList(roomId, members);
        // The members are handed over before showChatWnd registers and shows the window. Without a
        // messaging manager the list is passed empty.
        wnd->setMembers(members);
        return wnd;
    }, [&] {
        // A group takes two steps more than markRead: its session is brought up to date first, and
        // its mentions are cleared.
        SessionModel* sessions = SessionModel::instance(true);
        sessions->updateRoomIfNeeded(roomId);
        sessions->markRoomRead(roomId);
        sessions->clearMentions(roomId);
        MsgRemindModel::instance(true)->removeRoomRemind(roomId);
    });
}

void ConversationOpeners::openBulletinChat(const std::string& roomId, const QString& name, int option)
{
    (void)option;
    showChatWnd(
        roomId, [&]() -> BaseWnd* { return new AnnounceWnd(roomId, name); }, [&] { markRead(roomId); });
}

void ConversationOpeners::openDeviceChat()
{
    showOwnRoomWnd(DeviceChatWnd::instance(true), IMBusinessMngr::GetMyDeviceRoom());
}

void ConversationOpeners::openAssistChat()
{
    showOwnRoomWnd(AssistChatWnd::instance(true), IMBusinessMngr::GetCustomerService());
}

void ConversationOpeners::openMassChat()
{
    ReadGrpSendMsgWnd* wnd = ReadGrpSendMsgWnd::instance(true);
    wnd->showNormal();
    wnd->raise();
}

// The room has no name of its own: its window is titled by its members.
void ConversationOpeners::createGroupChat(const std::vector<uint32_t>& uids, uint32_t groupId)
{
    // Null when there is no messaging manager or the core gave no request id; nothing is
    // registered then.
    GroupChatWnd* wnd = GroupChatWnd::createRoom(uids, groupId);
    if (!wnd)
        return;
    // The GroupChatWnd destructor takes this key off again if the window goes before its room has
    // an id.
    registerChatWnd(wnd->requestId(), wnd);
    wnd->showWindow(true);
}

void ConversationOpeners::openGrpSendMsgWnd(uint32_t groupId)
{
    // Each call makes another window, starting with an empty recipient list.
    auto* wnd = new GrpSendMsgWnd(groupId, RecipientList());
    wnd->showNormal();
    wnd->raise();
}

void ConversationOpeners::showBulletinEditorWnd(const std::string& roomId, const QString& groupName)
{
    BulletinEditorWnd::showFor(roomId, groupName);
}

QWidget* ConversationOpeners::chatWndOfRoom(const std::string& roomId)
{
    // The two own rooms come first because the registry does not know their windows. Passing false
    // keeps a mere query from building the device window, so the answer is null when none is open.
    if (roomId == IMBusinessMngr::GetMyDeviceRoom())
        return DeviceChatWnd::instance(false);
    if (roomId == IMBusinessMngr::GetCustomerService())
        return AssistChatWnd::instance(false);
    return findChatWnd(roomId);
}
