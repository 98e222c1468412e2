/*
 * Shows the customer service room in a window that exists at most once through instance(). The
 * constructor sets the room id, loads the form and connects the base's signals; sending, send
 * results and card clicks are handed to the ownroom helpers together with this room's id or view.
 */
#include "client/conversation/AssistChatWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/chat/ChatBrowser.h"
#include "client/conversation/OwnRoomChat_p.h"
#include "core/messaging/IMBusinessMngr.h"

namespace {

AssistChatWnd* g_assistWnd = nullptr;

} // namespace

AssistChatWnd* AssistChatWnd::instance(bool create)
{
    if (!g_assistWnd && create)
        g_assistWnd = new AssistChatWnd();
    return g_assistWnd;
}

AssistChatWnd::AssistChatWnd() : BaseChatWnd(Orvan::ROOM_TYPE_CUSTOMER_SERVICE)
{
    // Queued, so a result is handled from the event loop and not in the middle of the emit.
    connect(QtOrvanClient::instance(), &QtOrvanClient::msgSendResult, this,
            &AssistChatWnd::slotEvent_msgSendResult, Qt::QueuedConnection);
    roomId = IMBusinessMngr::GetCustomerService();
    loadDescription(QStringLiteral(":/wnd/mySevice.xml"), false);
    setMinimumSize(570, 500);
    insertChatArea(QStringLiteral(":/ui/mySeviceminitools.ui"));
    setupChatUi();
    connectChatSignals();
    setAcceptDrops(false);
}

AssistChatWnd::~AssistChatWnd()
{
    // Clears the pointer so that the next instance(true) builds a new window instead of returning
    // a destroyed one.
    if (g_assistWnd == this)
        g_assistWnd = nullptr;
}

bool AssistChatWnd::sendMessage(int type, const QString& text, std::string& msgId, uint64_t& time)
{
    return ownroom::sendMessage(roomId, Orvan::ROOM_TYPE_CUSTOMER_SERVICE, type, text, msgId, time);
}

void AssistChatWnd::on_btnMsg_clicked() {}

void AssistChatWnd::slotBrowserTrackEvent(int event, bool& handled)
{
    BaseChatWnd::slotBrowserTrackEvent(event, handled);
    ownroom::openOwnCard(view, event);
}

void AssistChatWnd::slotEvent_msgSendResult(std::string roomId, std::string msgId, bool bIsShowGrpRd,
                                            Orvan::ERROR_CODE errCode)
{
    (void)bIsShowGrpRd;
    // The parameter hides the member: this->roomId is the window's room, roomId the one the result
    // is for.
    ownroom::showSendResult(view, this->roomId, roomId, msgId, errCode);
}
