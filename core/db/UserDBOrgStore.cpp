// Organisation trees and structure storage of UserDB.
#include "core/db/UserDB.h"

#include "common/util/OHelperPinyin.h"
#include "common/util/OHelperTime.h"
#include "core/base/SQlite3Transaction.h"
#include "core/db/StoreLocks_p.h"
#include "core/db/UserDBSql_p.h"

#include <algorithm>
#include <mutex>

using namespace UserDBSql;

namespace {

// The result fills the pinyin columns of orgmember and orggroup, which the list queries sort by.
std::string pinyinOf(const std::string& text)
{
    std::string pinyin;
    OHelper::GetPinyin(text, pinyin);
    return pinyin;
}

// One row of orgmember: a joined member or an invited person.
struct MemberRow {
    uint64_t id = 0;
    std::string mobile;
    std::string name;
    int sex = 0;
    std::string email;
    std::string telephone;
    std::string position;
    unsigned uid = 0;
    int location = 0;
    std::string customData;
};

std::string shownMobile(const std::string& mobile, int openMobile)
{
    // An openMobile of 0 masks the number before the row is built, so orgmember and the tree both
    // receive the masked form.
    return openMobile == 0 ? UserDB::MaskMobile(mobile) : mobile;
}

void insertGroupMember(SQlite3Connection* connection, unsigned orgid, unsigned grpid, uint64_t mid,
                       int location)
{
    // Location is stored per link, so a person can have a different place in each group. Someone
    // in three groups gets three of these rows but is staged once.
    SQlite3Command insert(connection);
    if (insert.prepare_cached(kInsertGroupMember) != 0)
        return;
    BindId(insert, 1, orgid);
    BindId(insert, 2, grpid);
    BindMemberId(insert, 3, mid);
    insert.bind_int(4, location);
    insert.execute();
}

MemberRow memberRowOf(const CMSData::member_t& member)
{
    MemberRow row;
    row.id = member.mid;
    row.mobile = shownMobile(member.mobile, member.open_mobile);
    row.name = member.name;
    row.sex = member.sex;
    row.email = member.email;
    row.telephone = member.telphone;
    row.position = member.position;
    row.uid = member.uid;
    row.location = member.location;
    row.customData = member.custom_data;
    return row;
}

// An invited person's row: the invitation's id in the high half of the id.
MemberRow inviteRowOf(const CMSData::invite_t& invite)
{
    MemberRow row;
    // The cast comes first so that the shift is done in 64 bits: invitation 3 becomes 12884901888,
    // with the low half zero.
    row.id = static_cast<uint64_t>(invite.inviteid) << 32;
    row.mobile = shownMobile(invite.mobile, invite.context.open_mobile);
    row.name = invite.name;
    row.email = invite.context.email;
    row.telephone = invite.context.telphone;
    row.position = invite.context.position;
    row.uid = invite.touid;
    row.location = invite.context.location;
    return row;
}

Orvan::MemberNameUid treeRecord(const MemberRow& row, const std::string& userName)
{
    Orvan::MemberNameUid record;
    record.id = row.id;
    record.name = row.name;
    record.uid = row.uid;
    record.user_name = userName;
    // The tree shows the number exactly as it is stored.
    record.mobile = row.mobile;
    return record;
}

// At most this many people in the group and the groups below it.
size_t peopleIn(const CMSData::group_t& group, const CMSOrgPeople& people)
{
    // A person in two groups is counted in both, so 3 in a group and 2 in its child give 5 even if
    // one of them is the same. That is enough for storeOrg, which uses the sum to reserve room.
    size_t count = people.MostPeople(group);
    for (const CMSData::group_t& child : group.children)
        count += peopleIn(child, people);
    return count;
}

// A person new to the tree into the temporary table, with the user's own name
// and sex of a joined member.
void stageNewMember(SQlite3Connection* connection, const MemberRow& row, const CMSData::member_t* member)
{
    SQlite3Command insert(connection);
    if (insert.prepare_cached(kInsertNewMember) != 0)
        return;
    BindMemberId(insert, 1, row.id);
    BindId(insert, 2, row.uid);
    BindText(insert, 3, row.mobile);
    BindText(insert, 4, row.name);
    insert.bind_int(5, row.sex);
    BindText(insert, 6, row.email);
    BindText(insert, 7, row.telephone);
    BindText(insert, 8, row.position);
    insert.bind_int(9, row.location);
    BindText(insert, 10, pinyinOf(row.name));
    BindText(insert, 11, row.customData);
    // A null member marks an invitation. It gets an empty user name, sex 0 and joined 0, and the
    // joined flag keeps it out of the user update in insertNewMembers.
    BindText(insert, 12, member ? member->udata_realname : std::string());
    insert.bind_int(13, member ? member->udata_sex : 0);
    insert.bind_int(14, member ? 1 : 0);
    insert.execute();
}

// The user's name read with a statement prepared once; empty when the
// statement failed or the user is unknown.
std::string userNameOf(SQlite3Query& query, unsigned uid)
{
    if (!query.handle())
        return std::string();
    // SQLite takes new bindings only on a statement that has been reset, and this one is used for
    // member after member.
    query.reset();
    BindId(query, 1, uid);
    const SQlite3Row row = query.next_row();
    // Copied before the reset below, because SQLite may free a column's text once its statement is
    // reset.
    std::string name = row.is_valid() ? std::string(row.get_text(0)) : std::string();
    query.reset();
    return name;
}

} // namespace

