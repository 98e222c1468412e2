/*
 * Sends one stored message or one attachment file on to the conversations picked in the window.
 * Two hooks in shellWindows() get the single picker, set what it forwards and show it, so a setter
 * has to run before OK. ContactPickerWnd handles people by uid; this code adds rooms without a
 * uid, whose ids m_pickedRooms mirrors. OK calls forward(), which chooses a sender by message
 * type. The message senders loop over targets(), the picked rows in list order, while
 * forwardFile() hands the file manager all targets in one call.
 */
#include "client/pickers/MsgRelayWnd.h"

#include "client/app/AvatarMgr.h"
#include "client/app/ChatOpeners.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/ShellWindows.h"
#include "client/chat/IChatWnd.h"
#include "client/chat/OrvanMsgBlock.h"
#include "client/contacts/SessionData.h"
#include "client/contacts/SessionModel.h"
#include "client/framework/ListItemDelegate.h"
#include "client/framework/SignedInUid.h"
#include "client/app/CoreManagers.h"
#include "core/filetransfer/FileMngr.h"
#include "core/client/UserMngr.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QListWidget>

#include <cstdlib>

namespace {

MsgRelayWnd* g_msgRelayWnd = nullptr;

// The counter text in the constructor spells out this 6 as well, so the two have to change
// together.
const int kMaxTargets = 6;
// Handed to the file-transfer manager, which does not read it.
const char kRelayDomain[] = "relay.orvan.net";
// forward's result for a message gone from the store (2: a file gone).
const int kMsgGone = -2;

// The chat view's and the attachment rows' forward actions, wherever this
// component is linked in.
const bool g_msgRelayInstalled = [] {
    // The picker is reused when one is already there: the setter replaces what will be forwarded
    // and leaves the picked rows alone.
    shellWindows().relayMessage = [](const std::string& msgId) {
        MsgRelayWnd* picker = MsgRelayWnd::instance(true);
        picker->setRelayMsgId(msgId);
        picker->showWindow(true);
    };
    shellWindows().relayFile = [](int fileId) {
        MsgRelayWnd* picker = MsgRelayWnd::instance(true);
        picker->setRelayFileId(fileId);
        picker->showWindow(true);
    };
    return true;
}();

// Null when the room's window is not an IChatWnd or there is none; the callers then leave the
// window step out.
IChatWnd* openChat(const std::string& roomId)
{
    return dynamic_cast<IChatWnd*>(chatWndOfRoom(roomId));
}

// Refreshes the session row only if the session model already exists, so forwarding does not
// create the model. The defaulted arguments are filled by forwardPlain() alone.
void updateSession(const std::string& roomId, int kind, const QString& text, uint64_t time,
                   const std::string& msgId = std::string(), const std::vector<uint32_t>& atUids = {},
                   const std::vector<std::string>& atNames = {})
{
    if (SessionModel* sessions = SessionModel::instance(false))
        sessions->updateSession(roomId, 0, 0, kind, text, time, msgId, atUids, atNames);
}

QPixmap builtin(int index)
{
    return QPixmap::fromImage(AvatarMgr::instance(true)->builtinAvatar(index, QSize(26, 26)));
}

} // namespace

MsgRelayWnd* MsgRelayWnd::instance(bool create)
{
    if (!g_msgRelayWnd && create)
        g_msgRelayWnd = new MsgRelayWnd();
    return g_msgRelayWnd;
}

MsgRelayWnd::MsgRelayWnd()
    : ContactPickerWnd(
          nullptr, Texts{":/wnd/MsgRelayWnd.xml", tr("已选会话：%1/6"), tr("已经达到最大会话数"), 1, false},
          kMaxTargets)
{
    setupUi();
}

// The comparison keeps the pointer intact should it already name another picker.
MsgRelayWnd::~MsgRelayWnd()
{
    if (g_msgRelayWnd == this)
        g_msgRelayWnd = nullptr;
}

// An empty m_msgId together with a file id other than -1 is what forward() and forwardFile() take
// as "forward by file row". Each setter therefore resets the other's field.
void MsgRelayWnd::setRelayMsgId(const std::string& msgId)
{
    m_msgId = msgId;
    m_fileId = -1;
}

