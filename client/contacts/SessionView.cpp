/*
 * Joins the session list widget to the session model and turns clicks, keys and menu commands into
 * window openings and core calls. Core events come queued from QtOrvanClient and have no effect
 * until setupUi has found the list and obtained the model. A row travels as a SessionData pointer
 * read through the display role; commands get theirs from chosenSession, which prefers the room of
 * an open context menu to the current row. Where a command makes several calls or waits for an
 * answer, it copies the room id first, since the row may change meanwhile.
 */
#include "client/contacts/SessionView.h"

#include "client/app/User.h"
#include "client/chat/AbstractViewEventFilter.h"
#include "client/chat/ChatMsgItem.h"
#include "client/contacts/ContactsCore_p.h"
#include "client/contacts/LeaveRoomQuestion.h"
#include "client/contacts/MsgRemindModel.h"
#include "client/contacts/SessionListDelegate.h"
#include "client/contacts/SessionMenus.h"
#include "client/contacts/SessionModel.h"
#include "client/contacts/SessionWindows.h"
#include "client/framework/BaseWnd.h"
#include "client/framework/MediaLibrary.h"
#include "client/framework/Menu.h"
#include "common/util/OHelperTime.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>

#include <algorithm>

using namespace contacts;

// Connected before setupUi has run, so each of these slots checks m_model before using it.
SessionView::SessionView(SessionWindows& windows) : m_windows(windows)
{
    QtOrvanClient* client = QtOrvanClient::instance();
    const auto queued = Qt::QueuedConnection;
    connect(client, &QtOrvanClient::msgRecvedLatest, this, &SessionView::slotEvent_msgRecvedLatest, queued);
    connect(client, &QtOrvanClient::roomMemberChanged, this, &SessionView::slotEvent_roomMemberChanged,
            queued);
    connect(client, &QtOrvanClient::msgRecvedUnreadCount, this, &SessionView::slotEvent_msgRecvedUnreadCount,
            queued);
}

SessionView::~SessionView()
{
    // The list widget may outlive the model: a Qt item view lets go of a model that is destroyed.
    delete SessionModel::instance(false);
    destroySound();
}

void SessionView::setupUi(QWidget* mainForm)
{
    m_list = mainForm->findChild<QListView*>(QStringLiteral("listSession"));
    // Without the list, m_model and m_menus stay null, and the event slots and the context menu
    // stop at their null checks.
    if (!m_list)
        return;
    m_model = SessionModel::instance(true);
    m_list->setModel(m_model);
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // freed.
    m_list->setItemDelegate(new SessionListDelegate(m_list));
    auto* filter = new AbstractViewEventFilter(m_list, 0);
    connect(filter, &AbstractViewEventFilter::keyEntered, this, &SessionView::slotListDblClk);
    connect(m_list, &QListView::doubleClicked, this, &SessionView::slotListDblClk);
    // Qt emits this signal when the widget's context menu policy is Qt::CustomContextMenu.
    connect(m_list, &QListView::customContextMenuRequested, this, &SessionView::slotContextMenu);
    connect(m_list, &QListView::pressed, this, &SessionView::slotItemPressed);
    connect(m_list, &QListView::clicked, this, &SessionView::slotItemClicked);
    m_menus = std::make_unique<SessionMenus>(this);
}

void SessionView::repaint()
{
    // An item view paints its rows on the viewport, so that is the widget to update.
    if (m_list)
        m_list->viewport()->update();
}

// Opens nothing: Return or Enter with a valid current row just clears the flag that
// slotItemClicked set. The keys open a conversation through the event filter's keyEntered signal.
void SessionView::handleKeyPress(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && m_clickPending && m_list && m_list->currentIndex().isValid())
        m_clickPending = false;
}

SessionData* SessionView::chosenSession() const
{
    if (!m_menuRoomId.empty())
        return m_model ? m_model->findSession(m_menuRoomId) : nullptr;
    if (!m_list)
        return nullptr;
    // With no current row the index is invalid and its data converts to a null pointer, so callers
    // must check the result.
    return m_list->currentIndex().data(Qt::DisplayRole).value<SessionData*>();
}

