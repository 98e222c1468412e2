/*
 * Keeps posted works in the database until the server has answered. AddSwapWork stores a work as
 * posting; from there RemoveSentWork deletes it, or SetSwapWorkFailed and FailUnanswered mark it
 * failed, and only failed works are handed out by GetFailedWorks and GetSwapWorks. The public
 * operations take the lock and check IsOpen first, while the private helpers do neither and must
 * be called with the lock held. The JSON text is written by BuildWorkText and read back by
 * ParseWorkText or, for list entries, field by field.
 */
#include "core/db/LwSwapDB.h"

#include "core/base/JsonText.h"
#include "core/base/SQlite3Transaction.h"
#include "core/db/LwJson_p.h"
#include "core/db/LwSwapSql_p.h"
#include "core/db/StoreLocks_p.h"
#include "core/db/msgdb/MsgStmt_p.h"

namespace {

// The work's text and its JSON; false when it is missing or unreadable, and
// the work is then left out rather than sent or listed empty.
bool readStoredText(SQlite3Connection& connection, const std::string& myworkid, std::string& text, Json::Value& root)
{
    // Stops at the first failing step; an empty JSON object or array counts as unreadable too.
    return MsgStmt::firstRow(
               connection, LwSwapSql::kWorkTextByAttribute,
               [&](const SQlite3Row& row) { text = row.get_text(0); }, myworkid, LwSwapDB::kAttrWorkText) &&
           JsonText::Parse(text, root) && !root.empty();
}

} // namespace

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
    // A row without its text would go out again as an empty work.
    SQlite3Transaction transaction(&connection);
    // If either insert changes no row, the commit is skipped and neither row is kept.
    if (InsertWork(work.myworkid, work.type, kStatusPosting, work.ctime) > 0 &&
        InsertAttribute(work.myworkid, kAttrWorkText, BuildWorkText(work)) > 0)
        transaction.commit();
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
    // The values follow the placeholders of kSetFailed, with the id last; for an id no longer
    // stored the update changes nothing.
    MsgStmt::exec(connection, LwSwapSql::kSetFailed, int64_t{kStatusFailed}, error, errmsg, myworkid);
}

int LwSwapDB::FailUnanswered(const std::set<std::string>& busy, int32_t error, const std::string& errmsg)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return 0;
    int failed = 0;
    // The list is complete before the first update, since each update takes a work out of the
    // status being listed. With a, b and c posting and b busy, a and c are marked and 2 is
    // returned.
    for (const StoredWork& stored : storedWorks(kStatusPosting)) {
        if (busy.count(stored.myworkid))
            continue;
        MsgStmt::exec(connection, LwSwapSql::kSetFailed, int64_t{kStatusFailed}, error, errmsg, stored.myworkid);
        ++failed;
    }
    return failed;
}

void LwSwapDB::GetFailedWorks(std::vector<LWCORE::LW_ARTICLE_DATA>& works)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    // Reading leaves the status at failed, so a second call returns the same works until their
    // rows change.
    for (const StoredWork& stored : storedWorks(kStatusFailed)) {
        LWCORE::LW_ARTICLE_DATA work;
        work.myworkid = stored.myworkid;
        work.type = stored.type;
        work.ctime = stored.ctime;
        std::string text;
        Json::Value root;
        // Checked here because ParseWorkText returns silently on unreadable text, which would
        // append a work without content.
        if (!readStoredText(connection, stored.myworkid, text, root))
            continue;
        ParseWorkText(text, work);
        works.push_back(std::move(work));
    }
}

void LwSwapDB::GetSwapWorks(int32_t type, std::vector<LWCORE::LW_ARTICLE_DATA>& works)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    for (const StoredWork& stored : storedWorks(kStatusFailed)) {
        // kWorksByStatus selects by status alone, so the type is compared here.
        if (stored.type != type)
            continue;
        LWCORE::LW_ARTICLE_DATA work;
        work.myworkid = stored.myworkid;
        work.sendstate = -1;
        work.type = type;
        work.ctime = stored.ctime;
        std::string text;
        Json::Value root;
        if (!readStoredText(connection, stored.myworkid, text, root))
            continue;
        work.creatorid = LwJson::UInt32(LwJson::Member(root, "creatorid"));
        work.title = LwJson::Text(LwJson::Member(root, "title"));
        work.summary = LwJson::Text(LwJson::Member(root, "summary"));
        // Each pair holds the image's id and its cachpath; an entry that lacks one of them gets an
        // empty text in that place.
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

int LwSwapDB::InsertWork(const std::string& myworkid, int32_t type, int32_t status, int64_t ctime)
{
    return MsgStmt::exec(connection, LwSwapSql::kInsertWork, myworkid, type, status, int32_t{0}, std::string(),
                  ctime);
}

int LwSwapDB::InsertAttribute(const std::string& myworkid, int32_t attrid, const std::string& text)
{
    return MsgStmt::exec(connection, LwSwapSql::kInsertAttribute, myworkid, myworkid, attrid, text);
}

int LwSwapDB::ExecuteById(const char* sql, const std::string& myworkid)
{
    return MsgStmt::exec(connection, sql, myworkid);
}

// Returns copies collected in full, so callers may change the table while they go through the
// result.
std::vector<LwSwapDB::StoredWork> LwSwapDB::storedWorks(int32_t status)
{
    return MsgStmt::collect<StoredWork>(
        connection, LwSwapSql::kWorksByStatus,
        [](const SQlite3Row& row) {
            return StoredWork{row.get_text(0), row.get_int(1), row.get_int64(2)};
        },
        int64_t{status});
}
