/*
 * Drives a one-to-one chat window from three sides: queued core signals, clicks in the window and
 * changes of the session model. The constructor derives the room id from the peer, builds the
 * form, tool bar and peer panel, and then connects the view's links. Slots that carry a uid or a
 * room id compare it with m_peer or roomId before they touch the panel, the title or a message's
 * mark, because the signals are not addressed to one window. Presence lives in two flags: status
 * signals set them, an outage clears them, and a login or the window's activation asks for them
 * again.
 */
#include "client/conversation/SimpleChatWnd.h"

#include "client/app/ProfileCards.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatTextEdit.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxTracker.h"
#include "client/contacts/FriendModel.h"
#include "client/contacts/SessionData.h"
#include "client/contacts/SessionModel.h"
#include "client/conversation/PeerPanel.h"
#include "client/dialogs/RosterRequestWnd.h"
#include "client/framework/Menu.h"
#include "client/framework/MyEventFliter.h"
#include "client/framework/UsrDefBtn.h"
#include "client/framework/WndAnimation.h"
#include "client/pickers/RoomInviteWnd.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/UserMngr.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextCursor>
#include <QLayout>

namespace {

QtOrvanClient* client()
{
    return QtOrvanClient::instance();
}

} // namespace

SimpleChatWnd::SimpleChatWnd(uint32_t peerUid) : BaseChatWnd(Orvan::ROOM_TYPE_CHAT), m_peer(peerUid)
{
    // The slots use m_panel, which is made only in initUi. Connecting first works because the
    // connections are queued: a slot runs from the event loop, not inside the emit.
    connectCoreSignals();
    roomId = IMBusinessMngr::GetRoomIdForSingleChat(m_peer);
    initUi();
    connectChatSignals();
    connect(view, &QTextBrowser::anchorClicked, this, &SimpleChatWnd::slotAnchorClicked);
    connect(SessionModel::instance(true), &SessionModel::dataUpdated, this, &SimpleChatWnd::slotSessionUpdated);
}

// The base takes the room out of the registry.
SimpleChatWnd::~SimpleChatWnd() = default;

void SimpleChatWnd::connectCoreSignals()
{
    // Queued calls run in the window's thread with copies of the arguments, and Qt drops those
    // still waiting when the window is deleted. The argument types must be known to Qt's meta-type
    // system, so a new signal with a new type needs that too.
    QtOrvanClient* core = client();
    connect(core, &QtOrvanClient::userStatus, this, &SimpleChatWnd::slotEvent_userStatus, Qt::QueuedConnection);
    connect(core, &QtOrvanClient::offline, this, &SimpleChatWnd::slotEvent_offline, Qt::QueuedConnection);
    connect(core, &QtOrvanClient::msgSendResult, this, &SimpleChatWnd::slotEvent_msgSendResult,
            Qt::QueuedConnection);
    connect(core, &QtOrvanClient::msgSentLastRead, this, &SimpleChatWnd::slotEvent_msgSentLastRead,
            Qt::QueuedConnection);
    connect(core, &QtOrvanClient::friendChanged, this, &SimpleChatWnd::slotEvent_friendChanged,
            Qt::QueuedConnection);
    connect(core, &QtOrvanClient::userInfoUpdate, this, &SimpleChatWnd::slotEvent_userInfoUpdate,
            Qt::QueuedConnection);
    connect(core, &QtOrvanClient::userNameChanged, this, &SimpleChatWnd::slotEvent_userNameChanged,
            Qt::QueuedConnection);
    connect(core, &QtOrvanClient::userPhotoUpdate, this, &SimpleChatWnd::slotEvent_userPhotoUpdate,
            Qt::QueuedConnection);
    connect(core, &QtOrvanClient::remindMsg, this, &SimpleChatWnd::slotEvent_remindMsg, Qt::QueuedConnection);
}

void SimpleChatWnd::initUi()
{
    // The form comes first: the buttons below are looked up in it by object name, so the names
    // here and in the XML have to match.
    loadDescription(QStringLiteral(":/wnd/chat.xml"), false);
    for (const char* name : {"btnCloseChatWnd", "btnSendMsg"})
        new MyEventFliter(findChild<QPushButton*>(QLatin1String(name)));
    setMinimumSize(626, 546);

    setupToolBar(insertChatArea());
    setupChatUi();
    initPeerPanel();
}