void MsgRelayWnd::setRelayFileId(int fileId)
{
    m_fileId = fileId;
    m_msgId.clear();
}

// Builds the recent list from the session model. Single chats become rows keyed by uid; group
// chats and the device room become rows with uid 0 that carry their room id and type. Sessions of
// other types leave row null and are not listed.
void MsgRelayWnd::fillRecent()
{
    SessionModel* sessions = SessionModel::instance(true);
    for (int i = 0; i < sessions->rowCount(); ++i) {
        const auto* s = sessions->index(i, 0).data(Qt::DisplayRole).value<SessionData*>();
        if (!s)
            continue;
        QListWidgetItem* row = nullptr;
        if (s->roomType == Orvan::ROOM_TYPE_CHAT) {
            // A single chat's room id starts with the uid in decimal: strtoul reads the leading
            // digits and stops at the first other character, so "1234" followed by a non-digit
            // gives 1234.
            const uint32_t uid = static_cast<uint32_t>(std::strtoul(s->roomId.c_str(), nullptr, 10));
            row = personRow(uid, s->name, userAvatar(uid));
        } else if (s->roomType == Orvan::ROOM_TYPE_GROUPCHAT || s->roomType == Orvan::ROOM_TYPE_MYDEVICE) {
            const bool group = s->roomType == Orvan::ROOM_TYPE_GROUPCHAT;
            // The uid 0 marks a room: targets() and removePickedRow() look at IdRole first and
            // turn to RoomIdRole only when it is 0.
            row = personRow(0, s->name, builtin(group ? AvatarMgr::Group : AvatarMgr::Device));
            row->setData(RoomIdRole, QString::fromStdString(s->roomId));
            // A nonzero kind sends a click to toggleRoom() and later serves as the target's room
            // type.
            row->setData(KindRole, s->roomType);
        }
        if (row)
            m_recent->addItem(row);
    }
}

// The click may come without a row; that case, like a row of kind 0, belongs to the base class.
void MsgRelayWnd::togglePerson(const PersonClick& click)
{
    if (click.row && click.row->data(KindRole).toInt() != 0)
        toggleRoom(click.row);
    else
        ContactPickerWnd::togglePerson(click);
}

// The mark is kept in the recent list's delegate by room id, not in the row itself, so a repaint
// has to follow.
void MsgRelayWnd::setRoomPickedMark(const std::string& roomId, bool on)
{
    m_recentDelegate->setRoomSelected(roomId, on);
    repaintSources();
}

// Picks or unpicks a room. m_pickedRooms answers whether it is picked; to unpick, the matching row
// is searched by room id in the picked list, because the clicked row belongs to a source list and
// is a different item.
void MsgRelayWnd::toggleRoom(const QListWidgetItem* row)
{
    const std::string roomId = row->data(RoomIdRole).toString().toStdString();
    if (m_pickedRooms.count(roomId)) {
        for (int i = 0; i < m_pickedList->count(); ++i) {
            if (m_pickedList->item(i)->data(RoomIdRole).toString().toStdString() == roomId) {
                removePickedRow(m_pickedList->item(i));
                return;
            }
        }
        return;
    }
    // Tested after the unpicking branch, so a picked room can still be clicked away when the list
    // is full.
    if (isFull())
        return;
    setRoomPickedMark(roomId, true);
    m_pickedRooms.insert(roomId);
    // A QListWidgetItem can belong to one list only, hence the clone; it takes along the roles
    // that targets() reads.
    appendPickedRow(row->clone());
}

// Handles room rows here and passes rows with a uid to the base class. For a room the id set, the
// delegate's mark and the list row must change together, or the next click on that room would take
// the wrong branch.
void MsgRelayWnd::removePickedRow(QListWidgetItem* row)
{
    if (!row)
        return;
    if (row->data(IdRole).toUInt() != 0) {
        ContactPickerWnd::removePickedRow(row);
        return;
    }
    const std::string roomId = row->data(RoomIdRole).toString().toStdString();
    if (roomId.empty())
        return;
    m_pickedRooms.erase(roomId);
    setRoomPickedMark(roomId, false);
    // The position is read before the row goes, since the hover refresh below still needs it.
    const int number = m_pickedList->row(row);
    // takeItem() hands the item over to the caller, so it has to be deleted here.
    delete m_pickedList->takeItem(number);
    updateCounter();
    refreshRemoveButtonHover(number);
}

