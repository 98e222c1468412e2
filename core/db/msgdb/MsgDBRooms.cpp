/*
 * Manages rooms, their members and their state between the room table and a cache held under the
 * member lock. SaveRoom joins the two: it inserts or updates the row, applies an alert setting
 * that arrived before the room, and creates or refreshes the cache entry. Offline counts, the
 * offline mark and the detail tries are changed here in the cache only. StoredRoomActive keeps a
 * further set of active rooms under its own mutex to answer without the database lock, so changes
 * of activity go through forgetActiveRoom.
 */
#include "core/db/msgdb/MsgDB.h"

#include "core/base/LogWriter.h"
#include "core/base/SQlite3Transaction.h"
#include "core/base/TextNumber.h"
#include "core/db/msgdb/MsgDB_p.h"

using MsgDBDetail::Exclusive;
using MsgDBDetail::kGroupRoomType;
using MsgDBDetail::kMassRoomType;
using MsgDBDetail::kStoredVersion;
using MsgDBDetail::Shared;

namespace {

// Columns are read by position, so the room queries that use this have to select the same eleven
// in the same order.
Orvan::RoomInfo readRoom(const SQlite3Row& row)
{
    Orvan::RoomInfo info;
    info.id = row.get_text(0);
    info.name = row.get_text(1);
    info.type = static_cast<int32_t>(row.get_int64(2));
    info.active = static_cast<int32_t>(row.get_int64(3));
    info.topmost = static_cast<int32_t>(row.get_int64(4));
    info.subject = row.get_text(5);
    info.description = row.get_text(6);
    info.mode = row.get_text(7);
    info.level = row.get_text(8);
    info.create_time = row.get_int64(9);
    info.alert = static_cast<int32_t>(row.get_int64(10));
    return info;
}

template <class... A>
std::vector<Orvan::RoomInfo> readRooms(SQlite3Connection& c, const char* sql, const A&... args)
{
    return MsgStmt::collect<Orvan::RoomInfo>(c, sql, readRoom, args...);
}

} // namespace

std::vector<Orvan::RoomInfo> MsgDB::GetRoomList()
{
    Exclusive guard(lock);
    if (!IsOpen())
        return {};
    return readRooms(connection, MsgSql::kRoomList, kMassRoomType);
}

// The key ab is bound as %ab%, which as a LIKE pattern matches at any position of the name.
std::vector<Orvan::RoomInfo> MsgDB::GetGroupChatsByNameKey(const std::string& key)
{
    Exclusive guard(lock);
    if (!IsOpen())
        return {};
    // Asked at every keystroke of a search: prepared once.
    return MsgStmt::collect<Orvan::RoomInfo>(connection, MsgStmt::Prepared::Cached, MsgSql::kGroupChatsByName,
                                             readRoom, kGroupRoomType, "%" + key + "%");
}

std::vector<Orvan::RoomInfo> MsgDB::GetUserInGrpRooms(uint32_t uid)
{
    Exclusive guard(lock);
    if (!IsOpen())
        return {};
    // Asked once per person found by a search: prepared once.
    return MsgStmt::collect<Orvan::RoomInfo>(connection, MsgStmt::Prepared::Cached, MsgSql::kUserInGrpRooms,
                                             readRoom, kGroupRoomType, uid);
}

std::vector<uint32_t> MsgDB::GetLatestContacts()
{
    Exclusive guard(lock);
    std::vector<uint32_t> uids;
    if (!IsOpen())
        return uids;
    MsgStmt::forEachRow(
        connection, MsgSql::kLatestContacts,
        [&](const SQlite3Row& row) { uids.push_back(TextNumber::ToUInt32(row.get_text(0))); }, 1);
    return uids;
}

// The table is asked, not the cache, because a cache entry can exist for a room that has no row
// yet, for instance after SetRoomOfflineInfo.
bool MsgDB::IsRoomExist(const std::string& id)
{
    Shared guard(lock);
    return IsOpen() &&
           MsgStmt::queryInt64(connection, MsgStmt::Prepared::Cached, MsgSql::kRoomCount, id) >= 1;
}

bool MsgDB::GetRoomInfo(const std::string& id, Orvan::RoomInfo& info)
{
    Shared guard(lock);
    if (!IsOpen())
        return false;
    return MsgStmt::firstRow(
        connection, MsgSql::kRoomRow, [&](const SQlite3Row& row) { info = readRoom(row); }, id);
}

// Gives 0 when the room has no row. Code that already holds the lock uses ReadRoomType instead.
int MsgDB::GetRoomType(const std::string& id)
{
    Shared guard(lock);
    return IsOpen() ? static_cast<int>(MsgStmt::queryInt64(connection, MsgSql::kRoomType, id)) : 0;
}

