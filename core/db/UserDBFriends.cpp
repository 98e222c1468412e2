// Friends and friend requests of UserDB.
#include "core/db/UserDB.h"

#include "common/util/OHelperTime.h"
#include "core/base/ModuleLog.h"
#include "core/base/SQlite3Command.h"
#include "core/base/SQlite3Query.h"
#include "core/base/SQlite3Transaction.h"
#include "core/db/StoreLocks_p.h"
#include "core/db/UserDBSql_p.h"

#include <mutex>

using namespace UserDBSql;

namespace {

// Keeps friends and friend requests in the database, with a map and a name index of the friends in
// memory. Changes go to the tables first and then, where friends are cached, to the map and index
// through setFriendEntry, so the tables stay the source and LoadFriendList can rebuild memory from
// them. Single lookups and searches use memory alone, while the full list and the requests are
// read from the tables. A friend's star belongs to the friend table, so writers take it from there
// and not from the record they are given. The readers here expect the column order of their
// statements.
Orvan::FriendInfo readFriend(const SQlite3Row& row)
{
    Orvan::FriendInfo info;
    info.uid = row.get_uint(0);
    info.name = row.get_text(1);
    info.signature = row.get_text(2);
    info.photourl = row.get_text(3);
    info.star = row.get_int(4);
    return info;
}

// Serves both the list and the single lookup, so kFriendInvites and kFriendInvite must select the
// same first three columns in this order.
Orvan::FriendInvite readFriendInvite(const SQlite3Row& row)
{
    Orvan::FriendInvite invite;
    invite.uid = row.get_uint(0);
    invite.name = row.get_text(1);
    invite.verify_info = row.get_text(2);
    return invite;
}

} // namespace

// Reads the table, not the map. A closed database or a failed prepare gives an empty list, and the
// count is logged in those cases too.
std::vector<Orvan::FriendInfo> UserDB::GetFriendList()
{
    std::vector<Orvan::FriendInfo> list;
    DBGuard guard(lock);
    if (IsOpen()) {
        SQlite3Query query(&connection);
        if (query.prepare(kFriendList) == 0) {
            for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
                list.push_back(readFriend(row));
        }
    }
    ModuleLogInfo(kLogger, "UserDB::GetFriendList, count of friends: %zu", list.size());
    return list;
}

// Answers from the map, so it needs no open database. When the uid is no friend, `out` keeps what
// the caller had in it.
bool UserDB::GetFriend(unsigned uid, Orvan::FriendInfo& out)
{
    ReadGuard memory(memoryLock);
    const auto found = friends.find(uid);
    if (found == friends.end())
        return false;
    out = found->second;
    return true;
}

// An empty result can mean either an unknown uid or a friend stored without a name; GetFriend
// tells the two apart.
std::string UserDB::GetFriendName(unsigned uid)
{
    ReadGuard memory(memoryLock);
    const auto found = friends.find(uid);
    return found == friends.end() ? std::string() : found->second.name;
}

// Adds or replaces one entry. The caller must hold `memoryLock` exclusively, and map and index
// change together under that one hold, so a search does not see the new name beside the old
// record.
void UserDB::setFriendEntry(const Orvan::FriendInfo& info)
{
    friends[info.uid] = info;
    friendIndex.Update(info.uid, info.name);
}

// Runs SQL without locking, so the caller must already hold `lock` and have checked IsOpen.
int UserDB::storedStar(unsigned uid)
{
    return static_cast<int>(QueryUIntById(&connection, kFriendStar, uid));
}

