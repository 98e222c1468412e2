/*
 * Reads and writes user rows in SQLite and carries changed names over to the friends and orgTrees
 * held in memory. Calls such as GetUserInfo and SaveUserInfo take the database lock and then run
 * helpers such as InsertUserRow and saveUserUnlocked, which do not take it themselves. Where
 * memoryLock is needed as well, it is taken second. An org mobile containing '*' wins over the
 * user's own number, both when a row is written and when it is read.
 */
#include "core/db/UserDB.h"

#include "common/util/OHelperFile.h"
#include "common/util/OHelperPinyin.h"
#include "core/base/SQlite3Command.h"
#include "core/base/SQlite3Query.h"
#include "core/base/SQlite3Transaction.h"
#include "core/db/StoreLocks_p.h"
#include "core/db/UserDBSql_p.h"

#include <mutex>

using namespace UserDBSql;

namespace {

constexpr const char* kUserCheckStart = "UserDB::dbUpgradeCheckdb start\xEF\xBC\x9A";
constexpr const char* kUserCheckEnd = "UserDB::dbUpgradeCheckdb end\xEF\xBC\x9A";

bool hasMask(const std::string& mobile)
{
    return mobile.find('*') != std::string::npos;
}

// "1,2,3," for the ids, in the order given.
std::string idList(const std::vector<unsigned>& uids)
{
    std::string list;
    for (unsigned uid : uids)
        list += std::to_string(uid) + ",";
    return list;
}

} // namespace

UserDB::UserDB() = default;

// Takes both locks in the same order as a save that reaches propagateUserName, so the two cannot
// block each other.
UserDB::~UserDB()
{
    closing = true;
    DBGuard guard(lock);
    std::unique_lock<std::shared_mutex> memory(memoryLock);
    orgTrees.clear();
    friendIndex.Clear();
    friends.clear();
}

bool UserDB::dbUpgradeCheckdb(const std::string& path)
{
    return MatchesTemplate(path, kTemplateFile, kUserCheckStart, kUserCheckEnd);
}

void UserDB::dbUpgrade(const std::string& path, bool& opened)
{
    const std::string templatePath = TemplatePath(kTemplateFile);
    // The database is closed before its file is replaced. Without a template the old file stays
    // and is simply opened again.
    CloseDB();
    if (!templatePath.empty() && OHelper::IsFileExist(templatePath))
        ReplaceWithCopy(templatePath, path);
    opened = OpenByName(path);
}

bool UserDB::Open(const std::string& path)
{
    DBGuard guard(lock);
    if (!OpenAndUpgrade(path))
        return false;
    SQlite3Query exists(&connection);
    // Each index is created only if its table is found. A failing prepare ends the loop but does
    // not make Open fail.
    for (const LookupIndex& index : kLookupIndexes) {
        if (exists.prepare_cached(kTableExists) != 0)
            break;
        BindText(exists, 1, index.table);
        const SQlite3Row row = exists.next_row();
        // The row is read before the reset, because its columns are no longer valid afterwards.
        const bool found = row.is_valid() && row.get_int(0) > 0;
        exists.reset();
        if (found)
            ExecuteSQL(index.sql);
    }
    return IsOpen();
}

// Hides the fourth to seventh characters: "12345678901" becomes "123****8901" and "12345" becomes
// "123**". Texts of up to three characters come back unchanged.
std::string UserDB::MaskMobile(const std::string& mobile)
{
    std::string masked = mobile;
    for (size_t i = 3; i < 7 && i < masked.size(); ++i)
        masked[i] = '*';
    return masked;
}

// The column numbers must match the select lists of both kSelectUser and kUsersHead, since
// GetUserInfo and GetUserInfos share this method.
Orvan::UserInfo UserDB::readUser(const SQlite3Row& row, const std::string& orgMobile)
{
    Orvan::UserInfo info;
    info.uid = row.get_uint(0);
    info.mobile = hasMask(orgMobile) ? orgMobile : std::string(row.get_text(1));
    info.name = row.get_text(2);
    info.sex = row.get_int(3);
    info.birthday = row.get_text(4);
    info.email = row.get_text(5);
    info.telephone = row.get_text(6);
    info.hobby = row.get_text(7);
    info.remark = row.get_text(8);
    info.signature = row.get_text(9);
    info.photourl = row.get_text(10);
    return info;
}

