/*
 * Writes, looks up, recalls and deletes messages in the account's database while keeping the
 * cached room statistics in step. An added message goes through insertMsg, which may mark it read
 * and then updates the cache; AddMsgs writes the statistics once per room and commits them
 * together with the read states other threads have queued. Recalling and deleting first pass
 * through ReleaseMsgContent, which needs the row still intact to learn what content it owns. The
 * member lock is held for the whole of each database step, and the private helpers rely on their
 * caller holding it.
 */
#include "core/db/msgdb/MsgDB.h"

#include "core/base/JsonLists.h"
#include "core/base/SQlite3Transaction.h"
#include "core/base/TextNumber.h"
#include "core/db/msgdb/MsgDB_p.h"

#include "common/util/OHelperFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

using MsgDBDetail::Exclusive;
using MsgDBDetail::kMassRoomType;
using MsgDBDetail::kStoredVersion;
using MsgDBDetail::ReadMsgRow;
using MsgDBDetail::ReadMsgs;
using MsgDBDetail::Shared;

int MsgDB::GetCountOfRoomMsgs(const std::string& id)
{
    Shared guard(lock);
    if (!IsOpen())
        return 0;
    int count = static_cast<int>(MsgStmt::queryInt64(connection, MsgSql::kRoomMsgCount, id));
    // The cached offline count is added to the rows in the table: 40 rows and 3 offline messages
    // give 43.
    if (const RoomCacheEntry* entry = cached(id))
        count += entry->offline_msg_count;
    return count;
}

// With the database closed, both outputs keep the caller's values. Otherwise they are zeroed
// first, so a query that yields no row leaves 0 in both. The query's column order, newest before
// oldest, is the reverse of the parameters.
void MsgDB::GetRoomMsgNewestOldestTime(const std::string& id, int64_t& oldest, int64_t& newest)
{
    Shared guard(lock);
    if (!IsOpen())
        return;
    oldest = 0;
    newest = 0;
    MsgStmt::firstRow(
        connection, MsgSql::kRoomNewestOldest,
        [&](const SQlite3Row& row) {
            newest = row.get_int64(0);
            oldest = row.get_int64(1);
        },
        id);
}

int64_t MsgDB::GetMsgShiftTime(const std::string& id, int64_t time, int n, bool forward)
{
    Shared guard(lock);
    if (!IsOpen() || n == 0)
        return 0;
    return MsgStmt::queryInt64(connection, forward ? MsgSql::kShiftForward : MsgSql::kShiftBackward, id, time,
                               n);
}

int MsgDB::GetRoomMsgPeriodCount(const std::string& id, int64_t from, int64_t to)
{
    Exclusive guard(lock);
    return IsOpen()
               ? static_cast<int>(MsgStmt::queryInt64(connection, MsgSql::kRoomPeriodCount, id, from, to))
               : 0;
}

int MsgDB::GetCountOfMultiSendMsgs()
{
    Shared guard(lock);
    return IsOpen()
               ? static_cast<int>(MsgStmt::queryInt64(connection, MsgSql::kMultiSendCount, kMassRoomType))
               : 0;
}

bool MsgDB::AddMsg(Orvan::RoomMsg& msg)
{
    std::vector<Orvan::RoomMsg> msgs;
    msgs.push_back(std::move(msg));
    // Indexing is valid even when nothing is stored, because AddMsgs returns one flag per message
    // in each case. The message is moved back afterwards so that the caller sees a read value
    // changed by insertMsg.
    const bool stored = AddMsgs(msgs)[0];
    msg = std::move(msgs[0]);
    return stored;
}

