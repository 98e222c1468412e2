/*
 * Supplies the SQL text for reading cached works, their attributes and replies, and daily-log
 * authors. An attributes row ties a masterid to a slaveid and carries a value and a strval, with
 * attrid telling its kind. Readers fetch result columns by index, so the order of a select list
 * matters as much as that of the placeholders. Statements on log_auth_view need the view to exist;
 * it narrows the data to works of type 2 with status 0. kAuthors relies on SQLite's rule that
 * plain columns beside a single max() come from the row holding that maximum.
 */
#pragma once

// Every statement with which the core reads the work-item cache lw.db3, by
// name. Parameters are bound by 1-based position.
namespace LwDBSql {

// The view of daily logs with what the author list and read marks need, and
// the probe for it.
inline constexpr const char* kCreateLogAuthView =
    "create view log_auth_view as"
    "                     SELECT w.workid, w.ctime, a.attrid, a.slaveid, a.value, a.strval"
    "                     FROM work w, attributes a"
    "                     WHERE w.type = 2"
    "                     AND w.status = 0"
    "                     AND ("
    "    ( a.attrid = 102 and a.masterid = w.workid)"
    "                     OR ( a.attrid = 101 and a.masterid = w.workid)"
    "                     OR ( a.attrid = 104 and a.masterid = w.workid and a.value = 0)"
    "                     OR ( a.attrid = 115 and a.masterid = w.workid )"
    "                     OR ( a.attrid = 401 and a.slaveid = w.workid )"
    "                     );";
// The double quotes work because SQLite reads a quoted word that names no column as a string. No
// row comes back when the view is missing.
inline constexpr const char* kViewProbe =
    "SELECT name, sql \t\t\t           FROM sqlite_master \t\t\t           WHERE "
    "type=\"view\" AND name=\"log_auth_view\";";

// Work lists.
inline constexpr const char* kTopWorkIds =
    "select masterid, value from attributes where attrid=1000 and value>=0;";
inline constexpr const char* kLatestWorkIds =
    "select workid from work where type=? and status=0 order by ctime desc;";
// Pages by id rather than by offset: with works 9, 7, 5 and 3, a bound of 7 and a limit of 2 give
// 5 and 3.
inline constexpr const char* kBeforeWorkIds =
    "select workid from work "
    "\t\t     where type=? and status=0 and workid<? order by workid desc limit 0,?;";
inline constexpr const char* kAuthBeforeWorkIds =
    "select workid from log_auth_view where workid<? and slaveid=? order by workid desc limit 0,?;";

// One work.
inline constexpr const char* kWorkRow = "select type,ctime,status from work where workid=?;";
// Both placeholders take the same work id, since the work can stand on either side of a link. The
// halves must keep the same columns in the same order.
inline constexpr const char* kWorkAttributes =
    "select attrid, slaveid, value, strval from attributes where masterid=?"
    "             union all"
    "              select attrid, slaveid, value, strval"
    "              from attributes"
    "              where slaveid=?;";
inline constexpr const char* kWorkType = "select type from work where workid=?;";
inline constexpr const char* kReadMark = "select value from attributes where slaveid=? and attrid=?";
inline constexpr const char* kLatestReply = "select value from attributes where masterid=? and attrid=?;";
inline constexpr const char* kWorkCreator =
    "select slaveid from attributes where masterid=? and attrid=? and value = 0;";
inline constexpr const char* kMyRoleValue = "select value from attributes where masterid=? and slaveid=?;";

// Replies.
inline constexpr const char* kWorkReplies =
    "select replyid, status "
    "\t\t\t from reply \t\t     where workid=? \t\t\t order by ctime;";
// Counting yields one row even without replies, holding 0.
inline constexpr const char* kValidReplyCount = "select count(replyid) from reply where workid =? and status = 0;";
inline constexpr const char* kReplyAttributes =
    "select attrid, slaveid, value, strval, ctime "
    "\t\t\t\t from attributes \t\t\t\t where masterid = ?";

// Task reminders.
inline constexpr const char* kOpenTasks =
    "select a.workid "
    "\t\t from work a \t     where a.type = 1 and a.status = 0;";
// The text is column 2 here, whereas kWorkAttributes has it at 3.
inline constexpr const char* kTaskAttributes = "select attrid, value, strval from attributes where masterid=?;";

// Daily-log authors, through the view.
inline constexpr const char* kAuthors =
    "select slaveid, strval, max(workid), ctime "
    "\t\t\t\t\t\t    from log_auth_view \t\t\t\t\t\t    where attrid = ? \t\t\t\t\t\t    group by slaveid;";
inline constexpr const char* kAuthorLogDetails =
    "select attrid, slaveid, value, strval from log_auth_view where workid = ?;";
inline constexpr const char* kAuthLogs =
    " select workid from log_auth_view where attrid = ? and slaveid = ? order by workid desc;";
// The same rows as kAuthLogs, in no promised order.
inline constexpr const char* kAuthLogIds = " select workid from log_auth_view where attrid = ? and slaveid = ?;";

} // namespace LwDBSql