// Looks up the org mobile first, so that a masked number is stored in place of the one in info.
// The pinyin is derived from the name here and bound last, so callers need not supply it. Gives -1
// when the statement cannot be prepared, else the result of execute.
int UserDB::InsertUserRow(const Orvan::UserInfo& info)
{
    const std::string orgMobile = QueryTextById(&connection, kOrgMobileOfUser, info.uid);
    std::string pinyin;
    OHelper::GetPinyin(info.name, pinyin);
    SQlite3Command command(&connection);
    if (command.prepare_cached(kInsertUser) != 0)
        return -1;
    BindId(command, 1, info.uid);
    BindText(command, 2, hasMask(orgMobile) ? orgMobile : info.mobile);
    BindText(command, 3, info.name);
    command.bind_int(4, info.sex);
    BindText(command, 5, info.birthday);
    BindText(command, 6, info.email);
    BindText(command, 7, info.telephone);
    BindText(command, 8, info.hobby);
    BindText(command, 9, info.remark);
    BindText(command, 10, info.signature);
    BindText(command, 11, info.photourl);
    BindText(command, 12, pinyin);
    return command.execute();
}

// Tries an update first and inserts only when it fails or changes no row. An inserted row has just
// the id and the three friend fields filled. The result is a row count after an update but
// InsertUserRow's result after an insert, so callers cannot read both the same way.
int UserDB::UpsertUserFromFriend(const Orvan::FriendInfo& info)
{
    {
        SQlite3Command update(&connection);
        if (update.prepare(kUpdateUserFromFriend) == 0) {
            BindText(update, 1, info.name);
            BindText(update, 2, info.signature);
            BindText(update, 3, info.photourl);
            BindId(update, 4, info.uid);
            if (update.execute() == 0 && update.changes > 0)
                return update.changes;
        }
    }
    Orvan::UserInfo user;
    user.uid = info.uid;
    user.name = info.name;
    user.signature = info.signature;
    user.photourl = info.photourl;
    return InsertUserRow(user);
}

// Works like UpsertUserFromFriend, with the same two kinds of result, for callers that know only
// name and sex.
int UserDB::UpsertUserNameSex(unsigned uid, const std::string& name, int sex)
{
    {
        SQlite3Command update(&connection);
        if (update.prepare_cached(kUpdateUserNameSex) == 0) {
            BindText(update, 1, name);
            update.bind_int(2, sex);
            BindId(update, 3, uid);
            if (update.execute() == 0 && update.changes > 0)
                return update.changes;
        }
    }
    Orvan::UserInfo user;
    user.uid = uid;
    user.name = name;
    user.sex = sex;
    return InsertUserRow(user);
}

bool UserDB::GetUserInfo(unsigned uid, Orvan::UserInfo& out)
{
    // On failure uid is 0 and the other fields of out keep what they held.
    out.uid = 0;
    DBGuard guard(lock);
    if (!IsOpen())
        return false;
    const std::string orgMobile = QueryTextById(&connection, kOrgMobileOfUser, uid);
    SQlite3Query query(&connection);
    if (query.prepare_cached(kSelectUser) != 0)
        return false;
    BindId(query, 1, uid);
    const SQlite3Row row = query.next_row();
    if (!row.is_valid())
        return false;
    out = readUser(row, orgMobile);
    return true;
}

std::string UserDB::GetUserName(unsigned uid)
{
    DBGuard guard(lock);
    return IsOpen() ? QueryTextById(&connection, kSelectUserName, uid) : std::string();
}

void UserDB::GetUserNameList(const std::vector<unsigned>& uids, std::vector<Orvan::UserNamePair>& out)
{
    // With no ids, the replacement of the last character below would hit the end of the SQL head
    // instead of a comma.
    if (uids.empty())
        return;
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    std::string sql = kUserNameListHead + idList(uids);
    // The closing bracket takes the place of the last comma: ids 7 and 9 give "7,9," and then
    // "7,9)".
    sql.back() = ')';
    sql += kUserNameListTail;
    SQlite3Query query(&connection);
    if (query.prepare(sql) != 0)
        return;
    // Rows are appended to what out already holds, and an id without a row adds nothing, so the
    // result need not line up with uids.
    for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
        out.emplace_back(row.get_uint(0), row.get_text(1));
}