std::vector<bool> MsgDB::AddMsgs(std::vector<Orvan::RoomMsg>& msgs)
{
    std::vector<bool> stored(msgs.size(), false);
    Exclusive guard(lock);
    if (!IsOpen() || msgs.empty())
        return stored;
    // The messages, their rooms' statistics and the read states waiting to be
    // stored change in one transaction: one commit of the file, whose pages
    // (the newest rows) they mostly share.
    SQlite3Transaction transaction(&connection);
    // The pointers refer to the room_id strings inside msgs, so msgs must not be resized until the
    // statistics are written. Messages for rooms A, B, A leave A and B here, hence two statistics
    // writes instead of three.
    std::vector<const std::string*> rooms; // each room once, its statistics row written last
    for (size_t i = 0; i < msgs.size(); ++i) {
        stored[i] = insertMsg(msgs[i]);
        const std::string& room = msgs[i].room_id;
        if (std::none_of(rooms.begin(), rooms.end(), [&](const std::string* r) { return *r == room; }))
            rooms.push_back(&room);
    }
    for (const std::string* room : rooms)
        writeRoomStat(*room);
    // Read states are stored after the inserts, so one that belongs to a message of this very
    // batch already finds its row.
    const ReadBatches reads = storePendingReads();
    const bool committed = transaction.commit() == 0;
    // Waiting SetMsgsRead callers are woken only once the outcome of the commit is known, since
    // their flags depend on it.
    endPendingReads(reads, committed);
    if (!committed) {
        stored.assign(msgs.size(), false);
        // After a failed commit the row numbers remembered by insertMsg cannot be relied on.
        // Without them setStoredMsgRead looks the message up by id.
        for (const Orvan::RoomMsg& msg : msgs)
            forgetSendingRow(msg.id);
    }
    return stored;
}

// Needs the exclusive lock and an open database. It changes the room's statistics in the cache
// only; the caller has to call writeRoomStat afterwards.
bool MsgDB::insertMsg(Orvan::RoomMsg& msg)
{
    if (msg.from_uid != 0) {
        const RoomCacheEntry& entry = roomCache[msg.room_id];
        // A received message older than the room's read mark arrives already read. With a mark of
        // 5000, a message of 4000 gets read 1 and one of 5000 keeps its value. This has to precede
        // UpdateRoomStatAtAdd, which counts messages with read 0 as unread.
        if (msg.time < entry.last_recved_read)
            msg.read = 1;
    }
    const bool stored =
        MsgStmt::exec(connection, MsgStmt::Prepared::Cached, MsgSql::kInsertMsg, msg.id, msg.time,
                      msg.room_id, msg.from_uid, msg.to_uid, msg.type, msg.text, msg.read,
                      JsonLists::BuildAtList(msg.at_uids, msg.at_names), msg.url, kStoredVersion) > 0;
    // Must follow the insert directly, because rememberSendingRow asks SQLite for the row number
    // of the last insert on this connection.
    if (stored)
        rememberSendingRow(msg);
    UpdateRoomStatAtAdd(msg);
    return stored;
}

bool MsgDB::IsMsgExist(const std::string& msgId)
{
    Shared guard(lock);
    return IsOpen() && MsgStmt::queryInt64(connection, MsgSql::kMsgCount, msgId) > 0;
}

bool MsgDB::IsMsgRecalled(const std::string& msgId)
{
    Shared guard(lock);
    if (!IsOpen())
        return false;
    bool recalled = false;
    // Type -1 is the value ReleaseMsgContent passes when it blanks a message. An unknown id yields
    // no row and so counts as not recalled.
    MsgStmt::firstRow(
        connection, MsgSql::kMsgType, [&](const SQlite3Row& row) { recalled = row.get_int64(0) == -1; },
        msgId);
    return recalled;
}

bool MsgDB::GetMsg(const std::string& msgId, Orvan::RoomMsg& msg)
{
    Shared guard(lock);
    if (!IsOpen())
        return false;
    return MsgStmt::firstRow(
        connection, MsgSql::kMsgRow, [&](const SQlite3Row& row) { ReadMsgRow(row, msg); }, msgId);
}

bool MsgDB::GetRoomIdByMsgId(const std::string& msgId, std::string& roomId)
{
    Shared guard(lock);
    if (!IsOpen())
        return false;
    return MsgStmt::firstRow(
        connection, MsgSql::kMsgRoomId, [&](const SQlite3Row& row) { roomId = row.get_text(0); }, msgId);
}