// The tool bar's send-file and reminder buttons, and the input under it.
void SimpleChatWnd::setupToolBar(QWidget* toolBar)
{
    m_sendFileButton = new UsrDefBtn(UsrDefBtn::SendFile, nullptr);
    m_sendFileButton->setFixedSize(36, 22);
    m_sendFileButton->setObjectName(QStringLiteral("btnSendFile"));
    m_sendFileButton->setToolTip(tr("发送文件（夹）"));
    // The button is made without a parent; inserting it at index 3, the fourth place of the row,
    // makes the tool bar its parent.
    if (auto* row = qobject_cast<QHBoxLayout*>(toolBar->layout()))
        row->insertWidget(3, m_sendFileButton);
    connect(m_sendFileButton, &UsrDefBtn::signalFstBtnClicked, this, &SimpleChatWnd::on_btnSendFile_clicked);
    connect(m_sendFileButton, &UsrDefBtn::signalSndBtnClicked, this, &SimpleChatWnd::on_btnSendFile_clicked);
    // Decided once, at construction: a chat with oneself has no reminder button. Without a User
    // object peerIsSelf is false and the button stays.
    if (auto* remind = toolBar->findChild<QPushButton*>(QStringLiteral("btnRemind")))
        remind->setVisible(!peerIsSelf());
    setupPhraseMenu(toolBar);
}

void SimpleChatWnd::initPeerPanel()
{
    m_panel = new PeerPanel(form(), m_peer);
    Orvan::UserInfo info;
    // Without a user manager info keeps its empty strings; slotEvent_userInfoUpdate can fill in
    // name and number later.
    if (UserMngr* users = client()->UsrMngr())
        users->GetUserInfo(m_peer, info, true);
    setPeerInfo(QString::fromStdString(info.name), QString::fromStdString(info.mobile));
    m_panel->showPhoto();
    connect(m_panel->createGroupAction(), &QAction::triggered, this, &SimpleChatWnd::slotCreateGrpChat);
    connect(m_panel->noDisturbAction(), &QAction::toggled, this, &SimpleChatWnd::slotMsgNoDisturb);
    connect(m_panel->chatSetMenu(), &QMenu::aboutToShow, this, &SimpleChatWnd::slotSetMenuShow);
    // Matches the initial false of both presence flags until the first userStatus signal for the
    // peer.
    m_panel->showPresence(false, false);
}

void SimpleChatWnd::setPeerInfo(const QString& name, const QString& mobile)
{
    showPeerName(name, true);
    m_panel->showMobile(mobile);
}

// The one place that changes m_peerName, so title, title button and panel stay in step;
// slotCreateGrpChat later hands the same name to the picker.
void SimpleChatWnd::showPeerName(const QString& name, bool elide)
{
    m_peerName = name;
    setWindowTitle(name);
    // A button takes a single & as the mark of a shortcut key, so it is doubled: "A&B" is set as
    // "A&&B" and shows as "A&B". The replacement works on a copy, and the panel below gets the
    // plain name.
    if (titleButton)
        titleButton->setText(QString(name).replace('&', QStringLiteral("&&")));
    m_panel->showName(name, elide);
}

// Friends are looked up first; without an organisation manager only they count as known.
bool SimpleChatWnd::peerIsKnown() const
{
    if (FriendModel::instance(true)->findFriend(m_peer))
        return true;
    OrganizationMngr* orgs = client()->OrgMngr();
    return orgs && orgs->IsUserInLocalOrgs(m_peer);
}

bool SimpleChatWnd::peerIsSelf() const
{
    const User* user = User::instance(false);
    return user && user->uid == m_peer;
}

// Asking has a visible effect: for a stranger each call adds the tip with the request link to the
// view. A refusal by the base comes first and adds no tip here.
bool SimpleChatWnd::canSendMsg()
{
    if (!BaseChatWnd::canSendMsg())
        return false;
    if (peerIsKnown())
        return true;
    view->insertVerifyTip(tr("您还不是他(她)的好友，请先发送好友验证请求，对方验证通过后才能聊天。 发送验证请求"),
                          tr("发送验证请求"));
    return false;
}

