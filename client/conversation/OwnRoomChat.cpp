#include "client/conversation/OwnRoomChat_p.h"

#include "client/app/ProfileCards.h"
#include "client/app/User.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatTextEdit.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxTracker.h"
#include "client/contacts/SessionModel.h"
#include "client/conversation/RoomMsgSend_p.h"
#include "client/framework/BaseWnd.h"
#include "client/framework/UiLoader.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QSplitter>
#include <QVBoxLayout>

namespace ownroom {

Panes buildPanes(BaseWnd& wnd, const QString& toolBarForm)
{
    Panes panes;
    auto* chatArea = wnd.findChild<QVBoxLayout*>(QStringLiteral("chatArea"));
    if (!chatArea)
        return panes;
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(1);
    chatArea->insertWidget(0, splitter);
    panes.view = new ChatBrowser(splitter);
    panes.view->setStyleSheet(QStringLiteral("background-color:#fcfcfc;"));
    auto* lower = new QWidget(splitter);
    lower->setStyleSheet(QStringLiteral("background-color:white;"));
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(0);
    splitter->addWidget(panes.view);
    splitter->addWidget(lower);
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, false);
    splitter->setStretchFactor(0, 1);
    splitter->setSizes({0, 110});
    panes.toolBar = loadUiWidget(toolBarForm);
    if (panes.toolBar)
        lowerLayout->addWidget(panes.toolBar);
    panes.input = new ChatTextEdit(lower);
    lowerLayout->addWidget(panes.input);
    return panes;
}

bool sendMessage(const std::string& roomId, Orvan::ROOM_TYPE type, int kind, const QString& text,
                 std::string& msgId, uint64_t& time)
{
    IMBusinessMngr::SendResult sent;
    if (!sendRoomMsg(roomId, type, kind, text, {}, sent))
        return false;
    msgId = sent.first;
    time = sent.second;
    SessionModel::instance(true)->updateSession(roomId, type, 0, kind, text, time, msgId, {}, {});
    return true;
}

void openOwnCard(ChatBrowser* view, int event)
{
    if (!view || event != TxTracker::ButtonClick || view->trackedButtonId() != TxBlockData::AvatarButtonId)
        return;
    const auto* data = static_cast<const TxBlockData*>(view->trackedBlock().userData());
    const User* user = User::instance(false);
    if (data && user && data->senderUid == user->uid)
        openPersonalCard(user->uid, 0, 0);
}

void showSendResult(ChatBrowser* view, const std::string& windowRoom, const std::string& roomId,
                    const std::string& msgId, Orvan::ERROR_CODE errCode)
{
    if (view && roomId == windowRoom)
        view->setMsgState(msgId, errCode == Orvan::OK ? 0 : -1);
}

} // namespace ownroom