void UserDB::ClearOrgTrees()
{
    for (auto& tree : orgTrees)
        tree.second.Clear();
    orgTrees.clear();
}

void UserDB::LoadOrgTrees()
{
    // Trees of an earlier load go first; if the root query then fails, the map stays empty.
    ClearOrgTrees();
    std::vector<std::pair<unsigned, unsigned>> roots;
    {
        SQlite3Query query(&connection);
        if (query.prepare(kOrgRoots) != 0)
            return;
        for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
            roots.emplace_back(row.get_uint(0), row.get_uint(1));
    }
    // One read for all groups: the file is locked and checked once, not
    // for each of their statements.
    SQlite3Transaction read(&connection);
    for (const auto& root : roots) {
        MemoryOrgTree& tree = orgTrees[root.first];
        tree.SetOrgId(root.first);
        LoadGroupIntoTree(root.second, tree);
    }
}

void UserDB::LoadGroupIntoTree(unsigned grpid, MemoryOrgTree& tree)
{
    // Depth first, a group before its members and its members before its
    // children. Parent links come from the file, so a group is visited once
    // even when they run in a circle.
    std::set<unsigned> visited;
    std::vector<unsigned> pending{grpid};
    SQlite3Query query(&connection);
    // Members shown under their user name look it up: one statement for all.
    SQlite3Query userName(&connection);
    // A failed prepare does not stop the load: userNameOf then finds no handle and returns an
    // empty name.
    userName.prepare(kSelectUserName);
    while (!pending.empty()) {
        // A set closing flag ends the load before the next group and leaves the tree partly
        // filled.
        if (closing)
            return;
        const unsigned id = pending.back();
        pending.pop_back();
        // An id can be pushed twice before its first visit, so the check made when pushing is not
        // enough.
        if (!visited.insert(id).second)
            continue;
        std::vector<unsigned> children;
        loadOneGroup(query, userName, id, tree, children);
        // The stack hands out the last id first, so children are pushed in reverse. For children 2
        // and 3 it receives 3, then 2, and 2 is loaded with everything below it before 3.
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if (!visited.count(*child))
                pending.push_back(*child);
        }
    }
}