void SessionView::slotContextMenu(const QPoint& pos)
{
    // A click below the last row gives an invalid index, hence null and no menu.
    const SessionData* s = m_list->indexAt(pos).data(Qt::DisplayRole).value<SessionData*>();
    if (!s || !m_menus)
        return;
    const bool member = s->roomType == Orvan::ROOM_TYPE_GROUPCHAT && im()->IsMyselfInRoom(s->roomId);
    Menu* menu = m_menus->prepare(*s, online(), member);
    if (!menu)
        return;
    // The row may leave the list while the menu is open: its commands keep
    // to this room.
    m_menuRoomId = s->roomId;
    // Events go on being handled while the menu is open, so s must not be used from here on;
    // commands find the row through m_menuRoomId.
    menu->exec(m_list->viewport()->mapToGlobal(pos));
    // Without this, later commands would stay tied to this room instead of following the current
    // row.
    m_menuRoomId.clear();
}

void SessionView::slotOpenSession()
{
    if (const SessionData* s = chosenSession())
        openSession(*s);
}

void SessionView::slotListDblClk(const QModelIndex& index)
{
    if (const SessionData* s = index.data(Qt::DisplayRole).value<SessionData*>())
        openSession(*s);
}

void SessionView::openSession(const SessionData& s)
{
    // True for a group whose name was set, false for a group under its default name and for every
    // other room type.
    const bool ownName = s.roomType == Orvan::ROOM_TYPE_GROUPCHAT && !s.defaultName;
    m_windows.openChatByRoomType(s.roomType, s.roomId, s.name, ownName);
}

void SessionView::slotTopMost()
{
    const SessionData* s = chosenSession();
    if (!s)
        return;
    // The id and the new state are copied before the calls, so nothing reads s once the model may
    // have moved the row.
    const std::string roomId = s->roomId;
    const bool pinned = !s->topMost;
    im()->SetRoomTopmost(roomId, pinned);
    m_model->setTopMost(roomId, pinned);
}

void SessionView::slotModifySubject()
{
    if (const SessionData* s = chosenSession())
        m_windows.modifySubject(m_list->window(), s->roomId, s->name);
}

void SessionView::slotShowProfile()
{
    const SessionData* s = chosenSession();
    // Other room types have no single partner whose uid could be taken from the room id.
    if (s && s->roomType == Orvan::ROOM_TYPE_CHAT)
        m_windows.openPersonalCard(IMBusinessMngr::GetSingleChatToUserId(s->roomId));
}

void SessionView::slotRemoveSession()
{
    if (const SessionData* s = chosenSession())
        m_model->removeSession(s->roomId);
}

void SessionView::slotOpenAnnounceList()
{
    if (const SessionData* s = chosenSession())
        m_windows.showRoomHistory(Orvan::ROOM_TYPE_BULLETIN, s->roomId);
}

// Asks first and goes on only if the box returns 1. The row is not removed here: that happens in
// slotEvent_roomMemberChanged when the core reports that the user has left.
void SessionView::slotExitRoom()
{
    const SessionData* s = chosenSession();
    if (!s)
        return;
    const std::string roomId = s->roomId;
    auto* wnd = qobject_cast<BaseWnd*>(m_list->window());
    if (!wnd || wnd->msgBox(tr("提示"), leaveRoomQuestion(s->name), true) != 1)
        return;
    // The list may have changed while the box was open.
    if (!m_model || !m_model->findSession(roomId))
        return;
    im()->RemoveRoomMember(roomId, myUid());
}

void SessionView::slotMsgNoDisturb(bool on)
{
    const SessionData* s = chosenSession();
    if (!s)
        return;
    const std::string roomId = s->roomId;
    m_model->setRoomMuted(roomId, on);
    // The core stores the opposite sense: on means no alerts. As the model was set first, a
    // roomAlert event that confirms the change finds the row already right and stops.
    im()->SetRoomAlert(roomId, !on);
}

