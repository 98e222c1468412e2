// Member details, membership tests and organisation invitations of UserDB.
#include "core/db/UserDB.h"

#include "common/util/OHelperTime.h"
#include "core/db/StoreLocks_p.h"
#include "core/db/UserDBSql_p.h"

#include <iterator>
#include <mutex>

using namespace UserDBSql;

namespace {

// Answers questions about members from two sources and stores organisation invitations. Member
// details and most membership tests run SQL under `lock`, and rows become records through the
// readers here. Lookups by group and the member search use the organisation trees under
// `memoryLock` instead, with treeWithGroup finding the right tree. IsUserInGroup needs both
// sources and uses them one after the other. Invitations are kept per group, a new one replacing
// the old. Failures show as false, 0 or an empty list, the same as finding nothing.
bool hasRow(SQlite3Connection* connection, const char* sql, unsigned first, unsigned second)
{
    SQlite3Query query(connection);
    if (query.prepare(sql) != 0)
        return false;
    // The arguments are bound in the order given, so callers must follow the statement's
    // parameters: kUserInOrg takes the uid first, then the organisation.
    BindId(query, 1, first);
    BindId(query, 2, second);
    return query.next_row().is_valid();
}

Orvan::OrgInvite readOrgInvite(const SQlite3Row& row)
{
    Orvan::OrgInvite invite;
    invite.orgid = row.get_uint(0);
    invite.org_name = row.get_text(1);
    invite.grpid = row.get_uint(2);
    invite.grp_name = row.get_text(3);
    invite.from_uid = row.get_uint(4);
    invite.from_name = row.get_text(5);
    invite.as_name = row.get_text(6);
    return invite;
}

} // namespace

// Shared by GetMemberInfo and GetMembersOfUser, so both statements must select the same columns in
// this order. Columns 9 and 10 are not read, and `grpids` is left unset because the groups do not
// come from this row.
Orvan::MemberInfo UserDB::readMemberInfo(const SQlite3Row& row)
{
    Orvan::MemberInfo info;
    info.id = static_cast<uint64_t>(row.get_int64(0));
    info.orgid = row.get_uint(1);
    info.mobile = row.get_text(2);
    info.name = row.get_text(3);
    info.sex = row.get_int(4);
    info.email = row.get_text(5);
    info.telephone = row.get_text(6);
    info.position = row.get_text(7);
    info.uid = row.get_uint(8);
    info.custom_data = CMSData::ParseCustomList(row.get_text(11));
    return info;
}

// `out.id` is cleared first, so after a failure it is 0 while the other fields still hold the
// caller's values.
bool UserDB::GetMemberInfo(unsigned long long id, Orvan::MemberInfo& out)
{
    out.id = 0;
    DBGuard guard(lock);
    if (!IsOpen())
        return false;
    SQlite3Query query(&connection);
    if (query.prepare(kMemberById) != 0)
        return false;
    BindMemberId(query, 1, id);
    const SQlite3Row row = query.next_row();
    if (!row.is_valid())
        return false;
    // The assignment below replaces the whole record, and readMemberInfo does not fill `grpids`;
    // without this copy the caller's groups would be lost.
    const std::vector<unsigned> grpids = out.grpids;
    out = readMemberInfo(row);
    out.id = id;
    out.grpids = grpids;
    return true;
}

// The group is part of the lookup, and it is bound before the member id. Only id, name, uid and
// location are set, so `user_name` stays as the caller left it; on failure just the id changes, to
// 0.
bool UserDB::GetMemberNameUid(unsigned long long id, unsigned grpid, Orvan::MemberNameUid& out)
{
    out.id = 0;
    DBGuard guard(lock);
    if (!IsOpen())
        return false;
    SQlite3Query query(&connection);
    if (query.prepare(kMemberNameUid) != 0)
        return false;
    BindId(query, 1, grpid);
    BindMemberId(query, 2, id);
    const SQlite3Row row = query.next_row();
    if (!row.is_valid())
        return false;
    out.id = id;
    out.name = row.get_text(1);
    out.uid = row.get_uint(2);
    out.location = row.get_int(3);
    return true;
}