void UserDB::loadOneGroup(SQlite3Query& query, SQlite3Query& userName, unsigned grpid, MemoryOrgTree& tree,
                          std::vector<unsigned>& children)
{
    // One query object serves three statements in turn: the group, its members, its child ids. A
    // missing group row skips just the group's own entry; members and children are still read.
    if (query.prepare_cached(kTreeGroup) == 0) {
        BindId(query, 1, grpid);
        const SQlite3Row row = query.next_row();
        if (row.is_valid()) {
            Orvan::GroupInfo info;
            info.id = grpid;
            info.name = row.get_text(1);
            info.location = row.get_int(2);
            info.topmost = row.get_int(3);
            const unsigned parent = row.get_uint(0);
            // A parent of 0 marks the root group of an organisation.
            if (parent != 0)
                tree.AddGroup(info, parent);
            else
                tree.SetRoot(info);
        }
    }
    if (query.prepare_cached(kTreeMembers) == 0) {
        BindId(query, 1, grpid);
        for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row()) {
            Orvan::MemberNameUid record = ReadMemberHead(row);
            record.mobile = row.get_text(3);
            // The user table is asked only about members without a name of their own.
            if (record.name.empty())
                record.user_name = userNameOf(userName, record.uid);
            tree.AddMember(record, grpid);
        }
    }
    if (query.prepare_cached(kChildGroupIds) == 0) {
        BindId(query, 1, grpid);
        for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
            children.push_back(row.get_uint(0));
    }
}

// The keys are root group ids, not organisation ids. A closed database or a failed statement gives
// the same empty map as a database without organisations.
std::map<unsigned, long long> UserDB::GetOrgVersions()
{
    std::map<unsigned, long long> versions;
    DBGuard guard(lock);
    if (!IsOpen())
        return versions;
    SQlite3Query query(&connection);
    if (query.prepare(kOrgVersions) != 0)
        return versions;
    for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
        versions[row.get_uint(0)] = row.get_int64(1);
    return versions;
}

// What storing one organisation works with.
struct UserDB::OrgStore {
    // The members are references to storeOrg's arguments and locals, so the struct must not
    // outlive that call.
    const CMSData::org_t& org;
    const CMSOrgPeople& people;
    // Group id to topmost value, read before the old rows were deleted; empty when pins are not
    // kept.
    const PinMap& pins;
    MemoryOrgTree& tree;
};

void UserDB::SaveOrgStruct(const CMSData::org_t& org, const CMSOrgPeople& people)
{
    storeOrg(org, people, false);
}

void UserDB::UpdateOrgStruct(const CMSData::org_t& org, const CMSOrgPeople& people)
{
    // Groups found again under the same id keep their topmost value; new ones start at 0, as all
    // do in SaveOrgStruct.
    storeOrg(org, people, true);
}

void UserDB::storeOrg(const CMSData::org_t& org, const CMSOrgPeople& people, bool keepPins)
{
    // The database lock is taken before memoryLock, as in DeleteOrgByRootGroup and
    // DeleteInvitesOfJoinedGroups. The reverse order in one place could deadlock.
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    Guard memory(memoryLock);
    PinMap pins;
    if (keepPins) {
        // Has to run before DeleteOrgRows, which removes the orggroup rows holding these values.
        SQlite3Query query(&connection);
        if (query.prepare(kGroupPins) == 0) {
            BindId(query, 1, org.orgid);
            for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
                pins[row.get_uint(0)] = row.get_int(1);
        }
    }
    MemoryOrgTree& tree = orgTrees[org.orgid];
    // SaveGroupMembers asks this tree whether a person is already staged, so it must start empty.
    // An entry left from the previous store would keep that person out of orgmember.
    tree.Clear();
    tree.SetOrgId(org.orgid);
    tree.ReserveMembers(peopleIn(org.group, people));
    // The staged people and the index sorts stay in memory while the store
    // runs; the setting's reset after the commit drops the temporary tables
    // and gives that memory back.
    ExecuteSQL(kTempStoreMemory);
    // Declared before the transaction and so destroyed after it: SQLite does not let temp_store
    // change while a transaction is open.
    struct TempStoreReset {
        UserDB& db;
        ~TempStoreReset() { db.ExecuteSQL(kTempStoreDefault); }
    } reset{*this};
    SQlite3Transaction transaction(&connection);
    // False keeps the orginvite rows, which the steps below would not write again.
    DeleteOrgRows(org.orgid, false);
    InsertOrganization(org);
    ReplaceOrgAdmins(org);
    // Built once after the rows, the indexes cost far less than grown row by
    // row; made last, a failure rolls the store back.
    const std::vector<std::string> indexes = dropGroupMemberIndexesWhenEmpty();
    ExecuteSQL(kCreateNewMembers);
    // The table may already exist, and rows left in it would be moved into orgmember under this
    // organisation's id.
    ExecuteSQL(kClearNewMembers);
    OrgStore store{org, people, pins, tree};
    // One walk fills the memory tree, group_member and orggroup and stages the people; orgmember
    // is filled after it, by insertNewMembers.
    SaveGroup(store, org.group);
    insertNewMembers(org.orgid);
    for (const std::string& sql : indexes) {
        ExecuteSQL(sql);
        if (HasDBError())
            break;
    }
}