void UserDB::AddUsersIfAbsent(const std::vector<Orvan::UserNamePair>& users)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    SQlite3Transaction transaction(&connection);
    for (const Orvan::UserNamePair& user : users) {
        SQlite3Query count(&connection);
        if (count.prepare(kCountUser) != 0)
            continue;
        BindId(count, 1, user.first);
        const SQlite3Row row = count.next_row();
        // A known user keeps the stored name. For an id listed twice, the second pair finds the
        // row inserted for the first and is skipped.
        if (row.is_valid() && row.get_int(0) != 0)
            continue;
        Orvan::UserInfo info;
        info.uid = user.first;
        info.name = user.second;
        InsertUserRow(info);
    }
}

// Replaces the whole row by delete and insert, so fields left empty in info end up empty in the
// row. The caller holds the database lock and has checked that the database is open. A uid of 0 is
// ignored.
void UserDB::saveUserUnlocked(const Orvan::UserInfo& info)
{
    if (info.uid == 0)
        return;
    {
        SQlite3Command remove(&connection);
        if (remove.prepare(kDeleteUser) == 0) {
            BindId(remove, 1, info.uid);
            remove.execute();
        }
    }
    InsertUserRow(info);
    propagateUserName(info.uid, info.name);
}

void UserDB::propagateUserName(unsigned uid, const std::string& name)
{
    // The friend's name and its index entry change under one exclusive lock, so a reader holding
    // memoryLock sees them agree.
    std::unique_lock<std::shared_mutex> memory(memoryLock);
    const auto found = friends.find(uid);
    if (found != friends.end() && found->second.name != name) {
        found->second.name = name;
        friendIndex.Update(uid, name);
    }
    for (auto& tree : orgTrees)
        tree.second.UpdateUserName(uid, name);
}

// Returns true also when the database is closed or the uid is 0, so the result does not tell
// whether a row was written.
bool UserDB::SaveUserInfo(const Orvan::UserInfo& info)
{
    DBGuard guard(lock);
    if (IsOpen())
        saveUserUnlocked(info);
    return true;
}

void UserDB::SaveUserInfos(const std::map<unsigned, Orvan::UserInfo>& infos)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    SQlite3Transaction transaction(&connection);
    // The uid inside each info decides where it is stored; the map key is not used.
    for (const auto& info : infos)
        saveUserUnlocked(info.second);
}

void UserDB::GetUserInfos(const std::vector<unsigned>& uids, std::map<unsigned, Orvan::UserInfo>& out)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return;
    // The closing '' follows the last comma, as in "7,9,''", and keeps the list valid SQL when
    // uids is empty.
    const std::string list = idList(uids) + "''";
    std::map<unsigned, std::string> orgMobiles;
    for (unsigned uid : uids)
        orgMobiles[uid];
    {
        SQlite3Query query(&connection);
        if (query.prepare(std::string(kOrgMobilesHead) + list + ");") == 0) {
            for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
                orgMobiles[row.get_uint(0)] = row.get_text(1);
        }
    }
    // Gives each requested id an entry holding at most the org mobile. Ids that have a user row
    // are overwritten by the query below; the others keep this entry.
    for (unsigned uid : uids) {
        Orvan::UserInfo empty;
        empty.mobile = orgMobiles[uid];
        out[uid] = empty;
    }
    SQlite3Query query(&connection);
    if (query.prepare(std::string(kUsersHead) + list + ");") != 0)
        return;
    for (SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row()) {
        const unsigned uid = row.get_uint(0);
        out[uid] = readUser(row, orgMobiles[uid]);
    }
}

// A result of 0 stands for no match, a closed database or a failed prepare alike. If several users
// share the number, the first row returned counts.
unsigned UserDB::GetUidByMobile(const std::string& mobile)
{
    DBGuard guard(lock);
    if (!IsOpen())
        return 0;
    SQlite3Query query(&connection);
    if (query.prepare(kUidByMobile) != 0)
        return 0;
    BindText(query, 1, mobile);
    const SQlite3Row row = query.next_row();
    return row.is_valid() ? row.get_uint(0) : 0;
}