// A room without an id is ignored.
void MsgDB::SaveRoom(const Orvan::RoomInfo& info)
{
    Exclusive guard(lock);
    if (!IsOpen() || info.id.empty())
        return;
    bool stored = true;
    if (MsgStmt::queryInt64(connection, MsgSql::kRoomCount, info.id) >= 1) {
        // Type and alert are not among the values passed, so saving a known room does not
        // overwrite the user's alert setting.
        MsgStmt::exec(connection, MsgSql::kUpdateRoom, info.name, info.active, info.subject, info.description,
                      info.mode, info.level, info.create_time, info.id);
        InsertEmptyRoomStat(info);
    } else {
        // New rooms start with alert 1 unless SetRoomAlert was called before the row existed: a
        // remembered 0 is then inserted instead and its entry is dropped.
        int alert = 1;
        const auto pending = pendingAlerts.find(info.id);
        if (pending != pendingAlerts.end()) {
            alert = pending->second;
            pendingAlerts.erase(pending);
        }
        stored =
            MsgStmt::exec(connection, MsgSql::kInsertRoom, info.id, info.name, info.type, info.active,
                          info.subject, info.description, info.mode, info.level, info.create_time, alert) > 0;
    }
    // The activity may differ from what StoredRoomActive remembered. No reader can add the room
    // again before the cache is updated, since that needs the lock held here.
    forgetActiveRoom(&info.id);
    if (RoomCacheEntry* entry = cached(info.id))
        entry->active = info.active;
    else
        LoadRoomCacheEntry(info.id, info.type, info.active, 0);
    // Looked up again because the entry may have just been created. Once stored is true it stays
    // so, and StoredRoomActive then stops asking the table.
    if (RoomCacheEntry* entry = cached(info.id))
        entry->stored = entry->stored || stored;
}

bool MsgDB::SetRoomName(const std::string& id, const std::string& name)
{
    Exclusive guard(lock);
    if (!IsOpen() || !cached(id))
        return false;
    return MsgStmt::exec(connection, MsgSql::kSetRoomName, name, id) >= 1;
}

void MsgDB::SetRoomTopmost(const std::string& id, bool pin)
{
    Exclusive guard(lock);
    if (!IsOpen() || !cached(id))
        return;
    int topmost = 0;
    // A newly pinned room gets one more than the highest value so far, 4 after 3, so it ranks
    // above the rooms pinned before it. Unpinning goes back to 0.
    if (pin)
        topmost = static_cast<int>(MsgStmt::queryInt64(connection, MsgSql::kMaxTopmost, kMassRoomType)) + 1;
    MsgStmt::exec(connection, MsgSql::kSetTopmost, topmost, id);
}

int MsgDB::GetRoomAlert(const std::string& id)
{
    Shared guard(lock);
    return IsOpen() ? static_cast<int>(MsgStmt::queryInt64(connection, MsgSql::kRoomAlert, id)) : 0;
}

void MsgDB::SetRoomAlert(const std::string& id, int alert)
{
    Exclusive guard(lock);
    if (!IsOpen())
        return;
    // No changed row means that the room is not in the table yet; the setting waits in
    // pendingAlerts until SaveRoom inserts it.
    if (MsgStmt::exec(connection, MsgSql::kSetRoomAlert, alert, id) == 0)
        pendingAlerts[id] = alert;
}

int MsgDB::IsRoomActive(const std::string& id)
{
    Shared guard(lock);
    const RoomCacheEntry* entry = IsOpen() ? cached(id) : nullptr;
    return entry ? entry->active : 0;
}

// Returns -1 when the room has no row or the database is closed, otherwise its activity.
// IsRoomActive cannot tell these apart, as it gives 0 for a room that is not cached.
int MsgDB::StoredRoomActive(const std::string& id)
{
    {
        const std::lock_guard<std::mutex> known(activeRoomsMutex);
        // A hit returns before the database lock is touched, so a long write does not hold up the
        // answer. The mutex is released before that lock is requested.
        if (activeRooms.count(id) != 0)
            return 1;
    }
    Shared guard(lock);
    if (!IsOpen())
        return -1;
    // Rooms are never removed from the table: once seen there, asked no more.
    const RoomCacheEntry* entry = cached(id);
    if (entry && entry->stored) {
        // Only rooms with activity 1 go into the set, because a hit there is answered with 1. The
        // mutex is taken inside the shared lock, so a change of activity cannot slip in between.
        if (entry->active == 1) {
            const std::lock_guard<std::mutex> known(activeRoomsMutex);
            activeRooms.insert(id);
        }
        return entry->active;
    }
    // The entry alone does not prove that there is a row, so the table decides.
    if (MsgStmt::queryInt64(connection, MsgStmt::Prepared::Cached, MsgSql::kRoomCount, id) < 1)
        return -1;
    return entry ? entry->active : 0;
}