std::vector<std::string> UserDB::dropGroupMemberIndexesWhenEmpty()
{
    std::vector<std::pair<std::string, std::string>> indexes;
    {
        // Has to follow DeleteOrgRows. If this was the sole organisation, both tables are now
        // empty and the indexes can go; while rows of another remain the value is 1 and the
        // indexes stay.
        SQlite3Query stored(&connection);
        if (stored.prepare(kMembersStored) != 0)
            return {};
        const SQlite3Row row = stored.next_row();
        if (!row.is_valid() || row.get_int(0) != 0)
            return {};
    }
    {
        // The list is read to its end and the query closed before the first drop, because SQLite
        // refuses to drop an index while a read is running.
        SQlite3Query query(&connection);
        if (query.prepare(kGroupMemberIndexes) != 0)
            return {};
        for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
            indexes.emplace_back(row.get_text(0), row.get_text(1));
    }
    std::vector<std::string> made;
    for (const auto& [name, sql] : indexes) {
        ExecuteSQL("drop index [" + name + "];");
        if (HasDBError())
            break;
        // Recorded after the error check, so the caller rebuilds the indexes whose drop reported
        // no error.
        made.push_back(sql);
    }
    return made;
}

bool UserDB::DeleteOrgByRootGroup(unsigned rootGrpId)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return false;
    Guard memory(memoryLock);
    const unsigned orgid = QueryUIntById(&connection, kOrgIdByRoot, rootGrpId);
    // 0 means an unknown root group or a failed query; neither the tree nor the tables have been
    // touched yet.
    if (orgid == 0)
        return false;
    SQlite3Transaction transaction(&connection);
    const auto tree = orgTrees.find(orgid);
    if (tree != orgTrees.end()) {
        tree->second.Clear();
        orgTrees.erase(tree);
    }
    DeleteOrgRows(orgid, true);
    return true;
}

void UserDB::DeleteInvitesOfJoinedGroups(unsigned orgid, unsigned uid)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    std::vector<unsigned> groups;
    {
        // Shared, since the tree is only read, and released before the deletes. Without a loaded
        // tree, groups stays empty and no invitation is deleted.
        std::shared_lock<std::shared_mutex> memory(memoryLock);
        const auto tree = orgTrees.find(orgid);
        if (tree != orgTrees.end())
            groups = tree->second.GetGroupIdsOfUid(uid);
    }
    std::vector<unsigned> invited;
    {
        SQlite3Query query(&connection);
        if (query.prepare(kInviteGroupsOfOrg) != 0)
            return;
        BindId(query, 1, orgid);
        for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
            invited.push_back(row.get_uint(0));
    }
    const std::set<unsigned> joined(groups.begin(), groups.end());
    for (unsigned grpid : invited) {
        // With the user in groups 10 and 12 and invitations for 12 and 15, just the one for 12
        // goes.
        if (joined.count(grpid))
            DeleteOrgInviteRows(grpid);
    }
}

void UserDB::InsertOrganization(const CMSData::org_t& org)
{
    SQlite3Command insert(&connection);
    if (insert.prepare(kInsertOrganization) != 0)
        return;
    BindId(insert, 1, org.orgid);
    // Falls back to the id of the group tree when org.grpid is 0. LoadOrgTrees starts its walk
    // from this column.
    BindId(insert, 2, org.grpid != 0 ? org.grpid : org.group.grpid);
    BindText(insert, 3, org.name);
    BindId(insert, 4, org.creator_uid);
    insert.bind_int(5, org.invite_flag);
    insert.bind_int64(6, static_cast<int64_t>(org.version));
    insert.bind_int(7, org.limit_view_member);
    insert.execute();
}