void SessionView::slotItemPressed(const QModelIndex&)
{
    // Stored at the press because the button is already up by the time clicked arrives.
    m_pressedButtons = int(QApplication::mouseButtons());
}

void SessionView::slotItemClicked(const QModelIndex&)
{
    // An exact match: left and right held together give 1 + 2 = 3, which does not count as a left
    // click.
    if (!m_clickPending && m_pressedButtons == Qt::LeftButton)
        m_clickPending = true;
}

void SessionView::slotOpenDeviceWnd()
{
    m_windows.openDeviceChat();
}

void SessionView::slotOpenDeviceCard() {}

void SessionView::slotEvent_msgRecvedLatest(Orvan::RoomMsg msg)
{
    if (msg.type == 0 || !m_model)
        return;
    // Comes before the model's update, so a message for a window in view is reported read first.
    noticeIncoming(msg);
    m_model->onLatestMessage(msg);
}

// A room with a registered window makes no sound; its message is marked read unless the window is
// minimized. Without such a window a sound may play, and a message in the own-devices room opens
// that window.
void SessionView::noticeIncoming(const Orvan::RoomMsg& msg)
{
    if (QWidget* wnd = m_windows.findChatWnd(msg.room_id)) {
        if (!wnd->isMinimized()) {
            Orvan::RoomInfo room;
            im()->GetRoomInfo(msg.room_id, room);
            im()->SetRoomLastRecvedMsgRead(msg.room_id, Orvan::ROOM_TYPE(room.type), false);
        }
        return;
    }
    const User* user = User::instance(false);
    // All four must hold: a real sender, a signed-in user object, the user's reminder setting and
    // the room's alert.
    if (msg.from_uid != 0 && user && user->config.remindMsg && im()->GetRoomAlert(msg.room_id))
        playSound(0);
    // A second lookup is needed because findChatWnd covers registered windows, while chatWndOfRoom
    // also knows the own-devices window.
    if (msg.room_id == IMBusinessMngr::GetMyDeviceRoom() && !m_windows.chatWndOfRoom(msg.room_id))
        m_windows.openDeviceChat();
}

// Writes a notice that no user sent: sender 0, type 0 and an empty message id.
void SessionView::writeMemberLine(const std::string& roomId, const QString& text)
{
    m_model->updateSession(roomId, Orvan::ROOM_TYPE_GROUPCHAT, 0, 0, text, uint64_t(OHelper::GetServerTime()),
                           std::string(), {}, {});
}

void SessionView::slotEvent_roomMemberChanged(Orvan::DATA_CHANGE_TYPE type, std::string room_id,
                                              std::vector<uint> uids, uint uid, Orvan::ERROR_CODE)
{
    if (!m_model)
        return;
    const uint32_t me = myUid();
    // A uid of 0 is taken as the user's own action.
    const bool byMe = uid == 0 || uid == me;
    if (type == Orvan::DATA_ADDED) {
        // Other people joining leave the row as it is.
        if (std::find(uids.begin(), uids.end(), me) != uids.end())
            writeMemberLine(room_id, tr("%1邀请您加入了群聊").arg(getUserName(uid)));
    } else if (type == Orvan::DATA_REMOVED) {
        if (uids.empty() || uids.front() != me)
            return;
        if (byMe) {
            // Leaving by oneself takes away the row and its reminder. After a removal by someone
            // else the row stays to show who did it.
            m_model->removeSession(room_id);
            MsgRemindModel::instance(true)->removeRoomRemind(room_id);
        } else {
            writeMemberLine(room_id, tr("%1将您移出了群聊").arg(getUserName(uid)));
        }
    } else if (type == Orvan::DATA_CHANGED) {
        m_model->reloadRoomSession(room_id);
    }
}

void SessionView::slotEvent_msgRecvedUnreadCount(std::string room_id)
{
    // With its window open the room's count is left alone.
    if (m_model && !m_windows.chatWndOfRoom(room_id))
        m_model->refreshUnread(room_id);
}