// One user can have several member records, so each result carries its own id and `orgid`. Their
// `grpids` are not filled; GetMemberInGroups gives the groups for one organisation and member.
std::vector<Orvan::MemberInfo> UserDB::GetMembersOfUser(unsigned uid)
{
    std::vector<Orvan::MemberInfo> members;
    DBGuard guard(lock);
    if (!IsOpen())
        return members;
    SQlite3Query query(&connection);
    if (query.prepare(kMembersOfUser) != 0)
        return members;
    BindId(query, 1, uid);
    for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
        members.push_back(readMemberInfo(row));
    return members;
}

std::vector<unsigned> UserDB::GetMemberInGroups(unsigned orgid, unsigned long long mid)
{
    std::vector<unsigned> groups;
    DBGuard guard(lock);
    if (!IsOpen())
        return groups;
    SQlite3Query query(&connection);
    if (query.prepare(kMemberInGroups) != 0)
        return groups;
    BindId(query, 1, orgid);
    BindMemberId(query, 2, mid);
    for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
        groups.push_back(row.get_uint(0));
    return groups;
}

// Writes name, email, telephone and the custom fields; changes to other fields of `info`, such as
// mobile or position, are not stored.
bool UserDB::UpdateMemberInfo(const Orvan::MemberInfo& info)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return false;
    SQlite3Command update(&connection);
    if (update.prepare(kUpdateMember) != 0)
        return false;
    BindText(update, 1, info.name);
    BindText(update, 2, info.email);
    BindText(update, 3, info.telephone);
    BindText(update, 4, CMSData::CustomListToJson(info.custom_data));
    BindMemberId(update, 5, info.id);
    // An id without a member row runs without error but changes nothing, so the row count is
    // needed to report false.
    return update.execute() == 0 && update.changes > 0;
}

// 0 stands for an unknown member as well as for a closed database or a failed statement.
unsigned UserDB::GetOrgIdOfMember(unsigned long long id)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return 0;
    SQlite3Query query(&connection);
    if (query.prepare(kOrgIdOfMember) != 0)
        return 0;
    BindMemberId(query, 1, id);
    const SQlite3Row row = query.next_row();
    return row.is_valid() ? row.get_uint(0) : 0;
}

bool UserDB::IsUserInOrg(unsigned uid, unsigned orgid)
{
    DBGuard guard(lock);
    // The && keeps hasRow from running SQL on a database that is not open.
    return IsOpen() && hasRow(&connection, kUserInOrg, uid, orgid);
}

bool UserDB::IsUserInLocalOrgs(unsigned uid)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return false;
    SQlite3Query query(&connection);
    if (query.prepare(kUserInLocalOrgs) != 0)
        return false;
    BindId(query, 1, uid);
    return query.next_row().is_valid();
}

// Goes from the group to its organisation, then to the user's member row there. Only uid and
// organisation are bound, so a result does not prove that the user sits in this very group;
// IsUserInGroup tests that. GetMemberId looks in the trees instead of the tables.
unsigned long long UserDB::GetMemberIdByGroup(unsigned uid, unsigned grpid)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return 0;
    const unsigned orgid = QueryUIntById(&connection, kOrgIdOfGroup, grpid);
    if (orgid == 0)
        return 0;
    SQlite3Query query(&connection);
    if (query.prepare(kUserInOrg) != 0)
        return 0;
    BindId(query, 1, uid);
    BindId(query, 2, orgid);
    const SQlite3Row row = query.next_row();
    // SQLite integers are signed 64-bit, so the id is read as such and cast back to its unsigned
    // form.
    return row.is_valid() ? static_cast<uint64_t>(row.get_int64(0)) : 0;
}

// The organisation comes from the database, the membership from its tree. GetOrgIdOfGroup takes
// and releases `lock` itself, so it must be called before `memoryLock` is taken, to keep the lock
// order.
bool UserDB::IsUserInGroup(unsigned uid, unsigned grpid)
{
    const unsigned orgid = GetOrgIdOfGroup(grpid);
    ReadGuard memory(memoryLock);
    const auto tree = orgTrees.find(orgid);
    if (tree == orgTrees.end())
        return false;
    for (unsigned id : tree->second.GetGroupIdsOfUid(uid)) {
        if (id == grpid)
            return true;
    }
    return false;
}

