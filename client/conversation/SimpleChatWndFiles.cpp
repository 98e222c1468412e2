// The single chat's files: offline through the file server, and files and
// folders offered to the peer directly.
#include "client/conversation/SimpleChatWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatBrowserActions.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/app/CoreManagers.h"
#include "client/conversation/ConversationCore_p.h"
#include "common/util/FsFileInfo.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QTextBlock>

bool SimpleChatWnd::sendFile(QString file, std::string msgid, bool isSwitchOffLine)
{
    // msgid matters only for a switch to offline: it names the earlier transfer's message. The new
    // one gets its own id from the core.
    if (isSwitchOffLine)
        dropEarlierFileMsg(msgid);
    IMBusinessMngr* core = managers::im();
    if (!core)
        return false;
    const IMBusinessMngr::SendResult sent = core->SendFile(roomId, Orvan::ROOM_TYPE_CHAT, file.toStdString());
    showOwnFile(sent.first, sent.second, file, false, true);
    return true;
}

bool SimpleChatWnd::sendP2PFile(QString file, std::string msgId, bool resend)
{
    if (resend)
        dropEarlierFileMsg(msgId);
    IMBusinessMngr* core = managers::im();
    if (!core)
        return false;
    const std::string path = file.toStdString();
    // The file's details are read before the offer and go with it; sendP2PFolder passes the path
    // alone.
    OHelper::fs::stcFileInfo info;
    OHelper::fs::GetFileInfo(path, info);
    const IMBusinessMngr::SendResult sent = core->SendP2PFile(roomId, Orvan::ROOM_TYPE_CHAT, path, info);
    showOwnFile(sent.first, sent.second, file, false, false);
    return true;
}

bool SimpleChatWnd::sendP2PFolder(QString folder, std::string msgId, bool resend)
{
    if (resend)
        dropEarlierFileMsg(msgId);
    IMBusinessMngr* core = managers::im();
    if (!core)
        return false;
    // The returned pair is the new message's id and time, used for both the view and the session
    // row.
    const IMBusinessMngr::SendResult sent =
        core->SendP2PFolder(roomId, Orvan::ROOM_TYPE_CHAT, folder.toStdString());
    showOwnFile(sent.first, sent.second, folder, true, false);
    return true;
}

// The newest paragraph of the message goes; the message leaves the store
// whether or not it was shown.
void SimpleChatWnd::dropEarlierFileMsg(const std::string& msgId)
{
    // Searched from the end, so the latest match is found first. The break is needed after the
    // removal, because block may no longer be a valid place to step back from.
    for (QTextBlock block = view->document()->lastBlock(); block.isValid(); block = block.previous()) {
        auto* data = dynamic_cast<TxBlockData*>(block.userData());
        if (data && isMsgBlockKind(data->kind) && data->msgId == msgId) {
            ChatBrowserActions::removeMsgBlock(view, block);
            break;
        }
    }
    if (IMBusinessMngr* core = managers::im())
        core->DeleteMsg(msgId);
}

void SimpleChatWnd::showOwnFile(const std::string& msgId, uint64_t time, const QString& path, bool isFolder,
                                bool isOffline)
{
    // A chat with oneself starts in state 1, since slotEvent_msgSendResult skips such chats and
    // would never move it from 0. The time goes to the view as a double, exact up to 2^53.
    view->insertFileMsg(roomId, msgId, path, static_cast<double>(time), peerIsSelf() ? 1 : 0, isFolder, isOffline,
                        0);
    // Files and folders, offline or direct, share session kind 5.
    updateSessionRow(5, path, msgId, time);
}

