// Daily-log authors, read through the view log_auth_view.
#include "core/db/LwDB.h"

#include "core/base/JsonText.h"
#include "core/db/LwCacheLock.h"
#include "core/db/LwDBRead_p.h"
#include "core/db/LwDBSql_p.h"
#include "core/db/LwJson_p.h"
#include "core/db/msgdb/MsgStmt_p.h"

using namespace LwDBRead;

void LwDB::GetLogAuthListData(std::vector<LWCORE::LW_DALIY_AUTH_DATA>& authors)
{
    LwCacheLock guard;
    if (!IsOpen())
        return;
    // The caller's list may already hold authors; only those appended from here on get their
    // details below.
    const size_t first = authors.size();
    // The bare columns come from the row of the newest log.
    MsgStmt::forEachRow(
        connection, LwDBSql::kAuthors,
        [&](const SQlite3Row& row) {
            LWCORE::LW_DALIY_AUTH_DATA author;
            author.uid = static_cast<uint32_t>(row.get_int64(0));
            author.name = row.get_text(1);
            author.workid = row.get_int64(2);
            author.ctime = row.get_int64(3);
            authors.push_back(std::move(author));
        },
        int32_t{kAttrMember});
    // The second pass needs the uid and workid filled in by the first. Its helpers take no lock
    // and rely on the guard held here.
    for (size_t i = first; i < authors.size(); ++i) {
        readAuthorLog(authors[i]);
        // One unread log settles the flag, so counting stops there. Without any, allread keeps its
        // initial value.
        if (countUnreadLogs(authors[i].uid, true) > 0)
            authors[i].allread = 0;
    }
}

void LwDB::readAuthorLog(LWCORE::LW_DALIY_AUTH_DATA& author)
{
    MsgStmt::forEachRow(
        connection, LwDBSql::kAuthorLogDetails,
        [&](const SQlite3Row& row) {
            const int32_t attrid = row.get_int(0);
            if (attrid == kAttrTitle) {
                author.title = row.get_text(3);
            } else if (attrid == kAttrContent) {
                Json::Value content;
                // Content that does not parse, or parses to an empty value, leaves the summary as
                // it was.
                if (JsonText::Parse(row.get_text(3), content) && !content.empty())
                    author.summary = LwJson::Text(LwJson::Member(content, "summary"));
            }
        },
        author.workid);
}

void LwDB::GetAuthLogs(uint32_t author, std::vector<int64_t>& ids, int32_t count)
{
    LwCacheLock guard;
    MsgStmt::forEachRow(
        connection, LwDBSql::kAuthLogs, [&](const SQlite3Row& row) { ids.push_back(row.get_int64(0)); },
        int32_t{kAttrMember}, int64_t{author});
    // Any negative count keeps all ids, and so does a count beyond the list's size. The cut covers
    // the whole list, including ids it held before the call.
    if (count != kAllLogs && count >= 0 && static_cast<size_t>(count) < ids.size())
        ids.resize(static_cast<size_t>(count));
}

void LwDB::GetAuthLogIds(uint32_t author, std::vector<int64_t>& ids)
{
    MsgStmt::forEachRow(
        connection, LwDBSql::kAuthLogIds, [&](const SQlite3Row& row) { ids.push_back(row.get_int64(0)); },
        int32_t{kAttrMember}, int64_t{author});
}

bool LwDB::GetAuthReadState(uint32_t author)
{
    LwCacheLock guard;
    return countUnreadLogs(author, true) == 0;
}

int32_t LwDB::GetAuthLogsUnReadCnt(uint32_t author)
{
    LwCacheLock guard;
    return countUnreadLogs(author, false);
}

// The caller holds the cache lock. Each log costs one read-mark query, so stopAtFirst saves work,
// but the result is then just 0 or 1: for marks -1, 0, -1 the full count is 2 and the short one 1.
int32_t LwDB::countUnreadLogs(uint32_t author, bool stopAtFirst)
{
    std::vector<int64_t> logs;
    GetAuthLogIds(author, logs);
    int32_t unread = 0;
    for (int64_t id : logs) {
        if (IsWorkRead(id))
            continue;
        ++unread;
        if (stopAtFirst)
            break;
    }
    return unread;
}