void MsgDB::SetRoomActive(const std::string& id, int active)
{
    Exclusive guard(lock);
    RoomCacheEntry* entry = IsOpen() ? cached(id) : nullptr;
    if (!entry)
        return;
    MsgStmt::exec(connection, MsgSql::kSetRoomActive, active, id);
    // Done under the exclusive lock, so a reader cannot put the old state back before the new one
    // is in the cache.
    forgetActiveRoom(&id);
    entry->active = active;
}

int MsgDB::GetRoomDetailTries(const std::string& id)
{
    Shared guard(lock);
    const RoomCacheEntry* entry = IsOpen() ? cached(id) : nullptr;
    return entry ? entry->detail_tries : 0;
}

void MsgDB::ResetRoomDetailTries(const std::string& id)
{
    Exclusive guard(lock);
    if (RoomCacheEntry* entry = IsOpen() ? cached(id) : nullptr)
        entry->detail_tries = 0;
}

// The same version test that decides the flags SetMsgsRead returns.
bool MsgDB::GetMsgVersion(const std::string& msgId)
{
    Shared guard(lock);
    return IsOpen() && MsgStmt::queryInt64(connection, MsgStmt::Prepared::Cached, MsgSql::kMsgVersion,
                                           msgId) >= kStoredVersion;
}

bool MsgDB::IsUserInRoom(const std::string& id, uint32_t uid)
{
    Shared guard(lock);
    // Only the existence of a row matters, so the callback leaves its values unread.
    return IsOpen() && MsgStmt::firstRow(
                           connection, MsgSql::kIsUserInRoom, [](const SQlite3Row&) {}, id, uid);
}

std::vector<uint32_t> MsgDB::GetRoomUsers(const std::string& id)
{
    Shared guard(lock);
    std::vector<uint32_t> uids;
    if (IsOpen())
        MsgStmt::forEachRow(
            connection, MsgSql::kRoomUsers, [&](const SQlite3Row& row) { uids.push_back(row.get_uint(0)); },
            id);
    return uids;
}

void MsgDB::AddRoomUser(const std::string& id, uint32_t uid)
{
    Exclusive guard(lock);
    if (IsOpen())
        MsgStmt::exec(connection, MsgSql::kAddRoomUser, id, uid);
}

void MsgDB::RemoveRoomUser(const std::string& id, uint32_t uid)
{
    Exclusive guard(lock);
    if (IsOpen())
        MsgStmt::exec(connection, MsgSql::kRemoveRoomUser, id, uid);
}

void MsgDB::SetRoomUserAdmin(const std::string& id, uint32_t uid, int admin)
{
    Exclusive guard(lock);
    if (IsOpen())
        MsgStmt::exec(connection, MsgSql::kSetRoomUserAdmin, admin, id, uid);
}

void MsgDB::ResetRoomUsers(const std::string& id, const std::vector<uint32_t>& uids)
{
    std::vector<std::pair<uint32_t, int>> members;
    // The zero is a filler for the shared signature; with admins false replaceMembers does not
    // pass it on. The list is built before locking to keep the lock short.
    members.reserve(uids.size());
    for (uint32_t uid : uids)
        members.emplace_back(uid, 0);
    Exclusive guard(lock);
    replaceMembers(id, members, false);
}

void MsgDB::SetRoomMembers(const std::string& id, const std::vector<std::pair<uint32_t, int>>& members)
{
    Exclusive guard(lock);
    replaceMembers(id, members, true);
}

// Replaces the whole member list but carries over the read marks of those who stay. Both callers
// hold the exclusive lock.
void MsgDB::replaceMembers(const std::string& id, const std::vector<std::pair<uint32_t, int>>& members,
                           bool admins)
{
    if (!IsOpen())
        return;
    SQlite3Transaction transaction(&connection);
    // Read before the old rows are deleted, as they are the only source of the marks here.
    std::map<uint32_t, std::pair<int64_t, int64_t>> marks;
    for (const auto& member : members) {
        MsgStmt::firstRow(
            connection, MsgSql::kMemberMarks,
            [&](const SQlite3Row& row) {
                marks[member.first] = {row.get_int64(0), row.get_int64(1)};
            },
            id, member.first);
    }
    MsgStmt::exec(connection, MsgSql::kDeleteRoomUsers, id);
    for (const auto& [uid, admin] : members) {
        const auto found = marks.find(uid);
        // A member who had marks 5000 and 4000 gets them back, while a new one starts at 0 and 0.
        // Without this, messages already read by members would show as unread again.
        const int64_t latestRead = found == marks.end() ? 0 : found->second.first;
        const int64_t latestReadOthers = found == marks.end() ? 0 : found->second.second;
        if (admins)
            MsgStmt::exec(connection, MsgSql::kInsertMemberAdmin, id, uid, admin, latestRead,
                          latestReadOthers);
        else
            MsgStmt::exec(connection, MsgSql::kInsertMember, id, uid, latestRead, latestReadOthers);
    }
}

