#include "core/db/msgdb/MsgDB.h"

#include "core/base/ModuleLog.h"
#include "core/base/SQlite3WalBatchVfs.h"
#include "core/base/TextNumber.h"
#include "core/db/DBCheckLog.h"
#include "core/db/msgdb/MsgDB_p.h"
#include "core/db/msgdb/TextMatch_p.h"

#include "common/util/FsPath.h"
#include "common/util/OHelperFile.h"

#include <sqlite3.h>

#include <exception>
#include <set>
#include <tuple>

using MsgDBDetail::Exclusive;
using MsgDBDetail::kMassRoomType;

namespace {

constexpr const char* kTemplateFile = "1002.db3";
constexpr const char* kUpgradeBackupFile = "1002_backup.db3";

std::string besideFile(const std::string& path, const char* name)
{
    OHelper::fs::path p(OHelper::GetParentPath(path));
    p /= name;
    return p.string();
}

} // namespace

// A commit's pages reach the write-ahead log in one write.
MsgDB::MsgDB()
{
    SetVfs(SQlite3WalBatchVfs::Name());
}

MsgDB::~MsgDB()
{
    roomCache.clear();
    pendingAlerts.clear();
}

bool MsgDB::dbUpgradeCheckdb(const std::string& path)
{
    return MatchesTemplate(path, kTemplateFile, "MsgDB::dbUpgradeCheckdb start\xEF\xBC\x9A",
                           "MsgDB::dbUpgradeCheckdb end\xEF\xBC\x9A");
}

void MsgDB::dbUpgrade(const std::string& path, bool& opened)
{
    DBCheckLog log(path);
    log.Write({"MsgDB::dbUpgrade start\xEF\xBC\x9A", DBCheckLog::Now(), "\r\n"});
    const std::string backup = besideFile(path, kUpgradeBackupFile);
    const std::string templatePath = TemplatePath(kTemplateFile);
    // The file is copied alone: every page of its "-wal" is written back first,
    // or nothing is upgraded this time. Nothing is copied over an open file, and
    // nothing over the only copy of the rows; a copy that fails leaves its
    // target as it was.
    if (writeBackLog(path)) {
        CloseDB();
        if (ReplaceWithCopy(path, backup) && ReplaceWithCopy(templatePath, path))
            CopyDBData(backup, path);
    } else {
        log.Write({"MsgDB::dbUpgrade skipped, the log could not be written back\r\n"});
    }
    opened = OpenByName(path);
    log.Write({"MsgDB::dbUpgrade end\xEF\xBC\x9A", DBCheckLog::Now(), "\r\n"});
}

bool MsgDB::Opened()
{
    ExecuteSQL(MsgSql::kWriteAheadLog);
    // The history search's match, on every connection the store opens: without
    // it every search would fail and look like one that found nothing.
    if (!addTextMatch(connection.handle())) {
        ModuleLogError(kLogger, "the search's match function could not be added: %s",
                       connection.error_message().c_str());
        return false;
    }
    // A reopen may be a restore from the backup copy, which need not hold every
    // room seen before: each is looked up in the table again.
    for (auto& [id, entry] : roomCache)
        entry.stored = false;
    forgetActiveRoom(nullptr);
    sendingRows.clear();
    return true;
}

bool MsgDB::writeBackLog(const std::string& path)
{
    if ((!IsOpen() || FileName() != path) && !OpenByName(path))
        return false;
    SQlite3Query query(&connection);
    if (query.prepare(MsgSql::kWriteBackLog) != SQLITE_OK)
        return false;
    const SQlite3Row row = query.next_row();
    return row.is_valid() && row.get_int(0) == 0;
}

