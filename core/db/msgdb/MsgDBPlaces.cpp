// Pages and positions by place: a message's time, then its row number, so
// that messages of one millisecond are neither repeated nor skipped where a
// page ends between them.
#include "core/db/msgdb/MsgDB.h"

#include "core/db/msgdb/MsgDB_p.h"

#include <limits>

using MsgDBDetail::kMassRoomType;
using MsgDBDetail::ReadMsgRow;
using MsgDBDetail::ReadMsgs;
using MsgDBDetail::Shared;

namespace {

// The table's eleven columns take positions 0 to 10, which puts the appended row number at 11. A
// column added to the table would shift it.
constexpr int kTimeColumn = 1;
constexpr int kRowColumn = 11; // "select *, rowid"

// Going back, no place stands for "above the newest".
Orvan::MsgPlace upperBound(const Orvan::MsgPlace& place)
{
    // The largest time and row number lie above the stored places, so the query for older messages
    // starts at the newest. Only the time decides: a row number given along with time 0 is
    // ignored.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    return place.time != 0 ? place : Orvan::MsgPlace{kMax, kMax};
}

// The columns are parameters because a message page has time and row number at 1 and 11, while the
// place queries return them at 0 and 1.
Orvan::MsgPlace placeAt(const SQlite3Row& row, int timeColumn, int rowColumn)
{
    return {row.get_int64(timeColumn), row.get_int64(rowColumn)};
}

// An older page below bound, appended newest first; place becomes the oldest
// message's. With versions, a room's page: each message says whether it shows
// its group read state. True when one of them is an own message.
template <class K>
bool readOlder(SQlite3Connection& c, const char* sql, const K& key, const Orvan::MsgPlace& bound, int n,
               bool versions, Orvan::MsgPlace& place, std::vector<Orvan::RoomMsg>& msgs)
{
    bool anyOwn = false;
    MsgStmt::forEachRow(
        c, MsgStmt::Prepared::Cached, sql,
        [&](const SQlite3Row& row) {
            // Rows are appended, so pages the caller collected earlier stay in front.
            msgs.emplace_back();
            ReadMsgRow(row, msgs.back());
            // The version column decides: 249 does not show the state, 250 does. Without versions
            // the flag is false whatever the column holds.
            msgs.back().show_grp_read = versions && row.get_int64(10) > 249;
            anyOwn = anyOwn || msgs.back().from_uid == 0;
            // Overwritten with each row, so the last and oldest one remains. An empty page leaves
            // place as it was, and the caller can ask again from the same point.
            place = placeAt(row, kTimeColumn, kRowColumn);
        },
        key, bound.time, bound.row, n);
    return anyOwn;
}

} // namespace

// For callers that know only a time. The place reached is dropped, so continuing from the oldest
// message's time would skip others of the same millisecond; GetMsgsOlderThanPlace avoids that.
void MsgDB::GetMsgsOlderThanTime(const std::string& id, int n, int64_t time,
                                 std::vector<Orvan::RoomMsg>& msgs)
{
    // Before every message of that millisecond; 0 stays "the newest page".
    Orvan::MsgPlace place{time, 0};
    GetMsgsOlderThanPlace(id, n, place, msgs);
}

// To page back through a room, pass the same place again each time. It starts with time 0 for the
// newest page and moves to the oldest message read.
void MsgDB::GetMsgsOlderThanPlace(const std::string& id, int n, Orvan::MsgPlace& place,
                                  std::vector<Orvan::RoomMsg>& msgs)
{
    Shared guard(lock);
    if (!IsOpen() || n <= 0)
        return;
    // The connection is held once for the page; its statements stay prepared.
    const SQlite3Connection::Hold hold(connection);
    // Marks where this page begins, so that messages already in msgs do not get their read states
    // filled in again.
    const size_t first = msgs.size();
    // upperBound returns a copy, so the bound does not move while readOlder writes to place.
    // Without an own message on the page, reading the members' marks is spared.
    if (!readOlder(connection, MsgSql::kOlderPage, id, upperBound(place), n, true, place, msgs))
        return;
    // The page is one room: its members' read marks are read once for it.
    const MemberReads reads = groupMemberReads(id);
    for (size_t i = first; i < msgs.size(); ++i)
        FillOwnMsgReadState(msgs[i], reads);
}

std::vector<Orvan::RoomMsg> MsgDB::GetMultiSendMsgsOlderThanTime(int64_t time, int n)
{
    Shared guard(lock);
    std::vector<Orvan::RoomMsg> msgs;
    if (!IsOpen() || n <= 0)
        return msgs;
    Orvan::MsgPlace place;
    // The time is used as given, without upperBound. The versions are off and the result is
    // ignored, since no group read states are filled in for these messages.
    readOlder(connection, MsgSql::kMultiSendOlderPage, kMassRoomType, Orvan::MsgPlace{time, 0}, n, false,
              place, msgs);
    return msgs;
}