void MsgDB::SetRoomOfflineInfo(const std::string& id, int type, int msgCount, int unreadCount)
{
    Exclusive guard(lock);
    if (!IsOpen())
        return;
    LoadRoomCacheEntry(id, type, 0, 0);
    RoomCacheEntry& entry = roomCache[id];
    entry.offline_msg_count = msgCount;
    entry.offline_unread_count = unreadCount;
    // UpdateRoomStatAtAdd raises this with each added message, so from here on it counts what has
    // been added since the offline figures came in.
    entry.load_limit = 0;
}

void MsgDB::ClearRoomOfflineMsgCount(const std::string& id)
{
    Exclusive guard(lock);
    if (RoomCacheEntry* entry = IsOpen() ? cached(id) : nullptr)
        entry->offline_msg_count = 0;
}

int MsgDB::GetRoomOfflineMsgCount(const std::string& id)
{
    Shared guard(lock);
    const RoomCacheEntry* entry = cached(id);
    return entry ? entry->offline_msg_count : 0;
}

int MsgDB::GetRoomMsgLoadLimit(const std::string& id)
{
    Exclusive guard(lock);
    const RoomCacheEntry* entry = cached(id);
    return entry ? entry->load_limit : 0;
}

int MsgDB::GetCountOfUnreadMsgs(const std::string& id)
{
    Shared guard(lock);
    const RoomCacheEntry* entry = IsOpen() ? cached(id) : nullptr;
    // Stored and offline unreads are kept apart and summed only here: 2 and 5 give 7.
    return entry ? entry->unread_count + entry->offline_unread_count : 0;
}

// Called for an offline message that has arrived; it moves one from the expected to the received
// count. A room without a cache entry gets one.
void MsgDB::DecreaseOfflineUnreads(const std::string& id, bool echo)
{
    Exclusive guard(lock);
    if (!IsOpen())
        return;
    RoomCacheEntry& entry = roomCache[id];
    // With one message expected, the first call brings the count to 0. A second one leaves it
    // there and logs a warning, so GetCountOfRoomMsgs never adds a negative number because of it.
    if (entry.offline_msg_count >= 1) {
        --entry.offline_msg_count;
        ++entry.offline_recved_count;
    } else {
        entry.offline_msg_count = 0;
        ++entry.offline_recved_count;
        LogWriter::WriteWarning("room: " + id + ", more than expected offline msgs. recved offline msgs: " +
                                std::to_string(entry.offline_recved_count));
    }
    // An echo counts as a received message but leaves the unread count untouched.
    if (echo)
        return;
    // Stops at 0: 5 becomes 4, while 1 and 0 both give 0.
    entry.offline_unread_count = entry.offline_unread_count < 2 ? 0 : entry.offline_unread_count - 1;
    LogWriter::WriteInfor("Decrease Offline Msg Unreads: " + std::to_string(entry.offline_unread_count));
}

// Ignored for a room without a cache entry; the mark is not written to the table here.
void MsgDB::SetRoomOfflineMark(const std::string& id, int64_t mark)
{
    Exclusive guard(lock);
    if (RoomCacheEntry* entry = cached(id))
        entry->offline_mark = mark;
}

int64_t MsgDB::GetRoomOfflineMark(const std::string& id)
{
    Shared guard(lock);
    const RoomCacheEntry* entry = cached(id);
    return entry ? entry->offline_mark : 0;
}

int64_t MsgDB::GetRoomLastMsgTime(const std::string& id)
{
    Shared guard(lock);
    const RoomCacheEntry* entry = IsOpen() ? cached(id) : nullptr;
    return entry ? entry->last_time : 0;
}

std::pair<std::string, int64_t> MsgDB::GetRoomRecvLastMsg(const std::string& id)
{
    Shared guard(lock);
    // Id and time are copied under one lock, so they belong to the same message. An uncached room
    // gives an empty id and 0.
    const RoomCacheEntry* entry = cached(id);
    return entry ? std::make_pair(entry->recv_last_id, entry->recv_last_time)
                 : std::make_pair(std::string(), int64_t(0));
}
