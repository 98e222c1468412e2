#include "core/db/LwSwapDB.h"

#include "core/base/JsonText.h"
#include "core/db/LwJson_p.h"
#include "core/db/LwSwapSql_p.h"
#include "core/db/StoreLocks_p.h"
#include "core/db/msgdb/MsgStmt_p.h"

LwSwapDB::LwSwapDB() = default;

LwSwapDB::~LwSwapDB()
{
    // Waits for a running operation.
    DBGuard guard(lock);
}

void LwSwapDB::AddSwapWork(const LWCORE::LW_ARTICLE_DATA& work)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    // Each insert stands alone: a failed one leaves the other's row.
    InsertWork(work.myworkid, work.type, kStatusPosting, work.ctime);
    InsertAttribute(work.myworkid, kAttrWorkText, BuildWorkText(work));
}

void LwSwapDB::RemoveSentWork(const std::string& myworkid)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    MsgStmt::exec(connection, LwSwapSql::kDeleteWork, myworkid);
    ExecuteById(LwSwapSql::kDeleteAttributes, myworkid);
}

void LwSwapDB::SetSwapWorkFailed(const std::string& myworkid, int32_t error, const std::string& errmsg)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    MsgStmt::exec(connection, LwSwapSql::kSetFailed, int64_t{kStatusFailed}, error, errmsg, myworkid);
}

int LwSwapDB::FailUnanswered(const std::set<std::string>& busy, int32_t error, const std::string& errmsg)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return 0;
    int failed = 0;
    for (const auto& entry : workIds(kStatusPosting)) {
        if (busy.count(entry.first))
            continue;
        MsgStmt::exec(connection, LwSwapSql::kSetFailed, int64_t{kStatusFailed}, error, errmsg, entry.first);
        ++failed;
    }
    return failed;
}

void LwSwapDB::GetFailedWorks(std::vector<LWCORE::LW_ARTICLE_DATA>& works)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    for (const auto& [myworkid, type] : workIds(kStatusFailed)) {
        LWCORE::LW_ARTICLE_DATA work;
        work.myworkid = myworkid;
        work.type = type;
        MsgStmt::firstRow(
            connection, LwSwapSql::kWorkTextByAttribute,
            [&](const SQlite3Row& row) { ParseWorkText(row.get_text(0), work); }, myworkid, kAttrWorkText);
        works.push_back(std::move(work));
    }
}

void LwSwapDB::GetSwapWorks(int32_t type, std::vector<LWCORE::LW_ARTICLE_DATA>& works)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    for (const auto& [myworkid, storedType] : workIds(kStatusFailed)) {
        if (storedType != type)
            continue;
        LWCORE::LW_ARTICLE_DATA work;
        work.myworkid = myworkid;
        work.sendstate = -1;
        work.type = type;
        std::string text;
        if (!MsgStmt::firstRow(
                connection, LwSwapSql::kWorkText, [&](const SQlite3Row& row) { text = row.get_text(0); },
                myworkid)) {
            works.push_back(std::move(work));
            continue;
        }
        Json::Value root;
        // A text that cannot be read ends the listing.
        if (!JsonText::Parse(text, root) || root.empty())
            return;
        work.creatorid = LwJson::UInt32(LwJson::Member(root, "creatorid"));
        work.title = LwJson::Text(LwJson::Member(root, "title"));
        work.summary = LwJson::Text(LwJson::Member(root, "summary"));
        const Json::Value& images = LwJson::Member(root, "imgs");
        if (images.isArray())
            for (const Json::Value& image : images)
                work.imgs.emplace_back(LwJson::Text(LwJson::Member(image, "id")),
                                       LwJson::Text(LwJson::Member(image, "cachpath")));
        works.push_back(std::move(work));
    }
}

void LwSwapDB::DeleteSwapWork(const std::string& myworkid)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    for (const char* sql : {LwSwapSql::kDeleteWork, LwSwapSql::kDeleteAttributes, LwSwapSql::kDeleteReplies})
        ExecuteById(sql, myworkid);
}

void LwSwapDB::InsertWork(const std::string& myworkid, int32_t type, int32_t status, int64_t ctime)
{
    MsgStmt::exec(connection, LwSwapSql::kInsertWork, myworkid, type, status, int32_t{0}, std::string(),
                  ctime);
}

void LwSwapDB::InsertAttribute(const std::string& myworkid, int32_t attrid, const std::string& text)
{
    MsgStmt::exec(connection, LwSwapSql::kInsertAttribute, myworkid, myworkid, attrid, text);
}

int LwSwapDB::ExecuteById(const char* sql, const std::string& myworkid)
{
    return MsgStmt::exec(connection, sql, myworkid);
}

std::vector<std::pair<std::string, int32_t>> LwSwapDB::workIds(int32_t status)
{
    return MsgStmt::collect<std::pair<std::string, int32_t>>(
        connection, LwSwapSql::kWorksByStatus,
        [](const SQlite3Row& row) { return std::make_pair(std::string(row.get_text(0)), row.get_int(1)); },
        int64_t{status});
}