// Writes the friend row, then builds the map entry from the user row and the stored star. The star
// is read after the insert, so it reflects whichever friend row the table ends up with.
void UserDB::AddFriend(unsigned uid)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    {
        // The inner block ends this statement before the next one is prepared on the same
        // connection.
        SQlite3Command insert(&connection);
        if (insert.prepare(kInsertFriend) == 0) {
            BindId(insert, 1, uid);
            // A new friend starts without a star.
            insert.bind_int(2, 0);
            insert.execute();
        }
    }
    // Without a user row the entry still carries the friend's id.
    Orvan::FriendInfo info;
    info.uid = uid;
    SQlite3Query query(&connection);
    if (query.prepare(kFriendUser) == 0) {
        BindId(query, 1, uid);
        const SQlite3Row row = query.next_row();
        if (row.is_valid()) {
            info.name = row.get_text(0);
            info.signature = row.get_text(1);
            info.photourl = row.get_text(2);
        }
    }
    // A friend row that was there already keeps its star.
    info.star = storedStar(uid);
    // Taken only once the SQL is done, so readers of the map do not wait for the database work
    // above.
    Guard memory(memoryLock);
    setFriendEntry(info);
}

void UserDB::RemoveFriend(unsigned uid)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    SQlite3Command remove(&connection);
    if (remove.prepare(kDeleteFriend) == 0) {
        BindId(remove, 1, uid);
        remove.execute();
    }
    // One hold covers both removals; SearchForFriends takes the same mutex and so does not meet a
    // half-removed friend.
    Guard memory(memoryLock);
    friends.erase(uid);
    friendIndex.Remove(uid);
}

// Replaces the whole friend list but carries over the stars. With a stored star of 1 for uid 7 and
// a new list of 7 and 9, 7 is written with 1 and 9 with 0, whatever star the records themselves
// hold. Friends missing from the list lose their row, their star and their map entry.
void UserDB::SaveFriendList(const std::vector<Orvan::FriendInfo>& list)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    // Held for the whole rebuild, since the map is empty or partly filled until the loop ends.
    Guard memory(memoryLock);
    std::map<unsigned, int> stars;
    {
        // The stars have to be collected before kDeleteFriends runs, because the rows that hold
        // them are deleted there.
        SQlite3Query query(&connection);
        if (query.prepare(kFriendStars) == 0) {
            for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
                stars.emplace(row.get_uint(0), row.get_int(1));
        }
    }
    // Declared after both guards, so it is destroyed before them and the transaction ends while
    // the locks are still held.
    SQlite3Transaction transaction(&connection);
    connection.execute(kDeleteFriends);
    friends.clear();
    friendIndex.Clear();
    for (const Orvan::FriendInfo& record : list) {
        // The map was cleared above, so it doubles as the set of uids already handled. The first
        // record of a uid wins and later ones are logged and dropped.
        if (friends.count(record.uid)) {
            ModuleLogError(kLogger, "More than one friend with uid: %u", record.uid);
            continue;
        }
        const auto star = stars.find(record.uid);
        Orvan::FriendInfo entry = record;
        // The table keeps the stars set here; the map follows the table.
        entry.star = star == stars.end() ? 0 : star->second;
        SQlite3Command insert(&connection);
        // A record whose insert cannot be prepared is left out of the map as well.
        if (insert.prepare(kInsertFriend) != 0)
            continue;
        BindId(insert, 1, entry.uid);
        insert.bind_int(2, entry.star);
        insert.execute();
        setFriendEntry(entry);
    }
}

// Name, signature and photo go to the user table, while the star in `info` is ignored in favour of
// the stored one.
void UserDB::UpdateFriendInfo(const Orvan::FriendInfo& info)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    UpsertUserFromFriend(info);
    Orvan::FriendInfo entry = info;
    // The star lives in the friend table, which this does not change.
    entry.star = storedStar(info.uid);
    Guard memory(memoryLock);
    setFriendEntry(entry);
}

void UserDB::UpdateFriendsInfo(const std::vector<Orvan::FriendInfo>& list)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    // One transaction around the loop spares a commit for each friend.
    SQlite3Transaction transaction(&connection);
    for (const Orvan::FriendInfo& info : list)
        UpsertUserFromFriend(info);
}