bool MsgDB::Open(const std::string& path)
{
    Exclusive guard(lock);
    if (!OpenAndUpgrade(path))
        return false;
    try {
        roomCache.clear();
        forgetActiveRoom(nullptr);
        if (!IsOpen())
            return false;
        // What the file holds is read once: what it lacks is made, what it
        // has is left as it is.
        std::set<std::string> names;
        MsgStmt::forEachRow(connection, MsgSql::kTablesAndIndexes,
                            [&](const SQlite3Row& row) { names.insert(row.get_text(0)); });
        if (!names.count("roomstat"))
            ExecuteSQL(MsgSql::kCreateRoomStat);
        // Files made before the indexes get them once.
        if (!names.count("idx_roomstat"))
            ExecuteSQL(MsgSql::kCreateRoomStatIndex);
        if (names.count("msg")) {
            if (!names.count("idx_sending"))
                ExecuteSQL(MsgSql::kCreateSendingIndex);
            if (!names.count("idx_own"))
                ExecuteSQL(MsgSql::kCreateOwnIndex);
            // Looked up through the index of messages in sending first: an
            // open with none writes nothing.
            if (MsgStmt::queryInt64(connection, MsgSql::kAnyLeftSending) != 0)
                MsgStmt::exec(connection, MsgSql::kFailLeftSending);
        }
        leftReceives.clear();
        if (names.count("file") && MsgStmt::queryInt64(connection, MsgSql::kAnyLeftDirectFiles) != 0) {
            MsgStmt::forEachRow(connection, MsgSql::kLeftReceives, [&](const SQlite3Row& row) {
                leftReceives.emplace_back(row.get_text(0), row.get_text(1));
            });
            MsgStmt::exec(connection, MsgSql::kFailLeftDirectFiles);
        }
        std::vector<std::tuple<std::string, int, int, int64_t>> rooms;
        MsgStmt::forEachRow(
            connection, MsgSql::kCachedRooms,
            [&](const SQlite3Row& row) {
                rooms.emplace_back(row.get_text(0), static_cast<int>(row.get_int64(1)),
                                   static_cast<int>(row.get_int64(2)), row.get_int64(3));
            },
            kMassRoomType);
        for (const auto& [id, type, active, syncTime] : rooms) {
            LoadRoomCacheEntry(id, type, active, syncTime);
            roomCache[id].stored = true;
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void MsgDB::SetOwnJid(const std::string& jid)
{
    Exclusive guard(lock);
    ownJid = jid;
}

std::string MsgDB::ownUidText() const
{
    return std::to_string(TextNumber::ToUInt32(ownJid));
}

RoomCacheEntry* MsgDB::cached(const std::string& id)
{
    const auto found = roomCache.find(id);
    return found == roomCache.end() ? nullptr : &found->second;
}

void MsgDB::forgetActiveRoom(const std::string* id)
{
    const std::lock_guard<std::mutex> known(activeRoomsMutex);
    if (id)
        activeRooms.erase(*id);
    else
        activeRooms.clear();
}

void MsgDB::LoadRoomCacheEntry(const std::string& id, int type, int active, int64_t syncTime)
{
    if (roomCache.count(id))
        return;
    RoomCacheEntry& entry = roomCache[id];
    entry.type = type;
    entry.active = active;
    const bool stored = MsgStmt::firstRow(
        connection, MsgStmt::Prepared::Cached, MsgSql::kRoomStatRow,
        [&](const SQlite3Row& row) {
            entry.last_time = row.get_int64(1);
            entry.recv_last_time = row.get_int64(2);
            entry.recv_last_id = row.get_text(3);
            entry.last_recved_read = row.get_int64(4);
            entry.unread_count = static_cast<int>(row.get_int64(5));
        },
        id);
    if (stored)
        return;
    entry.last_time = MsgStmt::queryInt64(connection, MsgSql::kRoomLastTime, id);
    entry.recv_last_time = MsgStmt::queryInt64(connection, MsgSql::kRoomRecvLastTime, id);
    entry.recv_last_id = MsgStmt::queryText(connection, MsgSql::kRoomRecvIdAtTime, id, entry.recv_last_time);
    entry.last_recved_read = MsgStmt::queryInt64(connection, MsgSql::kRoomLastRecvedRead, id);
    entry.unread_count = static_cast<int>(MsgStmt::queryInt64(connection, MsgSql::kRoomUnreadCount, id));
    if (syncTime > entry.last_recved_read)
        entry.last_recved_read = syncTime;
    InsertRoomStat(id, entry);
}

void MsgDB::InsertRoomStat(const std::string& id, const RoomCacheEntry& stat)
{
    if (!IsOpen() || MsgStmt::queryInt64(connection, MsgSql::kRoomStatCount, id) != 0)
        return;
    MsgStmt::exec(connection, MsgSql::kInsertRoomStat, id, stat.last_time, stat.recv_last_time,
                  stat.recv_last_id, stat.last_recved_read, stat.unread_count);
}

void MsgDB::InsertEmptyRoomStat(const Orvan::RoomInfo& info)
{
    if (!IsOpen() || MsgStmt::queryInt64(connection, MsgSql::kRoomStatCount, info.id) != 0)
        return;
    MsgStmt::exec(connection, MsgSql::kInsertEmptyRoomStat, info.id);
}
