// Organisation, group, member and invitation queries of UserDB.
#include "core/db/UserDB.h"

#include "common/util/OHelperTime.h"
#include "core/db/StoreLocks_p.h"
#include "core/db/UserDBSql_p.h"

#include <iterator>
#include <mutex>

using namespace UserDBSql;

namespace {

// A count of the first row, -1 without one.
int countOrMinusOne(SQlite3Query& query)
{
    const SQlite3Row row = query.next_row();
    return row.is_valid() ? row.get_int(0) : -1;
}

} // namespace

// 0 means no root group was found or the database is closed.
unsigned UserDB::GetRootGroupOfOrg(unsigned orgid)
{
    DBGuard guard(lock);
    return IsOpen() ? QueryUIntById(&connection, kRootGroupOfOrg, orgid) : 0;
}

// Admins are stored by organisation, so the root group is first turned into its organisation id.
// An empty list can mean an unknown root group, no admins or a failed statement.
std::vector<unsigned> UserDB::GetOrgAdmins(unsigned rootGrpId)
{
    std::vector<unsigned> admins;
    DBGuard guard(lock);
    if (!IsOpen())
        return admins;
    const unsigned orgid = QueryUIntById(&connection, kOrgIdByRoot, rootGrpId);
    if (orgid == 0)
        return admins;
    SQlite3Query query(&connection);
    if (query.prepare(kOrgAdmins) != 0)
        return admins;
    BindId(query, 1, orgid);
    for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
        admins.push_back(row.get_uint(0));
    return admins;
}

bool UserDB::IsOrgAdmin(unsigned uid, unsigned orgid)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return false;
    SQlite3Query query(&connection);
    if (query.prepare(kIsOrgAdmin) != 0)
        return false;
    // The statement takes the organisation first, the reverse of this method's own parameters.
    BindId(query, 1, orgid);
    BindId(query, 2, uid);
    const SQlite3Row row = query.next_row();
    return row.is_valid() && row.get_int(0) >= 1;
}

int UserDB::GetOrgInviteFlag(unsigned orgid)
{
    DBGuard guard(lock);
    return IsOpen() ? static_cast<int>(QueryUIntById(&connection, kOrgInviteFlag, orgid)) : 0;
}

// Takes the root group's id, unlike GetOrgInviteFlag, which takes the organisation's. A closed
// database reads as 0, no limit.
int UserDB::IsLimitViewMember(unsigned rootGrpId)
{
    DBGuard guard(lock);
    return IsOpen() ? static_cast<int>(QueryUIntById(&connection, kLimitViewMember, rootGrpId)) : 0;
}

// Failure gives -1, so callers can tell it from an organisation that counts 0. `distinct` only
// chooses between the two statements.
int UserDB::GetOrgCount(unsigned orgid, bool distinct)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return -1;
    SQlite3Query query(&connection);
    if (query.prepare(distinct ? kOrgCountDistinct : kOrgCount) != 0)
        return -1;
    BindId(query, 1, orgid);
    return countOrMinusOne(query);
}

// Collects the ids of the group and all groups below it, then counts their members with one
// statement. For group 5 with children 8 and 9 the list becomes 5, 8, 9.
int UserDB::GetGrpCount(unsigned grpid, bool distinct)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return -1;
    // The whole subtree, breadth first; a group already listed is not listed again.
    std::vector<unsigned> ids{grpid};
    std::set<unsigned> seen{grpid};
    // The list grows while it is walked, so the loop uses an index and rereads the size; iterators
    // could be invalidated by push_back.
    for (size_t i = 0; i < ids.size(); ++i) {
        SQlite3Query children(&connection);
        if (children.prepare(kChildGroupIds) != 0)
            break;
        BindId(children, 1, ids[i]);
        for (SQlite3Row row = children.next_row(); row.is_valid(); row = children.next_row()) {
            if (seen.insert(row.get_uint(0)).second)
                ids.push_back(row.get_uint(0));
        }
    }
    // The number of ids varies, so they are written into the statement text instead of being
    // bound. They are unsigned integers and need no quoting.
    std::string sql = distinct ? kGrpCountDistinctHead : kGrpCountHead;
    for (unsigned id : ids)
        sql += std::to_string(id) + ",";
    // Turns the last comma into the closing bracket, "5,8,9," into "5,8,9)". The list holds at
    // least `grpid` itself, so the last character is a comma here.
    sql.back() = ')';
    SQlite3Query query(&connection);
    if (query.prepare(sql) != 0)
        return -1;
    return countOrMinusOne(query);
}

