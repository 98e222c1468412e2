/*
 * Keeps statement texts apart from the code that runs them: a caller prepares a constant, binds
 * its question marks from 1 and reads result columns by position from 0. A statement and its
 * callers therefore have to change together, and so do the inserts, which name no columns, and the
 * tables they fill. Constants ending in Head stop inside an open list that the caller completes.
 * The helpers at the end bind ids in 64 bits and cover statements with a single id, where 0 or
 * empty text stands for both a failure and no result.
 */
#pragma once

// Every SQL statement of UserDB, and the small binding helpers its sources share.

#include "core/base/SQlite3Command.h"
#include "core/base/SQlite3Query.h"
#include "core/db/DirectoryRecords.h"
#include "core/db/SqlBind_p.h"

#include <cstdint>
#include <string>

namespace UserDBSql {

// Lookup indexes that files made before them gain at their next open.
struct LookupIndex {
    // The table that the statement in sql indexes.
    const char* table;
    const char* sql;
};
// The statements can be run again without harm, as an existing index is left alone. The index on
// grpid and mid together lets the subquery of kTreeMembers find a group's members without reading
// the table rows.
constexpr LookupIndex kLookupIndexes[] = {
    {"orgmember", "create index if not exists [orgmember_uid] on [orgmember] ([uid]);"},
    {"group_member", "create index if not exists [group_member_grpid] on [group_member] ([grpid], [mid]);"},
    {"group_member", "create index if not exists [group_member_mid] on [group_member] ([mid]);"},
};
// 1 while any member row is stored.
constexpr const char* kMembersStored =
    "select exists(select 1 from orgmember) or exists(select 1 from group_member);";
// The indexes of group_member (which no statement of an organisation store
// reads), with the statements that made them.
constexpr const char* kGroupMemberIndexes =
    "select name, sql from sqlite_master where type='index' and tbl_name='group_member' and sql is not null;";
// Gives 1 for an existing table and 0 otherwise, so there is a row to read in both cases.
constexpr const char* kTableExists = "select count(*) from sqlite_master where type='table' and name=?;";

// Users.
constexpr const char* kOrgMobileOfUser = "select mobile from orgmember where uid=?;";
constexpr const char* kSelectUser = "select * from user where id=?;";
constexpr const char* kSelectUserName = "select name from user where id=?;";
// The list and its closing bracket come from the caller: for users 3 and 7 the text between this
// and kUserNameListTail is "3,7)".
constexpr const char* kUserNameListHead = "select id, name from user where id in (";
constexpr const char* kUserNameListTail = " order by pinyin asc;";
constexpr const char* kCountUser = "select count(*) from user where id=?;";
constexpr const char* kDeleteUser = "delete from user where id=?;";
// Twelve values, in the column order that "select * from user" returns.
constexpr const char* kInsertUser = "insert into user values(?,?,?,?,?,?,?,?,?,?,?,?);";
constexpr const char* kOrgMobilesHead = "select uid,mobile from orgmember where uid in (";
constexpr const char* kUsersHead = "select * from user where id in (";
constexpr const char* kUidByMobile = "select id from user where mobile=?;";
constexpr const char* kUpdateUserFromFriend = "update user set name=?,signature=?,photourl=? where id=?;";
// Leaves the other columns as they are and changes nothing when the user has no row yet.
constexpr const char* kUpdateUserNameSex = "update user set name=?,sex=? where id=?;";

// Friends.
constexpr const char* kFriendList = "select uid, name, signature, photourl, star, pinyin from friend, user "
                                    "where user.id = friend.uid order by pinyin asc;";
// The join leaves out a friend whose uid has no row in user.
constexpr const char* kLoadFriendList =
    "select uid, name, signature, photourl, star, pinyin from friend, user "
    "\t\t\t\t\twhere user.id = friend.uid order by pinyin asc;";
// Binds the first and last of four columns and stores empty text in the two between.
constexpr const char* kInsertFriend = "insert into friend values(?,'','',?);";
constexpr const char* kFriendUser = "select name, signature, photourl from user where id=?;";
constexpr const char* kFriendStar = "select star from friend where uid=?;";
constexpr const char* kDeleteFriend = "delete from friend where uid=?;";
constexpr const char* kFriendStars = "select uid, star from friend;";
constexpr const char* kDeleteFriends = "delete from friend;";
constexpr const char* kSetStar = "update friend set star=? where uid=?;";

// Friend requests.
constexpr const char* kFriendInvites = "select * from friendinvite order by recv_time desc;";
constexpr const char* kFriendInvite = "select * from friendinvite where uid=?;";
constexpr const char* kDeleteFriendInvite = "delete from friendinvite where uid=?;";
constexpr const char* kInsertFriendInvite = "insert into friendinvite values(?,?,?,?);";
constexpr const char* kClearFriendInvites = "delete from friendinvite;";

// Organisation trees.
constexpr const char* kOrgRoots = "select id, root_grpid from organization;";
// loadOneGroup reads these by position: parent 0, name 1, location 2, topmost 3.
constexpr const char* kTreeGroup = "select parent, name, location, topmost from orggroup where id=?;";
// The first three columns must stay id, name and uid for ReadMemberHead. Using "in" rather than a
// join returns a person once even if linked twice to the group.
constexpr const char* kTreeMembers =
    "select id, name, uid, mobile from orgmember where id in (select mid from group_member where grpid=?);";
constexpr const char* kChildGroupIds = "select id from orggroup where parent=?;";

// Organisation structure.
constexpr const char* kOrgVersions = "select root_grpid, version from organization;";
// Read by storeOrg before the organisation's groups are deleted, so that the pins can be written
// back.
constexpr const char* kGroupPins = "select id, topmost from orggroup where orgid=?;";
constexpr const char* kOrgIdByRoot = "select id from organization where root_grpid=?;";
constexpr const char* kDeleteOrgInvitesOfOrg = "delete from orginvite where orgid=?;";
constexpr const char* kDeleteOrgMembers = "delete from orgmember where orgid=?;";
constexpr const char* kDeleteOrgGroups = "delete from orggroup where orgid=?;";
// Works on the orgid stored in each link row, so it needs neither the groups nor the members to
// exist still.
constexpr const char* kDeleteGroupMembers = "delete from group_member where orgid=?;";
constexpr const char* kDeleteOrgAdmins = "delete from org_admin where orgid=?;";
constexpr const char* kDeleteOrganization = "delete from organization where id=?;";
constexpr const char* kInsertOrganization = "insert into organization values(?,?,?,?,?,?,?);";
constexpr const char* kInsertOrgAdmin = "insert into org_admin values(?,?);";
// Values in order: id, orgid, parent, name, version, location, pinyin, topmost.
constexpr const char* kInsertGroup = "insert into orggroup values(?,?,?,?,?,?,?,?);";
constexpr const char* kInsertOrgMember = "insert into orgmember values(?,?,?,?,?,?,?,?,?,?,?,?);";
// Values in order: orgid, grpid, mid, location.
constexpr const char* kInsertGroupMember = "insert into group_member values(?,?,?,?);";
// The people new to an organisation being stored wait in a temporary table (in
// memory while the store runs) and move into orgmember in the order of their ids.
constexpr const char* kTempStoreMemory = "PRAGMA temp_store=MEMORY;";
constexpr const char* kTempStoreDefault = "PRAGMA temp_store=DEFAULT;";
constexpr const char* kCreateNewMembers =
    "create temp table if not exists org_new_member(id, uid, mobile, name, sex, email, telephone, position, "
    "location, pinyin, custom_data, user_name, user_sex, joined);";
// The fourteen values follow the columns of kCreateNewMembers, where uid is second; in orgmember
// it is ninth.
constexpr const char* kInsertNewMember =
    "insert into temp.org_new_member values(?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
// The one parameter is the organisation id, which the staged rows do not hold. The columns
// user_name, user_sex and joined are left behind, as orgmember has no place for them.
constexpr const char* kMoveNewMembers = "insert into orgmember select id, ?, mobile, name, sex, email, "
                                        "telephone, position, uid, location, pinyin, "
                                        "custom_data from temp.org_new_member order by id, rowid;";
// Skips invited people, staged with joined 0, and members without a user id. The rowid keeps rows
// of the same uid in the order they were staged.
constexpr const char* kNewMemberUsers =
    "select uid, user_name, user_sex from temp.org_new_member where joined=1 and uid<>0 order by uid, rowid;";
constexpr const char* kClearNewMembers = "delete from temp.org_new_member;";
constexpr const char* kInviteGroupsOfOrg = "select grpid from orginvite where orgid=?;";

// Organisations.
constexpr const char* kRootGroupOfOrg = "select root_grpid from organization where id=?;";
constexpr const char* kOrgAdmins = "select admin_id from org_admin where orgid=?;";
// The count serves as a flag: 0 means the user is not an admin of that organisation.
constexpr const char* kIsOrgAdmin = "select count(*) from org_admin where orgid=? and admin_id=?;";
constexpr const char* kOrgInviteFlag = "select invite_flag from organization where id=?;";
// Looked up by the root group's id, unlike kOrgInviteFlag, which takes the organisation's id.
constexpr const char* kLimitViewMember = "select limit_view_member from organization where root_grpid=?;";
// Counts a person once however many groups they are in. For three people, one of them in two
// groups, this gives 3 and kOrgCount gives 4.
constexpr const char* kOrgCountDistinct = "select count(distinct mid) from group_member where orgid=?;";
constexpr const char* kOrgCount = "select count(mid) from group_member where orgid=?;";
constexpr const char* kGrpCountDistinctHead = "select count(distinct mid) from group_member where grpid in (";
constexpr const char* kGrpCountHead = "select count(mid) from group_member where grpid in (";

// Groups.
constexpr const char* kChildrenGroups =
    "select id, name, location, topmost from orggroup \t\t\t\t\twhere parent=? "
    "order by topmost desc, location desc, pinyin asc;";
// Root groups have parent 0, so the name returned is the root group's, not the one in
// organization.
constexpr const char* kOrgId2Name = "select orgid, name from orggroup \t\t\t\t\twhere parent=0 "
                                    "order by topmost desc, location desc, pinyin asc;";
// The test on c.uid discards rows the left joins filled with nulls, so groups without this user
// drop out. Root groups are excluded by the parent test.
constexpr const char* kMyGroups =
    "select a.id,a.name from orggroup a \t\t\tleft join group_member b on a.id = b.grpid "
    "\t\t\t left join orgmember c on c.id = b.mid "
    // 54 tabs and 12 blanks
    "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
    "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
    "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
    "            where a.parent <> 0 and c.uid = ?; ";
constexpr const char* kGroupName = "select name from orggroup where id=?;";
constexpr const char* kOrgIdOfGroup = "select orgid from orggroup where id=?;";
constexpr const char* kParentAndName = "select parent, name from orggroup where id=?;";
constexpr const char* kParentOfGroup = "select parent from orggroup where id=?;";
// With no group under the parent, max still returns one row, holding null.
constexpr const char* kMaxTopmost = "select max(topmost) from orggroup where parent=?;";
constexpr const char* kSetTopmost = "update orggroup set topmost=? where id=?;";
constexpr const char* kGetTopmost = "select topmost from orggroup where id=?;";

// Members.
constexpr const char* kMembersOfGroup = "select a.id, a.name, a.uid, b.location \t\t\t\t\t\t  from orgmember "
                                        "a left join group_member b on a.id = b.mid "
                                        "\t\t\t\t\t\t  where b.grpid=? order by b.location desc, pinyin asc;";
// Location is taken from the link row b, so the order is that of this group and not of the
// member's own row.
constexpr const char* kGrpMembers =
    "select a.id, a.name, a.uid, b.location \t\t\tfrom orgmember a left join "
    "group_member b on a.id = b.mid \t\t\twhere b.grpid=? order by b.location desc, "
    "pinyin asc;";
constexpr const char* kOrgMemberNames = "select uid, name from orgmember where orgid=?;";
constexpr const char* kOrgMemberUids = "select uid from orgmember where orgid=?;";
constexpr const char* kMemberById = "select * from orgmember where id=?;";
constexpr const char* kMemberNameUid = "select a.id, a.name, a.uid, b.location \t\t\t\t\t\t  from orgmember "
                                       "a left join group_member b on a.id = b.mid "
                                       "\t\t\t\t\t\t  where b.grpid=? and a.id=?;";
constexpr const char* kMembersOfUser = "select * from orgmember where uid=?;";
constexpr const char* kMemberInGroups = "select grpid from group_member where orgid=? and mid=?;";
constexpr const char* kUpdateMember =
    "update orgmember set name=?,email=?,telephone=?,custom_data=? where id=?;";
constexpr const char* kOrgIdOfMember = "select orgid from orgmember where id=?;";
constexpr const char* kUserInOrg = "select id from orgmember where uid=? and orgid=?;";
// Ignores member rows whose organisation has no row in organization, which kUserInOrg would still
// match.
constexpr const char* kUserInLocalOrgs =
    "select id from orgmember where uid=? and orgid in (select id from organization);";

// Organisation invitations.
constexpr const char* kCountOrgInvite = "select count(*) from orginvite where grpid=?;";
constexpr const char* kOrgInvites = "select * from orginvite order by recv_time desc;";
// Removes the invitations of one group, while kDeleteOrgInvitesOfOrg removes those of a whole
// organisation.
constexpr const char* kDeleteOrgInvite = "delete from orginvite where grpid=?;";
constexpr const char* kInsertOrgInvite = "insert into orginvite values(?,?,?,?,?,?,?,?);";
constexpr const char* kClearOrgInvites = "delete from orginvite;";

using StorageSql::BindText;

// Unsigned 32-bit ids are stored as non-negative integers, so that id lists
// written as decimal text match them.
inline void BindId(SQlite3Statement& statement, int index, unsigned id)
{
    // Id 4294967295 is bound as that number; passed as a signed 32-bit value it would become -1
    // and miss the same id in a text list.
    statement.bind_int64(index, static_cast<int64_t>(id));
}

inline void BindMemberId(SQlite3Statement& statement, int index, unsigned long long id)
{
    // An id of 2^63 or more is stored as a negative number, for example invitation 2147483648
    // shifted into the high half. ReadMemberHead casts it back to the same unsigned value.
    statement.bind_int64(index, static_cast<int64_t>(id));
}

// Member id, name and user id from the first three columns of a member row.
inline Orvan::MemberNameUid ReadMemberHead(const SQlite3Row& row)
{
    // The mobile and user_name fields are not set here; a caller that needs them fills them in, as
    // loadOneGroup does.
    Orvan::MemberNameUid record;
    record.id = static_cast<uint64_t>(row.get_int64(0));
    record.name = row.get_text(1);
    record.uid = row.get_uint(2);
    return record;
}

// Runs a statement with one id bound; the rows changed, 0 on failure.
inline int ExecWithId(SQlite3Connection* connection, const char* sql, unsigned id)
{
    SQlite3Command command(connection);
    if (command.prepare(sql) != 0)
        return 0;
    BindId(command, 1, id);
    // 0 also results when no row matched, so it does not by itself mean an error.
    return command.execute() == 0 ? command.changes : 0;
}

// The first column of the first row of a query with one id bound, read as an
// unsigned 32-bit number; 0 without a row. The statement stays prepared on
// the connection for the next call.
inline unsigned QueryUIntById(SQlite3Connection* connection, const char* sql, unsigned id)
{
    SQlite3Query query(connection);
    if (query.prepare_cached(sql) != 0)
        return 0;
    BindId(query, 1, id);
    const SQlite3Row row = query.next_row();
    // A stored 0 looks the same as no row, which suits ids, where DeleteOrgByRootGroup takes 0 as
    // not found.
    return row.is_valid() ? row.get_uint(0) : 0;
}

// As QueryUIntById, for a text column; "" without a row.
inline std::string QueryTextById(SQlite3Connection* connection, const char* sql, unsigned id)
{
    SQlite3Query query(connection);
    if (query.prepare_cached(sql) != 0)
        return std::string();
    BindId(query, 1, id);
    const SQlite3Row row = query.next_row();
    // The text is copied into a string while the query still exists, because SQLite's own buffer
    // does not outlast the statement's use.
    return row.is_valid() ? std::string(row.get_text(0)) : std::string();
}

} // namespace UserDBSql
