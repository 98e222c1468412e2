/*
 * Runs a group conversation window, both for an existing room and for one the server is still
 * creating. Both constructors connect the core's signals first and then build the widgets, menus
 * and chat signals through construct. While roomId is empty, messages and files are refused; after
 * that the member list decides whether the user may still send. What the core accepts is recorded
 * in the session list under the id and time it returned.
 */
#include "client/conversation/GroupChatWnd.h"

#include "client/app/ChatWndRegistry.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/AbstractViewEventFilter.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatTextEdit.h"
#include "client/contacts/MembListDelegate.h"
#include "client/contacts/MembListModel.h"
#include "client/contacts/SessionModel.h"
#include "client/app/CoreManagers.h"
#include "client/conversation/ConversationCore_p.h"
#include "client/conversation/GroupChatRules.h"
#include "client/conversation/RoomMsgSend_p.h"
#include "client/framework/Menu.h"
#include "client/framework/MyEventFliter.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QPushButton>

#include <memory>

namespace {

QPushButton* toolButton(const char* name, const QString& tip)
{
    auto* button = new QPushButton;
    button->setFixedSize(26, 22);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    // Clicking a tool button then leaves the keyboard focus where it was, for instance in the text
    // being typed.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

GroupChatWnd::GroupChatWnd(const std::string& room, const QString& roomName, int hasName)
    : BaseChatWnd(Orvan::ROOM_TYPE_GROUPCHAT), m_roomName(roomName), m_hasName(hasName > 0)
{
    // The slots are queued, so although they are connected before any widget exists, none runs
    // until control is back in the event loop.
    connectCoreSignals();
    // Must precede construct, because initUi takes an empty id to mean that the room is still
    // being created.
    roomId = room;
    construct();
}

GroupChatWnd::GroupChatWnd() : BaseChatWnd(Orvan::ROOM_TYPE_GROUPCHAT)
{
    connectCoreSignals();
    construct();
}

GroupChatWnd* GroupChatWnd::createRoom(const std::vector<uint32_t>& uids, uint32_t groupId)
{
    IMBusinessMngr* core = managers::im();
    if (!core)
        return nullptr;
    // The server may answer before this returns: the window is connected first.
    std::unique_ptr<GroupChatWnd> wnd(new GroupChatWnd);
    // A group id other than 0 creates the room from that group, and uids are then not sent to the
    // core; with 0 the room is made from uids. The room name is passed empty either way.
    wnd->m_reqId = groupId != 0 ? core->CreateRoomByGroup(std::string(), groupId)
                                : core->CreateRoom(std::string(), uids);
    // Without a request id no answer could be matched to this window, so the unique_ptr deletes it
    // on return.
    if (wnd->m_reqId.empty())
        return nullptr;
    wnd->setMemberIds(uids);
    // Up to here an early return frees the window; from here on the caller holds it.
    return wnd.release();
}

// The base takes the entry under the room id off the registry; a room still
// being created is entered under its request id.
GroupChatWnd::~GroupChatWnd()
{
    // The registry may already be gone, hence the null test. Comparing the entry with this keeps
    // the window from removing one that belongs to another window.
    ChatWndRegistry* registry = ChatWndRegistry::instance(false);
    if (registry && roomId.empty() && !m_reqId.empty() && registry->find(m_reqId) == this)
        registry->remove(m_reqId);
}

void GroupChatWnd::construct()
{
    // initUi comes first because the menu code looks up btnChatSet, which must exist by then. For
    // a room being created the title set at the end is still empty.
    initUi();
    createMemberMenu();
    createChatSetMenu();
    connectChatSignals();
    setWindowTitle(m_roomName);
}

void GroupChatWnd::connectCoreSignals()
{
    // Queued delivery copies the arguments, so a signal added here with a new argument type needs
    // that type registered with Qt's meta-object system.
    QtOrvanClient* client = QtOrvanClient::instance();
    connect(client, &QtOrvanClient::roomCreate, this, &GroupChatWnd::slotEvent_roomCreate,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::roomNameChanged, this, &GroupChatWnd::slotEvent_roomNameChanged,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::roomMemberChanged, this, &GroupChatWnd::slotEvent_roomMemberChanged,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::friendChanged, this, &GroupChatWnd::slotEvent_friendChanged,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::msgSendResult, this, &GroupChatWnd::slotEvent_msgSendResult,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::msgSentGrpRead, this, &GroupChatWnd::slotEvent_msgSentGrpRead,
            Qt::QueuedConnection);
}

void GroupChatWnd::initUi()
{
    // The widgets looked up by name further down exist only once the description and the chat area
    // are loaded, so both come before the lookups.
    loadDescription(QStringLiteral(":/wnd/multichat.xml"), false);
    for (const char* name : {"btnCloseChatWnd", "btnSendMsg"})
        if (QWidget* button = findChild<QWidget*>(QLatin1String(name)))
            new MyEventFliter(button);
    setMinimumSize(626, 546);

    QWidget* tools = insertChatArea();
    if (QWidget* remind = tools->findChild<QWidget*>(QStringLiteral("btnRemind")))
        remind->hide();
    auto* toolRow = qobject_cast<QHBoxLayout*>(tools->layout());
    // The positions count the items already in the row, so this insertion shifts the next one:
    // without the file button, the place given as 7 below would be 6.
    toolRow->insertWidget(3, toolButton("btnSendFile", tr("发送文件")));
    m_btnTaskAt = toolButton("btnTaskAt", tr("@ All"));
    toolRow->insertWidget(7, m_btnTaskAt);
    connect(m_btnTaskAt, &QPushButton::clicked, this, &GroupChatWnd::slotCallAll);
    setupPhraseMenu(tools);

    m_listMember = findChild<QListView*>(QStringLiteral("listMember"));
    // A view does not take ownership of its model or delegate, so each gets a parent that deletes
    // it: the window for the model, the list for the delegate.
    m_members = new MembListModel(this);
    m_listMember->setModel(m_members);
    m_listMember->setItemDelegate(new MembListDelegate(m_listMember));
    m_listMember->setAlternatingRowColors(true);
    m_labelRoomNum = findChild<QLabel*>(QStringLiteral("labelRoomNum"));

    setupChatUi();
    initMemberHover();
    // The room constructor has set its id by now, so the notice appears in a window made by
    // createRoom.
    if (roomId.empty())
        view->insertTipText(tr("正在创建群聊，请稍候..."), 0);
}

void GroupChatWnd::initMemberHover()
{
    // Made a child of the viewport because item rectangles are given in viewport coordinates. A
    // single widget is created, not one per row, and it starts hidden.
    m_removeWidget = new QWidget(m_listMember->viewport());
    m_removeWidget->setStyleSheet(QStringLiteral("background:transparent"));
    auto* row = new QHBoxLayout(m_removeWidget);
    row->setContentsMargins(0, 0, 5, 0);
    auto* remove = new QPushButton(m_removeWidget);
    remove->setObjectName(QStringLiteral("btnDelListMemb"));
    remove->setFixedSize(14, 14);
    remove->setFocusPolicy(Qt::NoFocus);
    row->addWidget(remove, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_removeWidget->hide();
    m_hoverFilter = new AbstractViewEventFilter(m_listMember, 3);
    // A key reported by the filter takes the same path as a double click on the member.
    connect(m_hoverFilter, &AbstractViewEventFilter::keyEntered, this,
            &GroupChatWnd::on_listMember_doubleClicked);
    // A direct connection makes showItemWidget run inside the filter's emit, so its work is done
    // when the emit returns, unlike the queued core slots.
    connect(m_hoverFilter, &AbstractViewEventFilter::itemWidgetShow, this, &GroupChatWnd::showItemWidget,
            Qt::DirectConnection);
}

void GroupChatWnd::createMemberMenu()
{
    m_memberMenu = new Menu(this);
    connect(m_memberMenu->addAction(tr("发送消息")), &QAction::triggered, this,
            &GroupChatWnd::slotSingleChat);
    m_memberMenu->addSeparator();
    connect(m_memberMenu->addAction(tr("查看名片")), &QAction::triggered, this,
            &GroupChatWnd::slotShowProfile);
    connect(m_memberMenu->addAction(tr("@ TA")), &QAction::triggered, this, &GroupChatWnd::slotCallTA);
    connect(m_memberMenu->addAction(tr("加为好友")), &QAction::triggered, this, &GroupChatWnd::slotAddFriend);
    connect(m_memberMenu->addAction(tr("从本群移除")), &QAction::triggered, this,
            &GroupChatWnd::slotRemoveMemb);
}

void GroupChatWnd::createChatSetMenu()
{
    m_chatSetMenu = new Menu(this);
    connect(m_chatSetMenu->addAction(tr("修改群成员")), &QAction::triggered, this,
            &GroupChatWnd::slotEditRoomMemb);
    QAction* quiet = m_chatSetMenu->addAction(tr("消息免打扰"));
    quiet->setCheckable(true);
    // toggled fires whenever the check mark changes, also from code and not just on a click. Code
    // that only brings the mark up to date must block the signal if slotDontDisturb is not to run.
    connect(quiet, &QAction::toggled, this, &GroupChatWnd::slotDontDisturb);
    m_chatSetMenu->addSeparator();
    connect(m_chatSetMenu->addAction(tr("退出该群")), &QAction::triggered, this,
            &GroupChatWnd::slotExitGroup);
    // aboutToShow is emitted before each opening, so the slot can still adjust the actions before
    // the user sees them.
    connect(m_chatSetMenu, &QMenu::aboutToShow, this, &GroupChatWnd::slotSetMenuShow);
    // setMenu does not pass ownership to the button; the menu was created with the window as its
    // parent.
    if (auto* chatSet = findChild<QPushButton*>(QStringLiteral("btnChatSet")))
        chatSet->setMenu(m_chatSetMenu);
}

bool GroupChatWnd::isMember(uint32_t uid) const
{
    // Answers false as long as initUi has not created the model.
    return m_members && m_members->hasMember(uid);
}

bool GroupChatWnd::canSendMsg()
{
    if (!BaseChatWnd::canSendMsg())
        return false;
    // Checked before membership, so a user whose room is still being created is told to wait and
    // not that he was removed.
    if (roomId.empty()) {
        showTip(103, tr("正在创建群聊，无法发送消息，请稍候。"));
        return false;
    }
    // Membership is read from the list model, so a list that has not been filled yet reads the
    // same as having been removed.
    if (isMember(User::instance(true)->uid))
        return true;
    showTip(100, tr("您已经被移出该群，无法发送消息。"));
    return false;
}

bool GroupChatWnd::canTransferFile(bool sending)
{
    if (!BaseChatWnd::canTransferFile(sending))
        return false;
    // Files of a room still being created would go to no room.
    if (roomId.empty()) {
        showTip(103, tr("正在创建群聊，无法发送文件，请稍候。"));
        return false;
    }
    if (isMember(User::instance(true)->uid))
        return true;
    // The sending flag changes only the wording; both directions are refused alike.
    showTip(102, sending ? tr("您已经被移出该群，无法发送文件。") : tr("您已经被移出该群，无法接受文件。"));
    return false;
}

bool GroupChatWnd::sendMessage(int type, const QString& text, std::string& msgId, uint64_t& time)
{
    IMBusinessMngr::SendResult sent;
    // The mentioned users travel with the message; on failure msgId and time are left untouched.
    if (!sendRoomMsg(roomId, Orvan::ROOM_TYPE_GROUPCHAT, type, text, mentionIds, sent))
        return false;
    msgId = sent.first;
    time = sent.second;
    // A send without an id counts as failed and does not reach the session list. By now msgId and
    // time have been overwritten.
    if (msgId.empty())
        return false;
    // The session list is updated only if its model exists; its absence does not make the send
    // fail.
    if (SessionModel* sessions = SessionModel::instance(false))
        sessions->updateSession(roomId, 0, 0, type, text, time, msgId, {}, {});
    return true;
}

bool GroupChatWnd::sendFile(QString file, std::string, bool)
{
    IMBusinessMngr* core = managers::im();
    // The room is tested here as well, so a call that did not go through canTransferFile sends
    // nothing without a room.
    if (!core || roomId.empty())
        return false;
    const IMBusinessMngr::SendResult sent =
        core->SendFile(roomId, Orvan::ROOM_TYPE_GROUPCHAT, file.toStdString());
    // Tested before the view is touched, so a refused file leaves no entry there or in the session
    // list.
    if (sent.first.empty())
        return false;
    view->insertFileMsg(roomId, sent.first, file, sent.second, 1, false, true, 0);
    if (SessionModel* sessions = SessionModel::instance(false))
        sessions->updateSession(roomId, 0, 0, 5, file, sent.second, sent.first, {}, {});
    return true;
}