// The caller holds `lock` and has checked IsOpen. `full` must match the statement: with true it
// has to select location and topmost as columns 2 and 3, with false those fields keep their
// defaults.
std::vector<Orvan::GroupInfo> UserDB::readGroups(const char* sql, unsigned id, bool full)
{
    std::vector<Orvan::GroupInfo> groups;
    SQlite3Query query(&connection);
    if (query.prepare(sql) != 0)
        return groups;
    BindId(query, 1, id);
    for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row()) {
        Orvan::GroupInfo info;
        info.id = row.get_uint(0);
        info.name = row.get_text(1);
        if (full) {
            info.location = row.get_int(2);
            info.topmost = row.get_int(3);
        }
        groups.push_back(info);
    }
    return groups;
}

std::vector<Orvan::GroupInfo> UserDB::GetRootGroups()
{
    // Root groups are the ones stored with parent 0.
    return GetChildrenGroups(0);
}

std::vector<Orvan::GroupInfo> UserDB::GetChildrenGroups(unsigned parent)
{
    DBGuard guard(lock);
    return IsOpen() ? readGroups(kChildrenGroups, parent, true) : std::vector<Orvan::GroupInfo>();
}

// Adds to `out` without clearing it; an organisation already in the map gets its name overwritten.
void UserDB::GetMyOrgId2Name(std::map<unsigned, std::string>& out)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    SQlite3Query query(&connection);
    if (query.prepare(kOrgId2Name) != 0)
        return;
    for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
        out[row.get_uint(0)] = row.get_text(1);
}

std::vector<Orvan::GroupInfo> UserDB::GetMyGroups(unsigned uid)
{
    DBGuard guard(lock);
    return IsOpen() ? readGroups(kMyGroups, uid, false) : std::vector<Orvan::GroupInfo>();
}

std::string UserDB::GetGroupName(unsigned grpid)
{
    DBGuard guard(lock);
    return IsOpen() ? QueryTextById(&connection, kGroupName, grpid) : std::string();
}

unsigned UserDB::GetOrgIdOfGroup(unsigned grpid)
{
    DBGuard guard(lock);
    return IsOpen() ? QueryUIntById(&connection, kOrgIdOfGroup, grpid) : 0;
}

// Names are gathered from the group upwards, so the root comes last. For group 12 under root group
// 4, it adds the name of 12, then that of 4, then looks for parent 0 and stops when no such row
// exists. The caller holds `lock`.
void UserDB::CollectGroupPath(unsigned grpid, std::vector<std::string>& names)
{
    // Walked as a loop; parents that lead back to a visited group end the walk.
    std::set<unsigned> visited;
    while (visited.insert(grpid).second) {
        SQlite3Query query(&connection);
        if (query.prepare(kParentAndName) != 0)
            return;
        BindId(query, 1, grpid);
        const SQlite3Row row = query.next_row();
        if (!row.is_valid())
            return;
        names.push_back(row.get_text(1));
        grpid = row.get_uint(0);
    }
}

// The order is that of CollectGroupPath, innermost group first; a caller that shows the path from
// the root down has to reverse it.
std::vector<std::string> UserDB::GetFullOrgPath(unsigned grpid)
{
    std::vector<std::string> names;
    DBGuard guard(lock);
    if (IsOpen())
        CollectGroupPath(grpid, names);
    return names;
}