void UserDB::SetStarFriend(unsigned uid, bool star)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    SQlite3Command update(&connection);
    if (update.prepare(kSetStar) != 0)
        return;
    update.bind_int(1, star ? 1 : 0);
    BindId(update, 2, uid);
    // No changed row means that the uid has no friend row, so the map must not get a star that the
    // table lacks.
    if (update.execute() != 0 || update.changes == 0)
        return;
    Guard memory(memoryLock);
    const auto found = friends.find(uid);
    if (found != friends.end())
        found->second.star = star ? 1 : 0;
}

// Both locks stay held through LoadOrgTrees, so readers see friends and trees only after the
// reload is complete. LoadOrgTrees must not take `memoryLock` itself, as a shared_mutex cannot be
// locked twice by one thread.
void UserDB::LoadFriendList()
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    Guard memory(memoryLock);
    friendIndex.Clear();
    friends.clear();
    SQlite3Query query(&connection);
    if (query.prepare(kLoadFriendList) == 0) {
        for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row()) {
            const Orvan::FriendInfo info = readFriend(row);
            // Only a uid new to the map is indexed, so a repeated row cannot add a second index
            // entry; the first row wins.
            if (friends.emplace(info.uid, info).second)
                friendIndex.Add(info.uid, info.name);
        }
    }
    LoadOrgTrees();
}

// The index yields uids, the map turns them into records, and the result keeps the order of the
// index. Uids without a map entry are skipped.
std::vector<Orvan::FriendInfo> UserDB::SearchForFriends(const std::string& key)
{
    std::vector<Orvan::FriendInfo> found;
    ReadGuard memory(memoryLock);
    for (unsigned uid : friendIndex.Search(key)) {
        const auto entry = friends.find(uid);
        if (entry != friends.end())
            found.push_back(entry->second);
    }
    return found;
}

std::vector<Orvan::FriendInvite> UserDB::GetFriendInviteList()
{
    std::vector<Orvan::FriendInvite> list;
    DBGuard guard(lock);
    if (!IsOpen())
        return list;
    SQlite3Query query(&connection);
    if (query.prepare(kFriendInvites) != 0)
        return list;
    for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
        list.push_back(readFriendInvite(row));
    return list;
}

// `out` is written only when a row was found.
bool UserDB::GetFriendInvite(unsigned uid, Orvan::FriendInvite& out)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return false;
    SQlite3Query query(&connection);
    if (query.prepare(kFriendInvite) != 0)
        return false;
    BindId(query, 1, uid);
    const SQlite3Row row = query.next_row();
    if (!row.is_valid())
        return false;
    out = readFriendInvite(row);
    return true;
}

// Deletes an earlier request from the same uid before inserting, so a repeated request replaces
// the old one with its new text and time.
void UserDB::AddFriendInvite(const Orvan::FriendInvite& invite)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    {
        SQlite3Command remove(&connection);
        if (remove.prepare(kDeleteFriendInvite) == 0) {
            BindId(remove, 1, invite.uid);
            remove.execute();
        }
    }
    SQlite3Command insert(&connection);
    if (insert.prepare(kInsertFriendInvite) != 0)
        return;
    BindId(insert, 1, invite.uid);
    BindText(insert, 2, invite.name);
    BindText(insert, 3, invite.verify_info);
    // The time stored is the server's, taken when the request is saved; the invite record passes
    // none of its own here.
    insert.bind_int64(4, OHelper::GetServerTime());
    insert.execute();
}

void UserDB::DeleteFriendInvite(unsigned uid)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    SQlite3Command remove(&connection);
    if (remove.prepare(kDeleteFriendInvite) != 0)
        return;
    BindId(remove, 1, uid);
    remove.execute();
}

// The result is 0 whether or not the database was open, so it says nothing about success.
int UserDB::ClearFriendInvites()
{
    DBGuard guard(lock);
    if (IsOpen())
        connection.execute(kClearFriendInvites);
    return 0;
}
