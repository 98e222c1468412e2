// Works read from the cache as records.
#include "core/db/LwDB.h"

#include "core/base/JsonText.h"
#include "core/db/LwCacheLock.h"
#include "core/db/LwDBRead_p.h"
#include "core/db/LwDBSql_p.h"
#include "core/db/LwJson_p.h"
#include "core/db/msgdb/MsgStmt_p.h"

#include <algorithm>
#include <charconv>

using namespace LwDBRead;

namespace LwDBRead {

namespace {

// The whole text as a decimal number of that type.
template <class T> bool parseDecimal(const std::string& text, T& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // Both tests are needed: "90x" converts to 90 without an error but stops before the end, while
    // a number too large for the type reports an error. In the first case value is already
    // written, which is why callers pass a local of their own.
    return result.ec == std::errc() && result.ptr == end;
}

} // namespace

// Leaves both outputs as they were unless the text is JSON with a whole-number expires; from there
// on both are written. {"expires":"1700000000","advance_time":"15"} gives 1700000000 and 15, and
// an advance_time of "15m" gives 0.
void ReadTaskTime(const std::string& text, int64_t& expires, int32_t& advance)
{
    Json::Value root;
    if (!JsonText::Parse(text, root))
        return;
    int64_t deadline = 0;
    // Going through text accepts the deadline both as a JSON string and as an integer.
    const std::string deadlineText = LwJson::Text(LwJson::Member(root, "expires"));
    if (deadlineText.empty() || !parseDecimal(deadlineText, deadline))
        return;
    expires = deadline;
    const Json::Value& advanceValue = LwJson::Member(root, "advance_time");
    int32_t minutes = 0;
    if (advanceValue.isString())
        advance = parseDecimal(advanceValue.asString(), minutes) ? minutes : 0;
    else
        advance = LwJson::Int32(advanceValue);
}

} // namespace LwDBRead

namespace {

bool contains(const std::vector<uint32_t>& list, uint32_t uid)
{
    return std::find(list.begin(), list.end(), uid) != list.end();
}

} // namespace

// Appends in the order of ids and skips an id that readWork rejects. One lock covers the whole
// loop; readWork takes none itself and counts on its caller's.
void LwDB::QueryLiteWorks(uint32_t uid, const std::vector<int64_t>& ids, int32_t type,
                          std::vector<LWCORE::LW_ARTICLE_DATA>& works)
{
    LwCacheLock guard;
    if (!IsOpen())
        return;
    for (int64_t id : ids) {
        LWCORE::LW_ARTICLE_DATA work;
        if (readWork(uid, id, type, work))
            works.push_back(std::move(work));
    }
}

bool LwDB::readWork(uint32_t uid, int64_t workid, int32_t type, LWCORE::LW_ARTICLE_DATA& work)
{
    work.workid = workid;
    work.sendstate = 0;
    bool dropped = false;
    // Without a work row the record is built from its attributes alone.
    MsgStmt::firstRow(
        connection, LwDBSql::kWorkRow,
        [&](const SQlite3Row& row) {
            work.type = row.get_int(0);
            work.ctime = row.get_int64(1);
            // A row of another type or with status -1 rejects the work, and its attributes are
            // then not read.
            dropped = work.type != type || row.get_int(2) == -1;
        },
        workid);
    if (dropped)
        return false;
    MsgStmt::forEachRow(
        connection, LwDBSql::kWorkAttributes, [&](const SQlite3Row& row) { applyWorkAttribute(row, work); },
        workid, workid);
    // A task addressed to others, not to a whole organisation, needs no reading.
    work.isread =
        (type == kTypeTask && !contains(work.taskuids, uid) && work.orgid == 0) || work.readmark >= 0;
    // The creator joins the lists only after isread is settled. When user 7 gives a task with
    // orgid 0 to user 8, taskuids is {8} at that point and the task counts as read for 7; with 7
    // added earlier it would wait for a read mark.
    work.sendscope.push_back(work.creatorid);
    work.taskuids.push_back(work.creatorid);
    return true;
}

// Applies one row of kWorkAttributes. Lists grow with each matching row, while a single-valued
// field keeps the last row seen, and the query sets no order.
void LwDB::applyWorkAttribute(const SQlite3Row& row, LWCORE::LW_ARTICLE_DATA& work)
{
    // Holds a user id in the member and like cases only; the other cases do not use it.
    const auto uid = static_cast<uint32_t>(row.get_int64(1));
    const int64_t value = row.get_int64(2);
    switch (row.get_int(0)) {
    case kAttrTitle:
        work.title = row.get_text(3);
        break;
    case kAttrContent:
        work.html = row.get_text(3);
        break;
    case kAttrMember:
        // Low 32 bits of the value; a withdrawn member (-1) has no role.
        switch (static_cast<int32_t>(value)) {
        case kRoleCreator:
            work.creatorid = uid;
            break;
        case kRoleSendScope:
            work.sendscope.push_back(uid);
            break;
        case kRoleSecond:
            work.role2uids.push_back(uid);
            break;
        case kRoleTask:
            work.taskuids.push_back(uid);
            break;
        // A value of 4294967295 ends here as well, its low 32 bits being -1.
        default:
            break;
        }
        break;
    case kAttrUserLike:
        if (value == 0)
            work.likeuids.push_back(uid);
        break;
    case kAttrOrganization:
        work.orgid = static_cast<uint32_t>(value);
        break;
    case kAttrLastReply:
        work.lastreplyid = value;
        break;
    case kAttrHidden:
        work.hidevalue = static_cast<int32_t>(value);
        break;
    case kAttrReadMark:
        work.readmark = value;
        break;
    case kAttrLocalTop:
        work.topvalue = static_cast<int32_t>(value);
        break;
    case kAttrTaskStatus:
        work.taskstatus = static_cast<int32_t>(value);
        break;
    case kAttrTaskTime:
        ReadTaskTime(row.get_text(3), work.expires, work.advance_time);
        break;
    default:
        break;
    }
}

// The ids are gathered first, so that the walk over the open tasks is over before the attribute
// queries start. Each task found is appended, even without attributes, with its id and at most
// title, status, times and remind value filled in.
void LwDB::GetTaskRemindInfos(std::vector<LWCORE::LW_ARTICLE_DATA>& works)
{
    LwCacheLock guard;
    if (!IsOpen())
        return;
    std::vector<int64_t> tasks;
    MsgStmt::forEachRow(connection, LwDBSql::kOpenTasks,
                        [&](const SQlite3Row& row) { tasks.push_back(row.get_int64(0)); });
    for (int64_t id : tasks) {
        LWCORE::LW_ARTICLE_DATA work;
        work.workid = id;
        MsgStmt::forEachRow(
            connection, LwDBSql::kTaskAttributes,
            [&](const SQlite3Row& row) {
                switch (row.get_int(0)) {
                case kAttrTitle:
                    work.title = row.get_text(2);
                    break;
                case kAttrTaskStatus:
                    work.taskstatus = static_cast<int32_t>(row.get_int64(1));
                    break;
                case kAttrTaskTime:
                    ReadTaskTime(row.get_text(2), work.expires, work.advance_time);
                    break;
                case kAttrTaskRemind:
                    work.remindvalue = row.get_int64(1);
                    break;
                default:
                    break;
                }
            },
            id);
        works.push_back(std::move(work));
    }
}
