/*
 * Turns the requests of the lists, the reminder popup and the message history into calls that open
 * the actual windows. Most methods pass straight on to a global function of the same name, while
 * others use a window's own accessor or run a modal dialog. The object keeps no state, so its
 * methods can be called in any order. The bulletin method does a little more, taking a title out
 * of the stored text first.
 */
#include "client/app/MainWndOpeners.h"

#include "client/app/AppMainFrame.h"
#include "client/app/ChatOpeners.h"
#include "client/app/ChatWndRegistry.h"
#include "client/app/MainWnd.h"
#include "client/app/ProfileCards.h"
#include "client/app/QtOrvanClient.h"
#include "client/conversation/BulletinDetailWnd.h"
#include "client/conversation/ModifySubjectWnd.h"
#include "client/dialogs/CardOpeners.h"
#include "client/dialogs/DelRosterWnd.h"
#include "client/dialogs/MsgValidationWnd.h"
#include "client/dialogs/RosterRequestWnd.h"
#include "client/pickers/MsgMgrWnd.h"
#include "core/messaging/IMBusinessMngr.h"

MainWndOpeners::MainWndOpeners() = default;

MainWndOpeners::~MainWndOpeners() = default;

bool MainWndOpeners::openChatByRoomType(int roomType, const std::string& roomId, const QString& name,
                                        bool ownName)
{
    // The leading "::" picks the global function. Without it the name would resolve to this
    // method, which would call itself without end; the same holds for the other forwarders here.
    return ::openChatByRoomType(roomType, roomId, name, ownName ? 1 : 0);
}

void MainWndOpeners::openDeviceChat()
{
    ::openDeviceChat();
}

QWidget* MainWndOpeners::findChatWnd(const std::string& roomId)
{
    return ::findChatWnd(roomId);
}

QWidget* MainWndOpeners::chatWndOfRoom(const std::string& roomId)
{
    return ::chatWndOfRoom(roomId);
}

void MainWndOpeners::openPersonalCard(uint32_t uid)
{
    ::openPersonalCard(uid, 0, 0);
}

void MainWndOpeners::showRoomHistory(int roomType, const std::string& roomId)
{
    MsgMgrWnd::openAtRoom(roomType, roomId);
}

void MainWndOpeners::modifySubject(QWidget* parent, const std::string& roomId, const QString& name)
{
    // The dialog lives on the stack and exec() returns once it is closed, so the caller waits. The
    // current name is filled in beforehand.
    ModifySubjectWnd rename(parent, roomId);
    rename.setSubject(name);
    rename.exec();
}

void MainWndOpeners::openSingleChat(uint32_t uid)
{
    ::openSingleChat(uid);
}

void MainWndOpeners::createGroupChat(const std::vector<uint32_t>& uids, uint32_t groupId)
{
    ::createGroupChat(uids, groupId);
}

void MainWndOpeners::openGrpSendMsgWnd(uint32_t groupId)
{
    ::openGrpSendMsgWnd(groupId);
}

void MainWndOpeners::showBulletinEditorWnd(const std::string& roomId, const QString& groupName)
{
    ::showBulletinEditorWnd(roomId, groupName);
}

// Text that decodes to a bulletin with a title is shown under that title. If the title is empty or
// there is no message manager, the text itself is used as it came.
bool MainWndOpeners::openBulletinDetail(int flag, const std::string& text, const std::string& msgId)
{
    // The history hands over the stored bulletin: its title names the window.
    QString title = QString::fromStdString(text);
    if (IMBusinessMngr* im = QtOrvanClient::instance()->IMMngr()) {
        const std::string decoded = im->HtmlCode2BulletinMsgDetail(text).title;
        if (!decoded.empty())
            title = QString::fromStdString(decoded);
    }
    return ::openBulletinDetail(flag, title, msgId);
}

void MainWndOpeners::openOrgCard(uint32_t rootGroupId, const QString& name)
{
    ::openOrgCard(rootGroupId, name);
}

void MainWndOpeners::openGrpCard(uint32_t groupId, const QString& name)
{
    ::openGrpCard(groupId, name);
}

void MainWndOpeners::openRosterRequest(uint32_t uid)
{
    ::openRosterRequest(uid);
}

void MainWndOpeners::showOrgInvite(uint32_t orgId)
{
    // Invitations and friend requests share a single validation window, created on first use.
    MsgValidationWnd::instance(true)->showOrgInvite(orgId);
}

void MainWndOpeners::showFriendRequest(uint32_t uid)
{
    MsgValidationWnd::instance(true)->showFriendRequest(uid);
}

void MainWndOpeners::confirmDelFriend(uint32_t uid)
{
    // The main window is the parent, and the call returns only after the user has closed the
    // dialog.
    DelRosterWnd confirmation(uid, appMainWnd());
    confirmation.exec();
}
