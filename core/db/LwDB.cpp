/*
 * Reads ids, replies and single values of works through the inherited connection, taking the cache
 * lock around the queries. The composite lists first collect ids and then pass them to
 * QueryLiteWorks. They hold no guard themselves, since the methods they call take the lock and it
 * is not recursive; the module may therefore write between their steps. GetReadMark and IsWorkRead
 * take no lock either, so that methods already holding it can call them.
 */
#include "core/db/LwDB.h"

#include "core/db/LwCacheLock.h"
#include "core/db/LwDBRead_p.h"
#include "core/db/LwDBSql_p.h"
#include "core/db/msgdb/MsgStmt_p.h"

#include <algorithm>

using namespace LwDBRead;

namespace {

// Column 0 of every row as an id.
template <class... A>
void appendIds(SQlite3Connection& connection, std::vector<int64_t>& ids, const char* sql, const A&... args)
{
    MsgStmt::forEachRow(
        connection, sql, [&](const SQlite3Row& row) { ids.push_back(row.get_int64(0)); }, args...);
}

} // namespace

LwDB::LwDB() = default;

LwDB::~LwDB() = default;

// The daily-log author reads go through this view, so it has to exist before they run.
void LwDB::CreateLogAuthView()
{
    LwCacheLock guard;
    if (!IsOpen())
        return;
    // An existing view is kept as it is.
    if (MsgStmt::firstRow(connection, LwDBSql::kViewProbe, [](const SQlite3Row&) {}))
        return;
    MsgStmt::exec(connection, LwDBSql::kCreateLogAuthView);
}

void LwDB::GetWorkList(uint32_t uid, int32_t type, int32_t count, std::vector<LWCORE::LW_ARTICLE_DATA>& works)
{
    std::vector<int64_t> pinned;
    GetTopWorkIds(pinned);
    // The pinned ids are fetched without regard to type; QueryLiteWorks drops those of another
    // kind. They are also passed on as excluded, so that no pinned work is listed twice, and they
    // do not use up count.
    QueryLiteWorks(uid, pinned, type, works);
    std::vector<int64_t> latest;
    GetLatestWorkIds(type, count, pinned, latest);
    QueryLiteWorks(uid, latest, type, works);
}

void LwDB::GetTopWorkIds(std::vector<int64_t>& ids)
{
    LwCacheLock guard;
    if (IsOpen())
        appendIds(connection, ids, LwDBSql::kTopWorkIds);
}

void LwDB::GetLatestWorkIds(int32_t type, int32_t count, const std::vector<int64_t>& excluded,
                            std::vector<int64_t>& ids)
{
    LwCacheLock guard;
    if (!IsOpen() || count <= 0)
        return;
    SQlite3Query query(&connection);
    if (!MsgStmt::prepare(query, MsgStmt::Prepared::Fresh, LwDBSql::kLatestWorkIds, type))
        return;
    int32_t collected = 0;
    // The exclusion happens here and not in the statement, so count cannot be bound as a limit
    // there: skipped rows must not use it up. With count 2, rows 9, 8, 7 and 9 excluded, the
    // result is 8, 7.
    for (SQlite3Row row = query.next_row(); row.is_valid() && collected < count; row = query.next_row()) {
        const int64_t id = row.get_int64(0);
        if (std::find(excluded.begin(), excluded.end(), id) != excluded.end())
            continue;
        ids.push_back(id);
        ++collected;
    }
}

void LwDB::GetBeforeWorks(uint32_t uid, int64_t workid, int32_t type, int32_t count,
                          std::vector<LWCORE::LW_ARTICLE_DATA>& works)
{
    std::vector<int64_t> before;
    GetBeforeWorkIds(workid, type, count, before);
    QueryLiteWorks(uid, before, type, works);
}

void LwDB::GetBeforeWorkIds(int64_t workid, int32_t type, int32_t count, std::vector<int64_t>& ids)
{
    LwCacheLock guard;
    if (IsOpen())
        appendIds(connection, ids, LwDBSql::kBeforeWorkIds, type, workid, count);
}

void LwDB::GetAuthBeforeWorks(uint32_t uid, uint32_t author, int64_t workid, int32_t type, int32_t count,
                              std::vector<LWCORE::LW_ARTICLE_DATA>& works)
{
    std::vector<int64_t> before;
    // The type plays no part in choosing the ids, it only filters them in QueryLiteWorks. Works
    // dropped there are not replaced, so fewer than count may come back.
    GetAuthBeforeWorkIds(author, workid, count, before);
    QueryLiteWorks(uid, before, type, works);
}

void LwDB::GetAuthBeforeWorkIds(uint32_t author, int64_t workid, int32_t count, std::vector<int64_t>& ids)
{
    LwCacheLock guard;
    // The cache keeps user ids as 64-bit numbers: bound the same way, a user
    // id above 2^31 still finds its rows.
    if (IsOpen())
        appendIds(connection, ids, LwDBSql::kAuthBeforeWorkIds, workid, int64_t{author}, count);
}