int MsgDB::SetMsgUrl(const std::string& msgId, const std::string& url)
{
    Exclusive guard(lock);
    return IsOpen() ? MsgStmt::exec(connection, MsgSql::kSetMsgUrl, url, msgId) : 0;
}

bool MsgDB::GetLatestMsg(const std::string& id, Orvan::RoomMsg& msg)
{
    Shared guard(lock);
    if (!IsOpen())
        return false;
    const auto read = [&](const SQlite3Row& row) { ReadMsgRow(row, msg); };
    if (const RoomCacheEntry* entry = cached(id)) {
        // The time is filled in from the cache even when no row is found, so a caller that gets
        // false can still find the room's last time in msg.
        msg.time = entry->last_time;
        return MsgStmt::firstRow(connection, MsgSql::kMsgAtRoomTime, read, id, entry->last_time);
    }
    return MsgStmt::firstRow(connection, MsgSql::kLatestRoomMsg, read, id);
}

bool MsgDB::GetLastMultiSendMsg(Orvan::RoomMsg& msg)
{
    Shared guard(lock);
    if (!IsOpen())
        return false;
    return MsgStmt::firstRow(
        connection, MsgSql::kLastMultiSendMsg, [&](const SQlite3Row& row) { ReadMsgRow(row, msg); },
        kMassRoomType);
}

// Returns the number of deleted rows, 0 for an empty id. The room's cached times are not adjusted
// here; UpdateRoomStat does that for a removed message.
int MsgDB::DeleteMsg(const std::string& msgId)
{
    Exclusive guard(lock);
    if (!IsOpen() || msgId.empty())
        return 0;
    // The content goes first: once the row is deleted, nothing tells which file or card it
    // referred to.
    ReleaseMsgContent(msgId);
    forgetSendingRow(msgId);
    return MsgStmt::exec(connection, MsgSql::kDeleteMsg, msgId);
}

// The row stays in the table, blanked and with read set to 2, a value that later read states do
// not overwrite.
int MsgDB::RecallMsg(const std::string& msgId)
{
    Exclusive guard(lock);
    if (!IsOpen())
        return 0;
    std::string roomId;
    bool unread = false;
    // Read 0 means unread only for a received message; an own one is merely sent.
    MsgStmt::firstRow(
        connection, MsgSql::kMsgRoomAndRead,
        [&](const SQlite3Row& row) {
            roomId = row.get_text(0);
            unread = row.get_int64(1) == 0 && row.get_int64(2) != 0;
        },
        msgId);
    // The unread state was taken before read becomes 2 below. An unread count of 3 drops to 2 in
    // both cache and table, and a count of 0 is left alone so that it cannot go negative.
    RoomCacheEntry* entry = unread ? cached(roomId) : nullptr;
    if (entry && entry->unread_count > 0) {
        --entry->unread_count;
        MsgStmt::exec(connection, MsgSql::kSetUnreadCount, entry->unread_count, roomId);
    }
    ReleaseMsgContent(msgId);
    return MsgStmt::exec(connection, MsgSql::kSetMsgReadValue, 2, msgId);
}

// Reads columns 0 to 9 by position, in the order in which insertMsg binds them, so each query used
// with it has to select them in that order.
void MsgDBDetail::ReadMsgRow(const SQlite3Row& row, Orvan::RoomMsg& msg)
{
    msg.id = row.get_text(0);
    msg.time = row.get_int64(1);
    msg.room_id = row.get_text(2);
    msg.from_uid = row.get_uint(3);
    msg.to_uid = row.get_uint(4);
    msg.type = static_cast<int32_t>(row.get_int64(5));
    msg.text = row.get_text(6);
    msg.read = static_cast<int32_t>(row.get_int64(7));
    JsonLists::ParseAtList(row.get_text(8), msg.at_uids, msg.at_names);
    msg.url = row.get_text(9);
}

