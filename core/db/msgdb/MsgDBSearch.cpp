/*
 * Answers text searches over the stored messages: how many match a key in a time window, which
 * ones, how they spread over rooms, and where the n-th hit from a position lies. Each method takes
 * the shared lock, returns zero or an empty list if the store is not open, and otherwise runs one
 * search statement from MsgSql, binding its values by position. Searches over every room for
 * counts, hits or ends first let planFor choose between two statements that take the same
 * parameters; the searches within one room have a single statement each.
 */
#include "core/db/msgdb/MsgDB.h"

#include "core/db/msgdb/MsgDB_p.h"

using MsgDBDetail::Shared;

namespace {

// The column numbers follow the select list shared by kSrchPeriod and kSrchPeriodByRoom: id, time,
// room_id, from_uid, type, text. A change to that list must be made here too.
Orvan::MsgSearchItem readHit(const SQlite3Row& row)
{
    Orvan::MsgSearchItem item;
    item.id = row.get_text(0);
    item.time = row.get_int64(1);
    item.room_id = row.get_text(2);
    item.from_uid = row.get_uint(3);
    item.type = static_cast<int32_t>(row.get_int64(4));
    item.text = row.get_text(5);
    return item;
}

template <class... A>
std::vector<Orvan::MsgSearchItem> readHits(SQlite3Connection& c, const char* sql, const A&... args)
{
    return MsgStmt::collect<Orvan::MsgSearchItem>(c, sql, readHit, args...);
}

// The plan for a window over every room: one pass over the table when the
// window holds every stored message, the time index otherwise.
const char* planFor(SQlite3Connection& c, const MsgSql::WindowSql& sql, int64_t from, int64_t to)
{
    using MsgStmt::Prepared;
    // With stored times from 100 to 900, a window of 0 to 1000 takes the scan, while 200 to 1000
    // takes the index because 100 lies outside it. The newest time is only queried when the first
    // test holds.
    const bool whole = from <= MsgStmt::queryInt64(c, Prepared::Cached, MsgSql::kOldestTime) &&
                       to >= MsgStmt::queryInt64(c, Prepared::Cached, MsgSql::kNewestTime);
    return whole ? sql.scanned : sql.indexed;
}

// Count of the first row; the first row's time is the hit stored first, the
// second row's the hit stored last.
template <class... A>
int countWithEnds(SQlite3Connection& c, const char* sql, int64_t& newest, int64_t& oldest, const A&... args)
{
    int count = 0;
    int index = 0;
    newest = 0;
    oldest = 0;
    // Both halves of the union return count, row number and time. SQLite takes the bare time
    // column from the row that supplied min(rowid) or max(rowid), so the ends follow storing
    // order, not the smallest and largest time.
    MsgStmt::forEachRow(
        c, sql,
        [&](const SQlite3Row& row) {
            if (index == 0) {
                count = static_cast<int>(row.get_int64(0));
                oldest = row.get_int64(2);
            } else {
                newest = row.get_int64(2);
            }
            ++index;
        },
        args...);
    return count;
}

} // namespace

int MsgDB::GetSrchMsgPeriodCount(const std::string& key, int64_t from, int64_t to)
{
    // Taken before IsOpen and held until the query is done, so the check and the use of the
    // connection fall under one lock.
    Shared guard(lock);
    return IsOpen()
               ? static_cast<int>(MsgStmt::queryInt64(
                     connection, planFor(connection, MsgSql::kSrchCount, from, to), key, from, to))
               : 0;
}

int MsgDB::GetSrchMsgPeriodCountByRoom(const std::string& key, const std::string& id, int64_t from,
                                       int64_t to)
{
    Shared guard(lock);
    if (!IsOpen())
        return 0;
    // The room id is bound last, as in the SQL, although it comes second in the method's
    // parameters.
    return static_cast<int>(
        MsgStmt::queryInt64(connection, MsgSql::kSrchCountByRoom, key, from, to, id));
}

std::vector<Orvan::MsgSearchItem> MsgDB::GetSrchMsgsTimePeriod(const std::string& key, int64_t from,
                                                               int64_t to)
{
    Shared guard(lock);
    if (!IsOpen())
        return {};
    return readHits(connection, planFor(connection, MsgSql::kSrchPeriod, from, to), key, from, to);
}

std::vector<Orvan::MsgSearchItem>
MsgDB::GetSrchMsgsTimePeriodByRoom(const std::string& key, const std::string& id, int64_t from, int64_t to)
{
    Shared guard(lock);
    if (!IsOpen())
        return {};
    return readHits(connection, MsgSql::kSrchPeriodByRoom, key, from, to, id);
}

std::vector<Orvan::MsgSearchBrief> MsgDB::GetSrchMsgsBrief(const std::string& key, int64_t from, int64_t to)
{
    Shared guard(lock);
    std::vector<Orvan::MsgSearchBrief> briefs;
    if (!IsOpen())
        return briefs;
    // Messages of type 0 are left out here, while GetSrchMsgPeriodCount counts them, so the room
    // counts may add up to less.
    MsgStmt::forEachRow(
        connection, MsgSql::kSrchBrief,
        [&](const SQlite3Row& row) {
            briefs.push_back({static_cast<int32_t>(row.get_int64(0)), row.get_text(1)});
        },
        key, from, to);
    return briefs;
}

int64_t MsgDB::GetSrchMsgShiftTime(const std::string& key, int64_t begin, int64_t end, int64_t position,
                                   int n, bool forward)
{
    Shared guard(lock);
    if (!IsOpen())
        return 0;
    // Position is the inclusive near bound and end or begin the far one. The offset skips n - 1
    // hits: n = 1 gives the first hit at or beyond position, n = 3 skips two and gives the third.
    if (forward)
        return MsgStmt::queryInt64(connection, MsgSql::kSrchShiftForward, key, position, end, n - 1);
    return MsgStmt::queryInt64(connection, MsgSql::kSrchShiftBackward, key, position, begin, n - 1);
}

int64_t MsgDB::GetSrchMsgShiftTimeByRoom(const std::string& key, const std::string& id, int64_t begin,
                                         int64_t end, int64_t position, int n, bool forward)
{
    Shared guard(lock);
    if (!IsOpen())
        return 0;
    if (forward)
        return MsgStmt::queryInt64(connection, MsgSql::kSrchShiftForwardByRoom, key, position, end,
                                   id, n - 1);
    return MsgStmt::queryInt64(connection, MsgSql::kSrchShiftBackwardByRoom, key, position, begin,
                               id, n - 1);
}

int MsgDB::GetSearchResultCntON(const std::string& key, int64_t from, int64_t to, int64_t& newest,
                                int64_t& oldest)
{
    Shared guard(lock);
    if (!IsOpen())
        return 0;
    // Each half of the union has its own placeholders, so key and window are bound twice,
    // whichever plan is chosen.
    return countWithEnds(connection, planFor(connection, MsgSql::kSrchCntON, from, to), newest, oldest, key,
                         from, to, key, from, to);
}

int MsgDB::GetSearchResultCntONByRoom(const std::string& key, const std::string& id, int64_t from, int64_t to,
                                      int64_t& newest, int64_t& oldest)
{
    Shared guard(lock);
    if (!IsOpen())
        return 0;
    return countWithEnds(connection, MsgSql::kSrchCntONByRoom, newest, oldest, key, from, to, id, key, from, to,
                         id);
}