// Only the PC counts. A peer signed in on the phone alone gives false here, although the panel
// shows that presence and event() does not ask again for him.
bool SimpleChatWnd::isPeerOnline()
{
    return m_peerOnPc;
}

// Nothing is returned: the flags change only in slotEvent_userStatus and slotEvent_offline, so a
// caller can't read a fresh state right after this call.
void SimpleChatWnd::queryPeerStatus()
{
    if (roomType != Orvan::ROOM_TYPE_CHAT)
        return;
    if (UserMngr* users = client()->UsrMngr())
        users->GetUserStatusByRoomid(roomId);
}

void SimpleChatWnd::slotAnchorClicked(const QUrl& link)
{
    (void)link;
    // The link's address is not used. The anchor name at the view's text cursor decides, so a link
    // without the name "verify" does nothing here.
    if (view->textCursor().charFormat().anchorNames().contains(QStringLiteral("verify")))
        openRosterRequest(m_peer);
}

void SimpleChatWnd::slotEvent_userStatus(uint uid, bool bisPcAble, bool bisPhoneAble)
{
    if (uid != m_peer)
        return;
    m_peerOnPc = bisPcAble;
    m_peerOnPhone = bisPhoneAble;
    m_panel->showPresence(m_peerOnPc, m_peerOnPhone);
}

// Without the server the peer's presence is not known: he is not shown online
// until the session is back and answers again.
void SimpleChatWnd::slotEvent_offline(Orvan::OFFLINE)
{
    m_peerOnPc = false;
    m_peerOnPhone = false;
    m_panel->showPresence(false, false);
}

void SimpleChatWnd::slotEvent_login(int errCode)
{
    BaseChatWnd::slotEvent_login(errCode);
    // The outage cleared both flags, so a successful login has to ask again; a failed one leaves
    // them as they are.
    if (errCode == 0)
        queryPeerStatus();
}

// A peer shown offline may have come back since (after an outage of the
// server the clients sign in again one after another): the user looking
// again asks again.
bool SimpleChatWnd::event(QEvent* event)
{
    // With either flag set nothing is asked, so switching between windows costs a query only for a
    // peer shown offline.
    if (event->type() == QEvent::WindowActivate && !m_peerOnPc && !m_peerOnPhone)
        queryPeerStatus();
    return BaseChatWnd::event(event);
}

void SimpleChatWnd::slotEvent_msgSendResult(std::string roomId, std::string msgId, bool bIsShowGrpRd,
                                            Orvan::ERROR_CODE errCode)
{
    (void)bIsShowGrpRd;
    // The parameter hides the member, hence this->roomId; without it the test would compare the
    // parameter with itself. In a chat with oneself results are skipped, as showOwnFile gives such
    // files state 1 from the start.
    if (roomId != this->roomId || peerIsSelf())
        return;
    view->setMsgState(msgId, errCode == Orvan::OK ? 1 : -1);
}

void SimpleChatWnd::slotEvent_msgSentLastRead(std::string roomId, std::string msgId)
{
    if (roomId == this->roomId)
        view->setMsgStateExclusive(msgId, 2);
}

void SimpleChatWnd::slotEvent_remindMsg(std::string roomId)
{
    // A room id may carry a suffix after a slash, which is cut off: "abc/7" is compared as "abc".
    // Without a slash find gives npos and substr keeps the whole id.
    if (roomId.substr(0, roomId.find('/')) == this->roomId)
        shakeWindow(this, pos());
}

void SimpleChatWnd::slotSessionUpdated(const std::string& roomId)
{
    if (roomId != this->roomId)
        return;
    // The signal brings only the room id, so the row is looked up for its text; if there is none,
    // no tip appears.
    if (SessionData* session = SessionModel::instance(true)->findSession(roomId))
        view->insertTipText(session->text, 0);
}

void SimpleChatWnd::slotEvent_userInfoUpdate(Orvan::UserInfo info, int errCode)
{
    if (errCode == 0 && info.uid == m_peer)
        setPeerInfo(QString::fromStdString(info.name), QString::fromStdString(info.mobile));
}