// Takes no lock. The pointer leads into `orgTrees`, so the caller must hold `memoryLock` for as
// long as it uses it. The organisations are tried one by one; null means that no tree has the
// group.
const MemoryOrgTree* UserDB::treeWithGroup(unsigned grpid) const
{
    for (const auto& tree : orgTrees) {
        if (tree.second.HasGroup(grpid))
            return &tree.second;
    }
    return nullptr;
}

// Works on memory alone, so it does not wait for database work; 0 when no tree holds the group.
unsigned long long UserDB::GetMemberId(unsigned grpid, unsigned uid)
{
    ReadGuard memory(memoryLock);
    const MemoryOrgTree* tree = treeWithGroup(grpid);
    return tree ? tree->GetMemberIdOfUid(uid) : 0;
}

std::vector<unsigned> UserDB::GetAllMembersOfGroup(unsigned grpid)
{
    ReadGuard memory(memoryLock);
    const MemoryOrgTree* tree = treeWithGroup(grpid);
    return tree ? tree->GetAllMemberUids(grpid) : std::vector<unsigned>();
}

// Organisations are searched in ascending id order, each asked only for what is still missing.
// With `most` at 5 and 3 hits in the first tree, the second is asked for 2, and the loop stops
// once 5 are found.
std::vector<Orvan::MemberNameUid> UserDB::SearchForMembers(const std::string& key, size_t most)
{
    std::vector<Orvan::MemberNameUid> found;
    ReadGuard memory(memoryLock);
    for (const auto& tree : orgTrees) {
        // Also keeps the unsigned subtraction below from wrapping round, and ends the search at
        // once when `most` is 0.
        if (found.size() >= most)
            break;
        auto members = tree.second.SearchMembers(key, most - found.size());
        // The records are moved, not copied, as `members` is a temporary list that is dropped
        // after each tree.
        found.insert(found.end(), std::make_move_iterator(members.begin()),
                     std::make_move_iterator(members.end()));
    }
    return found;
}

bool UserDB::IsOrgInviteStored(unsigned grpid)
{
    DBGuard guard(lock);
    return IsOpen() && QueryUIntById(&connection, kCountOrgInvite, grpid) >= 1;
}

std::vector<Orvan::OrgInvite> UserDB::GetOrgInviteList()
{
    std::vector<Orvan::OrgInvite> list;
    DBGuard guard(lock);
    if (!IsOpen())
        return list;
    SQlite3Query query(&connection);
    if (query.prepare(kOrgInvites) != 0)
        return list;
    for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
        list.push_back(readOrgInvite(row));
    return list;
}

// Removes the stored invitation for the same group first, under the same lock hold, so the newest
// one replaces it.
void UserDB::AddOrgInvite(const Orvan::OrgInvite& invite)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    DeleteOrgInviteRows(invite.grpid);
    InsertOrgInviteRow(invite);
}

void UserDB::DeleteOrgInvite(unsigned grpid)
{
    DBGuard guard(lock);
    if (IsOpen())
        DeleteOrgInviteRows(grpid);
}

int UserDB::ClearOrgInvites()
{
    DBGuard guard(lock);
    if (IsOpen())
        connection.execute(kClearOrgInvites);
    return 0;
}

// Takes no lock, since AddOrgInvite and DeleteOrgInvite call it with `lock` already held.
int UserDB::DeleteOrgInviteRows(unsigned grpid)
{
    return ExecWithId(&connection, kDeleteOrgInvite, grpid);
}

// Needs `lock` held by the caller. Gives -1 when the statement cannot be prepared, otherwise the
// result of execute.
int UserDB::InsertOrgInviteRow(const Orvan::OrgInvite& invite)
{
    SQlite3Command insert(&connection);
    if (insert.prepare(kInsertOrgInvite) != 0)
        return -1;
    BindId(insert, 1, invite.orgid);
    BindText(insert, 2, invite.org_name);
    BindId(insert, 3, invite.grpid);
    BindText(insert, 4, invite.grp_name);
    BindId(insert, 5, invite.from_uid);
    BindText(insert, 6, invite.from_name);
    BindText(insert, 7, invite.as_name);
    // The moment of storing, by server time, and not a time carried by the invitation.
    insert.bind_int64(8, OHelper::GetServerTime());
    return insert.execute();
}