// Pinning puts the group above its pinned siblings: if the highest value under the same parent is
// 2, it gets 3, and the first pin gets 1. Unpinning writes 0. Reading the maximum and writing the
// new value share one lock hold, so two pins cannot take the same number.
int UserDB::SetGroupTopmost(unsigned grpid, bool pin)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return 0;
    int value = 0;
    if (pin) {
        const unsigned parent = QueryUIntById(&connection, kParentOfGroup, grpid);
        value = static_cast<int>(QueryUIntById(&connection, kMaxTopmost, parent)) + 1;
    }
    SQlite3Command update(&connection);
    if (update.prepare(kSetTopmost) != 0)
        return 0;
    update.bind_int(1, value);
    BindId(update, 2, grpid);
    // Returns the value stored. 0 is also the answer after unpinning, so it marks a failure only
    // when `pin` was true.
    return update.execute() == 0 && update.changes > 0 ? value : 0;
}

int UserDB::GetGroupTopmost(unsigned grpid)
{
    DBGuard guard(lock);
    return IsOpen() ? static_cast<int>(QueryUIntById(&connection, kGetTopmost, grpid)) : 0;
}

// Searches the trees in ascending organisation id and joins the hits, with no limit on their
// number, unlike SearchForMembers.
std::vector<Orvan::GroupInfo> UserDB::SearchForGroups(const std::string& key)
{
    std::vector<Orvan::GroupInfo> found;
    ReadGuard memory(memoryLock);
    for (const auto& tree : orgTrees) {
        auto groups = tree.second.SearchGroups(key);
        found.insert(found.end(), std::make_move_iterator(groups.begin()),
                     std::make_move_iterator(groups.end()));
    }
    return found;
}

// Appends to `out`. ReadMemberHead covers the leading columns, and column 3 must be the member's
// location in this group. Needs `lock` held.
void UserDB::readMemberList(const char* sql, unsigned grpid, std::vector<Orvan::MemberNameUid>& out)
{
    SQlite3Query query(&connection);
    if (query.prepare(sql) != 0)
        return;
    BindId(query, 1, grpid);
    for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row()) {
        Orvan::MemberNameUid record = ReadMemberHead(row);
        record.location = row.get_int(3);
        out.push_back(std::move(record));
    }
}

// Looks up the user's name only for members without a name of their own. It goes to `user_name`
// and `name` stays empty, so callers can still tell which one they have. Each such member costs
// one query.
void UserDB::fillUserNames(std::vector<Orvan::MemberNameUid>& members)
{
    for (Orvan::MemberNameUid& member : members) {
        if (member.name.empty())
            member.user_name = QueryTextById(&connection, kSelectUserName, member.uid);
    }
}

// Starts from an empty list, where GetGrpMembers, with a different statement, appends to the
// caller's.
std::vector<Orvan::MemberNameUid> UserDB::GetMembers(unsigned grpid)
{
    std::vector<Orvan::MemberNameUid> members;
    DBGuard guard(lock);
    if (!IsOpen())
        return members;
    readMemberList(kMembersOfGroup, grpid, members);
    fillUserNames(members);
    return members;
}

void UserDB::GetGrpMembers(unsigned grpid, std::vector<Orvan::MemberNameUid>& out)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    readMemberList(kGrpMembers, grpid, out);
    // Runs over the whole of `out`, including records that the caller had put there before.
    fillUserNames(out);
}

// Maps uid to name, so a user with several rows keeps the name from the last one read. Entries
// already in `out` stay unless a row has the same uid.
void UserDB::GetOrgMembers(unsigned orgid, std::map<unsigned, std::string>& out)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    {
        // Scoped so that this query is finished before the name lookups below use the connection.
        SQlite3Query query(&connection);
        if (query.prepare(kOrgMemberNames) != 0)
            return;
        BindId(query, 1, orgid);
        for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
            out[row.get_uint(0)] = row.get_text(1);
    }
    // A member without a name in the organisation is shown under the user's own name; the entry
    // stays empty if there is none either.
    for (auto& entry : out) {
        if (entry.second.empty())
            entry.second = QueryTextById(&connection, kSelectUserName, entry.first);
    }
}

// Appends in the order of the rows, without clearing `out` or removing uids that are already in
// it.
void UserDB::GetOrgMemberUids(unsigned orgid, std::vector<unsigned>& out)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    SQlite3Query query(&connection);
    if (query.prepare(kOrgMemberUids) != 0)
        return;
    BindId(query, 1, orgid);
    for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
        out.push_back(row.get_uint(0));
}