void MsgRelayWnd::slotRemoveRelayItem(const QModelIndex& index)
{
    removePickedRow(m_pickedList->item(index.row()));
}

// Turns the picked rows into room id and type. A row with uid 1001 yields the single-chat room id
// made from 1001 and ROOM_TYPE_CHAT; a group row has uid 0 and yields its stored RoomIdRole and
// KindRole.
std::vector<MsgRelayWnd::Target> MsgRelayWnd::targets() const
{
    std::vector<Target> out;
    for (int i = 0; i < m_pickedList->count(); ++i) {
        const QListWidgetItem* row = m_pickedList->item(i);
        const uint32_t uid = row->data(IdRole).toUInt();
        if (uid != 0)
            out.push_back({IMBusinessMngr::GetRoomIdForSingleChat(uid), Orvan::ROOM_TYPE_CHAT});
        else
            out.push_back({row->data(RoomIdRole).toString().toStdString(), row->data(KindRole).toInt()});
    }
    return out;
}

// When refuseOffline() says yes, nothing is sent and the picker is not closed here, so the choice
// is kept for another try.
void MsgRelayWnd::on_btnMainOK_clicked()
{
    if (refuseOffline())
        return;
    showForwardResult(forward());
    accept();
}

// Returns 0, kMsgGone or the file manager's own nonzero result. With neither a message nor a file
// row set, the first test fails and the second returns kMsgGone without asking the store.
int MsgRelayWnd::forward()
{
    if (m_msgId.empty() && m_fileId != -1)
        return forwardFile();
    Orvan::RoomMsg msg;
    // A message deleted since the picker opened is not sent as an empty text.
    if (m_msgId.empty() || !managers::im()->GetRoomMsg(m_msgId, msg))
        return kMsgGone;
    // Types 3 and 4 are the user and organisation cards, 5 is a file and 8 a bulletin. Types 1, 2
    // and 6, and any type not listed, go to forwardPlain().
    switch (msg.type) {
    case 3:
    case 4:
        forwardCard(msg);
        return 0;
    case 5:
        return forwardFile();
    case 8:
        forwardHtml(msg);
        return 0;
    default:
        forwardPlain(msg);
        return 0;
    }
}

// An open chat window does the sending itself, and the continue leaves the session row to it as
// well. Without a window the message goes through the manager, and the session row is refreshed
// here with the returned id and time.
void MsgRelayWnd::forwardPlain(const Orvan::RoomMsg& msg)
{
    for (const Target& target : targets()) {
        if (IChatWnd* chat = openChat(target.roomId)) {
            std::vector<OrvanMsgBlock> blocks;
            // Text travels as a block with an empty raw string; other types travel as the raw
            // string with no blocks.
            if (msg.type == 1)
                blocks.emplace_back(QString::fromStdString(msg.text));
            chat->sendMsg(msg.type, blocks, msg.type == 1 ? std::string() : msg.text);
            continue;
        }
        const auto type = static_cast<Orvan::ROOM_TYPE>(target.roomType);
        IMBusinessMngr::SendResult sent;
        if (msg.type == 2)
            sent = managers::im()->SendExpressionMsg(target.roomId, type, msg.text, {});
        else if (msg.type == 6)
            sent = managers::im()->SendImageMsg(target.roomId, type, msg.text, {});
        else
            sent = managers::im()->SendTextMsg(target.roomId, type, msg.text, {});
        updateSession(target.roomId, msg.type, QString::fromStdString(msg.text), sent.second, sent.first,
                      msg.at_uids, msg.at_names);
    }
}

void MsgRelayWnd::forwardHtml(const Orvan::RoomMsg& msg)
{
    // A stored sender of 0 is replaced by the signed-in user; otherwise the bulletin keeps its
    // first author instead of the person forwarding it.
    const uint32_t author = msg.from_uid != 0 ? msg.from_uid : signedInUid();
    const QString title = QString::fromStdString(managers::im()->HtmlCode2BulletinMsgDetail(msg.text).title);
    for (const Target& target : targets()) {
        const IMBusinessMngr::SendResult sent = managers::im()->SendHtml(
            target.roomId, static_cast<Orvan::ROOM_TYPE>(target.roomType), msg.text, author);
        // Unlike in forwardPlain(), the manager has already sent the bulletin; the window only
        // displays it, so calling a send of the window here would deliver it twice.
        if (IChatWnd* chat = openChat(target.roomId))
            chat->insertOwnBulletinMsg(sent.first, QString::fromStdString(msg.text),
                                       static_cast<int64_t>(sent.second));
        updateSession(target.roomId, 8, tr("[公告]") + title, sent.second);
    }
}