void SimpleChatWnd::slotEvent_friendChanged(Orvan::DATA_CHANGE_TYPE type, Orvan::FriendInfo info,
                                            bool onlySignature)
{
    // A change of the signature alone touches nothing shown here, and additions or removals of
    // friends are not handled.
    if (type == Orvan::DATA_CHANGED && info.uid == m_peer && !onlySignature)
        setPeerInfo(QString::fromStdString(info.name), QString());
}

void SimpleChatWnd::slotEvent_userNameChanged(uint uid, std::string name)
{
    // An empty name is ignored, so the title can't go blank. The mobile number stays as shown.
    if (uid == m_peer && !name.empty())
        showPeerName(QString::fromStdString(name), false);
}

void SimpleChatWnd::slotEvent_userPhotoUpdate(uint uid, int errCode)
{
    if (uid == m_peer && errCode == 0)
        m_panel->showPhoto();
}

void SimpleChatWnd::slotAvatarUpdate(uint uid)
{
    // The base gets the update for every uid, before the peer test. The panel itself is redrawn in
    // slotEvent_userPhotoUpdate, not here.
    BaseChatWnd::slotAvatarUpdate(uid);
    if (uid != m_peer)
        return;
    if (UserMngr* users = client()->UsrMngr())
        users->GetUserPhotoPath(m_peer, true);
}

void SimpleChatWnd::on_btnMemberName_clicked()
{
    openPersonalCard(m_peer, 0, 0);
}

void SimpleChatWnd::on_btnTitle_clicked()
{
    openPersonalCard(m_peer, 0, 0);
}

void SimpleChatWnd::on_btnMsg_clicked()
{
    showMsgHistory(Orvan::ROOM_TYPE_CHAT, roomId);
}

void SimpleChatWnd::on_btnFlex_clicked()
{
    toggleSidePanel(QStringLiteral("userInfoWnd"));
}

void SimpleChatWnd::slotBrowserTrackEvent(int event, bool& handled)
{
    BaseChatWnd::slotBrowserTrackEvent(event, handled);
    if (event != TxTracker::ButtonClick || view->trackedButtonId() != TxBlockData::AvatarButtonId)
        return;
    // A block without user data gives null here. The uid is taken from the clicked message, so the
    // card is its sender's and not always the peer's.
    auto* data = dynamic_cast<TxBlockData*>(view->trackedBlock().userData());
    if (data && isMsgBlockKind(data->kind))
        openPersonalCard(data->senderUid, 0, 0);
}

void SimpleChatWnd::slotCreateGrpChat()
{
    const User* user = User::instance(false);
    if (!user || !user->loggedIn) {
        showTip(2, tr("您已经处于离线状态，无法发送邀请，请上线后重新尝试。"));
        return;
    }
    RoomInviteWnd picker(this, tr("创建群聊"), std::string());
    // The peer has to be added before exec, which blocks in its own event loop until the picker
    // closes.
    picker.addInvitee(m_peer, m_peerName);
    picker.exec();
}

void SimpleChatWnd::slotMsgNoDisturb(bool checked)
{
    // The core keeps the opposite sense: do-not-disturb checked means alert false. toggled also
    // fires when code changes the check mark, not just on a click.
    if (IMBusinessMngr* messaging = client()->IMMngr())
        messaging->SetRoomAlert(roomId, !checked);
    SessionModel::instance(true)->setRoomMuted(roomId, checked);
}

void SimpleChatWnd::slotSetMenuShow()
{
    // Read anew each time the menu opens, since friendship, login and alert setting can change in
    // between. Without the messaging manager do-not-disturb is passed as off.
    const User* user = User::instance(false);
    const bool allowed = peerIsKnown() && user && user->loggedIn;
    IMBusinessMngr* messaging = client()->IMMngr();
    m_panel->updateChatSetMenu(allowed, messaging && !messaging->GetRoomAlert(roomId));
}

void SimpleChatWnd::on_btnRemind_clicked()
{
    std::string msgId;
    uint64_t time = 0;
    // The view gets the reminder only when sendMessage returned an id; the focus goes back to the
    // input in either case.
    if (sendMessage(10, tr("再次提醒"), msgId, time))
        view->insertReminderMsg(msgId, static_cast<int64_t>(time));
    input->setFocus();
}