void MsgDB::ReleaseMsgContent(const std::string& msgId)
{
    if (!IsOpen())
        return;
    Orvan::RoomMsg msg;
    if (!MsgStmt::firstRow(
            connection, MsgSql::kMsgRow, [&](const SQlite3Row& row) { ReadMsgRow(row, msg); }, msgId))
        return;
    struct Release {
        int type;
        const char* count;
        const char* deleteRow; // null: a local media file
    };
    // For types 3 to 5 the message text is the number of a row in another table; for 6 and 7 it is
    // the path of a file.
    static const Release kReleases[] = {
        {3, MsgSql::kSameUserCardCount, MsgSql::kDeleteUserCard},
        {4, MsgSql::kSameOrgCardCount, MsgSql::kDeleteOrgCard},
        {5, MsgSql::kSameFileCount, MsgSql::kDeleteFile},
        {6, MsgSql::kSameImageCount, nullptr},
        {7, MsgSql::kSameAudioCount, nullptr},
    };
    for (const Release& release : kReleases) {
        // The message's own row is not blanked yet, so a count of 1 means that nothing else uses
        // the content. A count of 2 leaves it in place.
        if (release.type != msg.type || MsgStmt::queryInt64(connection, release.count, msg.text) != 1)
            continue;
        if (release.deleteRow)
            MsgStmt::exec(connection, release.deleteRow, static_cast<int32_t>(TextNumber::ToInt64(msg.text)));
        else if (removableMediaFile(msg.text))
            OHelper::RemoveFile(msg.text);
    }
    // Blanking comes last because the steps above need the type and text. It also applies to types
    // that have no entry in the table above.
    MsgStmt::exec(connection, MsgSql::kBlankMsg, -1, msgId);
}

// Only files inside the account's own "Image" and "Audio" folders are removed;
// a message text naming any other file leaves it alone.
bool MsgDB::removableMediaFile(const std::string& path) const
{
    namespace fs = std::filesystem;
    // A relative path would be resolved against the process's working directory, not the account's
    // folder.
    if (path.empty() || fs::path(path).is_relative())
        return false;
    std::error_code ec;
    // Symbolic links and ".." parts are resolved before comparing, so a path that merely begins
    // with the account's folder but leads elsewhere is judged by its real place.
    const fs::path file = fs::weakly_canonical(fs::path(path), ec);
    // The second call is skipped after an error, since its success would clear ec and hide the
    // first failure.
    const fs::path account = ec ? fs::path() : fs::weakly_canonical(fs::path(fileName).parent_path(), ec);
    if (ec || account.empty())
        return false;
    for (const char* folder : {"Image", "Audio"}) {
        // For a file Audio/b in the account folder, the first round gives ../Audio/b and is passed
        // over, the second gives b and is accepted. A result of "." is the folder itself.
        const fs::path inside = file.lexically_relative(account / folder);
        if (!inside.empty() && *inside.begin() != ".." && inside != ".")
            return fs::is_regular_file(file, ec);
    }
    return false;
}

std::vector<Orvan::RoomMsg> MsgDB::GetMsgsNewerThanTime(const std::string& id, int n, int64_t time)
{
    Shared guard(lock);
    if (!IsOpen() || n <= 0)
        return {};
    // Time 0 asks for the room's beginning. Starting one below the first message's time, 999 for
    // 1000, lets that message count as newer.
    if (time == 0)
        time = MsgStmt::queryInt64(connection, MsgSql::kRoomFirstTime, id) - 1;
    std::vector<Orvan::RoomMsg> msgs = ReadMsgs(connection, MsgSql::kNewerPage, id, time, n);
    std::reverse(msgs.begin(), msgs.end());
    return msgs;
}

std::vector<Orvan::RoomMsg> MsgDB::GetMsgsTimePeriod(const std::string& id, int64_t from, int64_t to)
{
    Shared guard(lock);
    if (!IsOpen())
        return {};
    return ReadMsgs(connection, MsgSql::kPeriodPage, id, from, to);
}