// The message text is the card's id in decimal. The card is read once up front for the uid and
// name that open windows show.
void MsgRelayWnd::forwardCard(const Orvan::RoomMsg& msg)
{
    const int cardId = std::atoi(msg.text.c_str());
    const bool userCard = msg.type == 3;
    uint32_t cardUid = 0;
    std::string name;
    if (userCard) {
        Orvan::UserCard card;
        managers::im()->GetUserCard(cardId, card);
        cardUid = card.uid;
        name = card.name;
    } else {
        Orvan::OrgCard card;
        managers::im()->GetOrgCard(cardId, card);
        cardUid = card.uid;
        // An organisation card without a name is shown under the name that the user database has
        // for its uid.
        name =
            card.name.empty() ? QtOrvanClient::instance()->UsrMngr()->GetUserNameFromDB(card.uid) : card.name;
    }
    for (const Target& target : targets()) {
        const auto type = static_cast<Orvan::ROOM_TYPE>(target.roomType);
        IMBusinessMngr::SendResult sent;
        // The card is read anew for each target, so nothing that one send changes in it reaches
        // the next.
        if (userCard) {
            Orvan::UserCard card;
            managers::im()->GetUserCard(cardId, card);
            sent = managers::im()->SendUserCard(target.roomId, type, card, {});
        } else {
            Orvan::OrgCard card;
            managers::im()->GetOrgCard(cardId, card);
            sent = managers::im()->SendOrgCard(target.roomId, type, card, {});
        }
        if (IChatWnd* chat = openChat(target.roomId))
            chat->insertCardMsg(sent.first, static_cast<int64_t>(sent.second), cardUid,
                                QString::fromStdString(name));
        updateSession(target.roomId, msg.type, QString(), sent.second);
    }
}

// Serves both a file message and an attachment row, told apart by the same test as in forward().
// One manager call covers all targets; the message ids and times used below are read from infos
// after it.
int MsgRelayWnd::forwardFile()
{
    std::vector<ForwardInfo> infos;
    for (const Target& target : targets()) {
        ForwardInfo info;
        info.roomId = target.roomId;
        info.roomType = target.roomType;
        infos.push_back(info);
    }
    FileMngr* files = QtOrvanClient::instance()->FTMngr();
    const bool byRow = m_msgId.empty() && m_fileId != -1;
    const int result = byRow ? files->forwardFile(kRelayDomain, m_fileId, infos)
                             : files->forwardFile(kRelayDomain, m_msgId, infos);
    // On any nonzero result no window and no session row is touched.
    if (result != 0)
        return result;
    // The blocks show the forwarded row's file, however it was named.
    const QString path = QString::fromStdString(byRow ? files->getFileInfo(m_fileId).file_path
                                                      : files->GetFileData(m_msgId).file_path);
    const std::string ownChat = IMBusinessMngr::GetRoomIdForSingleChat(signedInUid());
    for (const ForwardInfo& info : infos) {
        // The last argument is false only for the signed-in user's chat with themselves.
        if (IChatWnd* chat = openChat(info.roomId))
            chat->insertRelayFileMsg(info.msgId, path, info.time, info.roomId != ownChat);
        updateSession(info.roomId, 5, QString(), static_cast<uint64_t>(info.time));
    }
    return 0;
}

// Only kMsgGone gets the message text; any other nonzero result, such as 2, gets the file text.
void MsgRelayWnd::showForwardResult(int result)
{
    close();
    if (result == kMsgGone)
        msgBox(tr("转发"), tr("此消息不存在，可能已被删除。"));
    else
        msgBox(tr("转发"),
               result == 0 ? tr("转发成功") : tr("此文件不存在，可能被删除或者被移动到其它位置。"));
}