std::vector<Orvan::RoomMsg> MsgDB::GetMultiSendMsgsOlderThanPlace(Orvan::MsgPlace& place, int n)
{
    Shared guard(lock);
    std::vector<Orvan::RoomMsg> msgs;
    if (!IsOpen() || n <= 0)
        return msgs;
    // As in GetMsgsOlderThanPlace, time 0 begins at the newest message and place is moved on for
    // the next call.
    readOlder(connection, MsgSql::kMultiSendOlderPage, kMassRoomType, upperBound(place), n, false, place,
              msgs);
    return msgs;
}

// A message that is not found, or a closed database, yields a default place.
Orvan::MsgPlace MsgDB::GetMsgPlace(const std::string& id, const std::string& msgId)
{
    Shared guard(lock);
    Orvan::MsgPlace place;
    if (IsOpen())
        MsgStmt::firstRow(
            connection, MsgSql::kMsgPlace, [&](const SQlite3Row& row) { place = placeAt(row, 0, 1); }, id,
            msgId);
    return place;
}

Orvan::MsgPlace MsgDB::GetMultiSendMsgPlace(const std::string& msgId)
{
    Shared guard(lock);
    Orvan::MsgPlace place;
    if (IsOpen())
        MsgStmt::firstRow(
            connection, MsgSql::kMultiSendMsgPlace, [&](const SQlite3Row& row) { place = placeAt(row, 0, 1); },
            kMassRoomType, msgId);
    return place;
}

void MsgDB::GetRoomMsgEnds(const std::string& id, Orvan::MsgPlace& oldest, Orvan::MsgPlace& newest)
{
    Shared guard(lock);
    // Cleared before the check for an open database, so the outputs never keep the caller's old
    // values, unlike those of GetRoomMsgNewestOldestTime.
    oldest = {};
    newest = {};
    if (!IsOpen())
        return;
    MsgStmt::firstRow(
        connection, MsgSql::kRoomFirstPlace, [&](const SQlite3Row& row) { oldest = placeAt(row, 0, 1); }, id);
    MsgStmt::firstRow(
        connection, MsgSql::kRoomLastPlace, [&](const SQlite3Row& row) { newest = placeAt(row, 0, 1); }, id);
}

Orvan::MsgPlace MsgDB::GetMsgShiftPlace(const std::string& id, const Orvan::MsgPlace& from, int n,
                                        bool forward)
{
    Shared guard(lock);
    Orvan::MsgPlace place;
    // An n of 0 is allowed here, whereas GetMsgShiftTime returns 0 for it without a query.
    if (!IsOpen() || n < 0)
        return place;
    MsgStmt::firstRow(
        connection, forward ? MsgSql::kShiftForwardPlace : MsgSql::kShiftBackwardPlace,
        [&](const SQlite3Row& row) { place = placeAt(row, 0, 1); }, id, from.time, from.row, n);
    return place;
}

// Both ends are given by time and row number, so a range can begin or end between two messages of
// one millisecond.
int MsgDB::GetRoomMsgPlaceCount(const std::string& id, const Orvan::MsgPlace& from, const Orvan::MsgPlace& to)
{
    Shared guard(lock);
    return IsOpen() ? static_cast<int>(MsgStmt::queryInt64(connection, MsgSql::kRoomPlaceCount, id, from.time,
                                                           from.row, to.time, to.row))
                    : 0;
}

// An atMost of 0 or less gives 0 without a query; otherwise the limit is handed to the statement,
// which stays prepared for repeated calls.
int MsgDB::GetRoomMsgPlaceCount(const std::string& id, const Orvan::MsgPlace& from, const Orvan::MsgPlace& to,
                                int atMost)
{
    Shared guard(lock);
    return IsOpen() && atMost > 0
               ? static_cast<int>(MsgStmt::queryInt64(connection, MsgStmt::Prepared::Cached,
                                                      MsgSql::kRoomPlaceCountUpTo, id, from.time, from.row,
                                                      to.time, to.row, atMost))
               : 0;
}

int MsgDB::GetCountOfRoomMsgsOlderThan(const std::string& id, const Orvan::MsgPlace& place, int atMost)
{
    Shared guard(lock);
    if (!IsOpen())
        return 0;
    const Orvan::MsgPlace bound = upperBound(place);
    // The limit applies to the table's rows only. With atMost 50, a count of 50 and 7 offline
    // messages, the result is 57; with atMost 0 it is the 7 alone.
    int count = atMost > 0 ? static_cast<int>(MsgStmt::queryInt64(connection, MsgStmt::Prepared::Cached,
                                                                   MsgSql::kRoomOlderCount, id, bound.time,
                                                                   bound.row, atMost))
                           : 0;
    if (const RoomCacheEntry* entry = cached(id))
        count += entry->offline_msg_count;
    return count;
}

// Unlike GetMsgsTimePeriod, the bounds include row numbers, so messages sharing the time of a
// bound can be told apart.
std::vector<Orvan::RoomMsg> MsgDB::GetMsgsPlacePeriod(const std::string& id, const Orvan::MsgPlace& from,
                                                      const Orvan::MsgPlace& to)
{
    Shared guard(lock);
    if (!IsOpen())
        return {};
    return ReadMsgs(connection, MsgSql::kPlacePeriodPage, id, from.time, from.row, to.time, to.row);
}