void LwDB::GetLiteWorkData(uint32_t uid, int64_t workid, int32_t type, LWCORE::LW_ARTICLE_DATA& work)
{
    std::vector<LWCORE::LW_ARTICLE_DATA> read;
    // Read into a list of its own, so a dropped work leaves the caller's record untouched.
    QueryLiteWorks(uid, {workid}, type, read);
    if (!read.empty())
        work = std::move(read.front());
}

int32_t LwDB::QueryLiteWorkType(int64_t workid)
{
    LwCacheLock guard;
    int32_t type = -1;
    if (IsOpen())
        MsgStmt::firstRow(
            connection, LwDBSql::kWorkType, [&](const SQlite3Row& row) { type = row.get_int(0); }, workid);
    return type;
}

bool LwDB::GetWorkReadState(int64_t workid)
{
    LwCacheLock guard;
    return IsWorkRead(workid);
}

// The three outcomes decide what IsWorkRead says: a closed connection gives 0 and counts as read,
// a missing row gives -1 and counts as unread, and a stored mark counts as read from 0 up. Callers
// take the lock first, as GetWorkReadState does.
int64_t LwDB::GetReadMark(int64_t workid)
{
    if (!IsOpen())
        return 0;
    int64_t mark = -1;
    MsgStmt::firstRow(
        connection, LwDBSql::kReadMark, [&](const SQlite3Row& row) { mark = row.get_int64(0); }, workid,
        kAttrReadMark);
    return mark;
}

bool LwDB::IsWorkRead(int64_t workid)
{
    return GetReadMark(workid) >= 0;
}

int64_t LwDB::GetLastestReply(int64_t workid)
{
    LwCacheLock guard;
    if (!IsOpen())
        return 0;
    return MsgStmt::queryInt64(connection, LwDBSql::kLatestReply, workid, kAttrLastReply);
}

uint32_t LwDB::GetWorkCreatorid(int64_t workid)
{
    LwCacheLock guard;
    return static_cast<uint32_t>(MsgStmt::queryInt64(connection, LwDBSql::kWorkCreator, workid, kAttrMember));
}

int64_t LwDB::GetMyRoleValue(int64_t workid, uint32_t uid)
{
    LwCacheLock guard;
    return MsgStmt::queryInt64(connection, LwDBSql::kMyRoleValue, workid, int64_t{uid});
}

std::vector<int64_t> LwDB::GetLiteWorkReply(int64_t workid)
{
    LwCacheLock guard;
    std::vector<int64_t> replies;
    if (!IsOpen())
        return replies;
    MsgStmt::forEachRow(
        connection, LwDBSql::kWorkReplies,
        [&](const SQlite3Row& row) {
            // A reply is live only while its second column is 0; the others are skipped here.
            if (row.get_int(1) == 0)
                replies.push_back(row.get_int64(0));
        },
        workid);
    return replies;
}

int32_t LwDB::GetValidReplyCnt(int64_t workid)
{
    LwCacheLock guard;
    if (!IsOpen())
        return 0;
    return static_cast<int32_t>(MsgStmt::queryInt64(connection, LwDBSql::kValidReplyCount, workid));
}

void LwDB::GetReplyData(int64_t workid, const std::vector<int64_t>& replyids,
                        std::vector<LWCORE::LW_REPLY_DATA>& replies, std::vector<bool>* held)
{
    LwCacheLock guard;
    if (!IsOpen())
        return;
    // Every id gets a record, even without rows, so the appended records and the entries of held
    // stay in step with replyids. On a closed connection nothing is appended to either.
    for (int64_t replyid : replyids) {
        LWCORE::LW_REPLY_DATA reply;
        reply.workid = workid;
        reply.replyid = replyid;
        bool rows = false;
        MsgStmt::forEachRow(
            connection, LwDBSql::kReplyAttributes,
            [&](const SQlite3Row& row) {
                rows = true;
                // Set again by each row, whatever its attribute, so the last row read decides the
                // time.
                reply.ctime = row.get_int64(4);
                const int64_t slaveid = row.get_int64(1);
                switch (row.get_int(0)) {
                case kAttrReplyContent:
                    reply.html = row.get_text(3);
                    break;
                case kAttrReplyAuthor:
                    reply.fromuid = static_cast<uint32_t>(slaveid);
                    break;
                case kAttrReplyTarget:
                    reply.touid = static_cast<uint32_t>(slaveid);
                    reply.toname = row.get_text(3);
                    break;
                case kAttrReplyUserLike:
                    // A like counts only while column 2 is 0. A reply may have many such rows,
                    // each adding one user, whereas a repeated content or author row replaces the
                    // earlier value.
                    if (row.get_int64(2) == 0)
                        reply.likeuids.push_back(static_cast<uint32_t>(slaveid));
                    break;
                default:
                    break;
                }
            },
            replyid);
        replies.push_back(std::move(reply));
        if (held)
            held->push_back(rows);
    }
}
