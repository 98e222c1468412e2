/*
 * Supplies the statements LwSwapDB runs on the tables work, attributes and reply, which all carry
 * myworkid.
 */
#pragma once

// Every statement of the work-item outbox, by name. Parameters are bound by
// 1-based position.
namespace LwSwapSql {

// No columns are named, so the values must match the table's columns in number and order.
inline constexpr const char* kInsertWork = "insert into work values(?,?,?,?,?,?);";
inline constexpr const char* kInsertAttribute = "insert into attributes values(?,?,?,?)";
inline constexpr const char* kDeleteWork = "delete from work where myworkid=?;";
inline constexpr const char* kDeleteAttributes = "delete from attributes where myworkid=?;";
inline constexpr const char* kDeleteReplies = "delete from reply where myworkid=?;";
inline constexpr const char* kSetFailed = "update work set status=?, error=?, errmsg=? where myworkid=?;";
// Sorting by myworkid as well fixes the order of works with equal ctime.
inline constexpr const char* kWorksByStatus =
    "select myworkid, type, ctime from work where status = ? order by ctime, myworkid;";
inline constexpr const char* kWorkTextByAttribute =
    "select strval from attributes where myworkid = ? and attrid = ?;";

} // namespace LwSwapSql
