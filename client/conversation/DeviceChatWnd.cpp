/*
 * Runs the one window for the user's own device room. A file-level pointer holds the instance
 * until the destructor clears it, which lets the next request build a new one. Text goes out
 * through the ownroom helpers, while a file goes straight to the core and is then entered in the
 * view and the session list. Send results come back later as a queued signal.
 */
#include "client/conversation/DeviceChatWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/chat/ChatBrowser.h"
#include "client/contacts/SessionModel.h"
#include "client/conversation/OwnRoomChat_p.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QPushButton>

namespace {

DeviceChatWnd* g_deviceWnd = nullptr;

} // namespace

DeviceChatWnd* DeviceChatWnd::instance(bool create)
{
    if (!g_deviceWnd && create)
        g_deviceWnd = new DeviceChatWnd();
    return g_deviceWnd;
}

DeviceChatWnd::DeviceChatWnd() : BaseChatWnd(Orvan::ROOM_TYPE_MYDEVICE)
{
    // A queued slot runs from the event loop, so a result emitted while sendFile is still at work
    // is handled after the message has been inserted into the view.
    connect(QtOrvanClient::instance(), &QtOrvanClient::msgSendResult, this,
            &DeviceChatWnd::slotEvent_msgSendResult, Qt::QueuedConnection);
    roomId = IMBusinessMngr::GetMyDeviceRoom();
    loadDescription(QStringLiteral(":/wnd/myDevice.xml"), false);
    setMinimumSize(570, 500);
    setWindowTitle(tr("我的手机"));
    QWidget* toolBar = insertChatArea(QStringLiteral(":/ui/myDeviceminitools.ui"));
    if (auto* history = toolBar ? toolBar->findChild<QPushButton*>(QStringLiteral("btnMsg")) : nullptr)
        history->hide();
    setupChatUi();
    connectChatSignals();
}

DeviceChatWnd::~DeviceChatWnd()
{
    // The pointer is cleared only by the window it refers to; left set, instance would hand out a
    // deleted window.
    if (g_deviceWnd == this)
        g_deviceWnd = nullptr;
}

bool DeviceChatWnd::sendMessage(int type, const QString& text, std::string& msgId, uint64_t& time)
{
    return ownroom::sendMessage(roomId, Orvan::ROOM_TYPE_MYDEVICE, type, text, msgId, time);
}

bool DeviceChatWnd::sendFile(QString file, std::string msgid, bool isSwitchOffLine)
{
    (void)msgid;
    (void)isSwitchOffLine;
    IMBusinessMngr* messaging = QtOrvanClient::instance()->IMMngr();
    if (!messaging)
        return false;
    // The core starts the upload; a refusal comes back as a failed send.
    const IMBusinessMngr::SendResult sent =
        messaging->SendFile(roomId, Orvan::ROOM_TYPE_MYDEVICE, file.toStdString());
    // The view and the session list both get the id and time the core returned, so they refer to
    // the same message.
    view->insertFileMsg(roomId, sent.first, file, double(sent.second), 1, false, true, 0);
    SessionModel::instance(true)->updateSession(roomId, Orvan::ROOM_TYPE_MYDEVICE, 0, 5, file, sent.second,
                                                sent.first, {}, {});
    return true;
}

void DeviceChatWnd::on_btnMsg_clicked() {}

void DeviceChatWnd::slotBrowserTrackEvent(int event, bool& handled)
{
    // The base class sees the event first; the card helper then runs whatever value handled was
    // given.
    BaseChatWnd::slotBrowserTrackEvent(event, handled);
    ownroom::openOwnCard(view, event);
}

void DeviceChatWnd::slotEvent_msgSendResult(std::string roomId, std::string msgId, bool bIsShowGrpRd,
                                            Orvan::ERROR_CODE errCode)
{
    (void)bIsShowGrpRd;
    // The parameter hides the member of the same name, so this-> is needed to pass the window's
    // own room beside the reported one.
    ownroom::showSendResult(view, this->roomId, roomId, msgId, errCode);
}