void UserDB::DeleteOrgRows(unsigned orgid, bool withInvites)
{
    if (withInvites)
        ExecWithId(&connection, kDeleteOrgInvitesOfOrg, orgid);
    // Each table is cleared by its own organisation id, so no delete depends on rows that another
    // one removes.
    for (const char* sql :
         {kDeleteOrgMembers, kDeleteOrgGroups, kDeleteGroupMembers, kDeleteOrgAdmins, kDeleteOrganization})
        ExecWithId(&connection, sql, orgid);
}

void UserDB::ReplaceOrgAdmins(const CMSData::org_t& org)
{
    // The old list goes first, so an admin missing from org.admins loses the entry.
    ExecWithId(&connection, kDeleteOrgAdmins, org.orgid);
    for (unsigned admin : org.admins) {
        SQlite3Command insert(&connection);
        if (insert.prepare(kInsertOrgAdmin) != 0)
            continue;
        BindId(insert, 1, org.orgid);
        BindId(insert, 2, admin);
        insert.execute();
    }
}

void UserDB::SaveGroup(OrgStore& store, const CMSData::group_t& group)
{
    Orvan::GroupInfo entry;
    entry.id = group.grpid;
    entry.name = group.name;
    entry.location = group.location;
    // The group enters the tree before its members and children, which name it as their parent.
    if (group.pid != 0)
        store.tree.AddGroup(entry, group.pid);
    else
        store.tree.SetRoot(entry);
    SaveGroupMembers(store, group);
    for (const CMSData::group_t& child : group.children)
        SaveGroup(store, child);
    // Reached after the recursion, so rows are written from the bottom up: with child 2 under root
    // 1, group 2 is inserted first.
    SQlite3Command insert(&connection);
    if (insert.prepare_cached(kInsertGroup) != 0)
        return;
    const auto pin = store.pins.find(group.grpid);
    BindId(insert, 1, group.grpid);
    BindId(insert, 2, store.org.orgid);
    BindId(insert, 3, group.pid);
    BindText(insert, 4, group.name);
    insert.bind_int64(5, static_cast<int64_t>(group.version));
    insert.bind_int(6, group.location);
    BindText(insert, 7, pinyinOf(group.name));
    insert.bind_int(8, pin == store.pins.end() ? 0 : pin->second);
    insert.execute();
}

void UserDB::insertNewMembers(unsigned orgid)
{
    {
        SQlite3Command move(&connection);
        if (move.prepare(kMoveNewMembers) == 0) {
            BindId(move, 1, orgid);
            move.execute();
        }
    }
    // A uid staged under two member ids comes up twice here, in the order of staging.
    SQlite3Query users(&connection);
    if (users.prepare(kNewMemberUsers) == 0) {
        for (SQlite3Row row = users.next_row(); row.is_valid(); row = users.next_row())
            UpsertUserNameSex(row.get_uint(0), row.get_text(1), row.get_int(2));
    }
    // The read has to end before the table it reads is emptied.
    users.finalize();
    ExecuteSQL(kClearNewMembers);
}

void UserDB::SaveGroupMembers(OrgStore& store, const CMSData::group_t& group)
{
    const unsigned orgid = store.org.orgid;
    store.people.ForEachMember(store.org, group, [&](const CMSData::member_t& member) {
        const MemberRow row = memberRowOf(member);
        // Must be asked before AddMember below, which makes the answer true. Member 40 in groups 1
        // and 2 is staged and linked at group 1; at group 2 just the link is added.
        if (!store.tree.HasMember(row.id))
            stageNewMember(&connection, row, &member);
        insertGroupMember(&connection, orgid, group.grpid, row.id, row.location);
        store.tree.AddMember(treeRecord(row, member.udata_realname), group.grpid);
    });
    store.people.ForEachInvite(store.org, group, [&](const CMSData::invite_t& invite) {
        const MemberRow row = inviteRowOf(invite);
        if (!store.tree.HasMember(row.id))
            stageNewMember(&connection, row, nullptr);
        insertGroupMember(&connection, orgid, group.grpid, row.id, row.location);
        store.tree.AddMember(treeRecord(row, std::string()), group.grpid);
    });
}
