/*
 * Signs a test account in and fills its stores with users, rooms, messages, cards and pictures.
 * Writes go to the account's message store, user manager and image folders, while roomMessages()
 * and message() read back through the messaging manager, so tests see what the application would.
 * signIn() has to succeed first: it sets the own uid and the clock from which addRoom() and
 * addMessage() take ids and times.
 */
#include "testing/chat/ChatAccount.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "core/client/UserMngr.h"
#include "core/db/msgdb/MsgDB.h"
#include "core/im/IMDomain.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/TestSelection.h"
#include "testing/chat/AccountStores_p.h"
#include "testing/gui/SignedInClient.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace ovtest {

namespace {

MsgDB& messages()
{
    return accountMsgDB(*QtOrvanClient::instance());
}

// 2025-12-06 05:46:40 UTC: seeded messages follow it a second apart.
const int64_t kFirstMessageTime = 1765000000000LL;

std::string savedPicture(const std::string& path, int width, int height, const QColor& colour)
{
    // Saving does not create missing folders, so the picture's folder is made first. An empty
    // result means that the picture could not be written.
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture.save(QString::fromStdString(path), "PNG") ? path : std::string();
}

} // namespace

bool ChatAccount::signIn(SignedInClient& session, const std::string& account, uint32_t uid,
                         const std::string& name)
{
    // A later round of --gtest_repeat signs in an account of its own: the
    // store of the one named holds what the first round wrote.
    const int round = repeatRound();
    // Round 2 of account "5000" signs in as "205000", while the uid stays the same. From the
    // second round on the account must be a decimal number, or stoull throws.
    const std::string mobile =
        round == 0 ? account : std::to_string(std::stoull(account) + round * 100000ULL);
    if (!session.signIn(mobile, uid, name))
        return false;
    // Set only after a successful login, so a failed one leaves the previous uid and clock in
    // place.
    m_me = uid;
    m_time = kFirstMessageTime;
    User::instance(true)->init();
    return true;
}

void ChatAccount::addUsers(const std::vector<std::pair<uint32_t, std::string>>& users)
{
    QtOrvanClient::instance()->UsrMngr()->SaveUsers(users);
}

Orvan::RoomMsg ChatAccount::addUserCard(const std::string& room, uint32_t from, const Orvan::UserCard& card)
{
    // The card is stored first because the message text is the id that AddUserCard returns. The
    // message is stored with read state 1.
    return addMessage(room, from, 3, std::to_string(messages().AddUserCard(card)), 1);
}

Orvan::RoomMsg ChatAccount::addOrgCard(const std::string& room, uint32_t from, const Orvan::OrgCard& card)
{
    return addMessage(room, from, 4, std::to_string(messages().AddOrgCard(card)), 1);
}

void ChatAccount::addFriends(const std::vector<std::pair<uint32_t, std::string>>& friends)
{
    addAccountFriends(*QtOrvanClient::instance(), friends);
}

void ChatAccount::addOrganisation(const SeedOrg& org)
{
    addAccountOrg(*QtOrvanClient::instance(), org);
}

void ChatAccount::addRoom(const std::string& id, const std::string& name, Orvan::ROOM_TYPE type,
                          const std::vector<uint32_t>& members)
{
    Orvan::RoomInfo room;
    room.id = id;
    room.name = name;
    room.type = type;
    room.active = 1;
    // Takes the clock without moving it on, so the room is dated a second before the next message
    // added.
    room.create_time = m_time;
    MsgDB& store = messages();
    store.SaveRoom(room);
    std::vector<std::pair<uint32_t, int>> list;
    for (uint32_t uid : members)
        list.emplace_back(uid, 0);
    // With own uid 10 and members 11 and 12, a group room gets (11, 0), (12, 0) and (10, 1). Other
    // room types get just the members passed, and with none of those no member list is written.
    if (type == Orvan::ROOM_TYPE_GROUPCHAT)
        list.emplace_back(m_me, 1);
    if (!list.empty())
        store.SetRoomMembers(id, list);
}

Orvan::RoomMsg ChatAccount::addMessage(const std::string& room, uint32_t from, int32_t kind,
                                       const std::string& text, int32_t read)
{
    Orvan::RoomMsg msg;
    // The clock moves before it is used, so the first message has time 1765000001000 and, for uid
    // 10, the id "seed-10-1765000001000". As the id is built from the time, this step also keeps
    // the ids of one account apart.
    m_time += 1000;
    msg.id = "seed-" + std::to_string(m_me) + "-" + std::to_string(m_time);
    msg.time = m_time;
    msg.room_id = room;
    msg.from_uid = from;
    // Sender 0 marks an own message and leaves the receiver 0 too. With another sender the own uid
    // is the receiver, in group rooms as well.
    msg.to_uid = from == 0 ? 0 : m_me;
    msg.type = kind;
    msg.text = text;
    msg.read = read;
    messages().AddMsg(msg);
    return msg;
}

void ChatAccount::setOfflinePending(const std::string& room, Orvan::ROOM_TYPE type, int msgCount)
{
    messages().SetRoomOfflineInfo(room, type, msgCount, 0);
}

Orvan::RoomMsg ChatAccount::storeMessage(Orvan::RoomMsg msg)
{
    // These ids have a prefix and counter of their own, so they cannot collide with those of
    // addMessage(). The clock is left alone: the message keeps the time the caller gave it, even
    // 0.
    if (msg.id.empty())
        msg.id = "stored-" + std::to_string(m_me) + "-" + std::to_string(++m_stored);
    messages().AddMsg(msg);
    return msg;
}

void ChatAccount::recordFile(Orvan::FileInfo& file)
{
    messages().SaveFileInfo(file);
}

void ChatAccount::markReadBy(const std::string& room, uint32_t member, const std::string& msgId)
{
    // The store takes pairs of member uid, as text, and the last message that member has read;
    // this passes a single pair.
    messages().SetRoomUserLatestRead(room, {{std::to_string(member), msgId}});
}

std::string ChatAccount::writePhoto(uint32_t uid, const QColor& colour, int side)
{
    return savedPicture(accountPhotoPath(*QtOrvanClient::instance(), uid), side, side, colour);
}

std::string ChatAccount::writePicture(const std::string& name, int width, int height, const QColor& colour)
{
    return savedPicture(accountImagePath(*QtOrvanClient::instance(), name), width, height, colour);
}

std::vector<Orvan::RoomMsg> ChatAccount::roomMessages(const std::string& room, int count)
{
    std::vector<Orvan::RoomMsg> msgs;
    QtOrvanClient::instance()->IMMngr()->GetMsgsOlderThanTime(room, count, 0, msgs);
    return msgs;
}

Orvan::RoomMsg ChatAccount::message(const std::string& msgId)
{
    Orvan::RoomMsg msg;
    QtOrvanClient::instance()->IMMngr()->GetRoomMsg(msgId, msg);
    return msg;
}

} // namespace ovtest
