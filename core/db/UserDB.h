#pragma once

#include "core/cms/CMSData.h"
#include "core/cms/CMSOrgPeople.h"
#include "core/db/DirectoryRecords.h"
#include "core/db/MemoryOrgTree.h"
#include "core/db/ModuleDBBase.h"
#include "core/db/PinyinSearch.h"

#include <atomic>
#include <map>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

class SQlite3Query;
class SQlite3Row;

// The account's users, friends, friend requests and organisations (1001.db3),
// with the friend map, its name index and one tree per organisation in
// memory. Database work holds `lock` exclusively; the memory structures are
// guarded by `memoryLock`, always taken after `lock`.
class ORVANCORE_API UserDB : public ModuleDBBase<UserDB> {
public:
    UserDB();
    ~UserDB() override;

    bool dbUpgradeCheckdb(const std::string& path) override;
    void dbUpgrade(const std::string& path, bool& opened) override;
    static constexpr const char* kTemplateFile = "1001.db3";
    // OpenAndUpgrade, then the lookup indexes that an older file lacks.
    bool Open(const std::string& path);

    // Users.
    bool GetUserInfo(unsigned uid, Orvan::UserInfo& out);
    std::string GetUserName(unsigned uid);
    void GetUserNameList(const std::vector<unsigned>& uids, std::vector<Orvan::UserNamePair>& out);
    void AddUsersIfAbsent(const std::vector<Orvan::UserNamePair>& users);
    bool SaveUserInfo(const Orvan::UserInfo& info);
    void SaveUserInfos(const std::map<unsigned, Orvan::UserInfo>& infos);
    void GetUserInfos(const std::vector<unsigned>& uids, std::map<unsigned, Orvan::UserInfo>& out);
    unsigned GetUidByMobile(const std::string& mobile);

    // Friends.
    std::vector<Orvan::FriendInfo> GetFriendList();
    bool GetFriend(unsigned uid, Orvan::FriendInfo& out);
    std::string GetFriendName(unsigned uid);
    void AddFriend(unsigned uid);
    void RemoveFriend(unsigned uid);
    void SaveFriendList(const std::vector<Orvan::FriendInfo>& list);
    void UpdateFriendInfo(const Orvan::FriendInfo& info);
    void UpdateFriendsInfo(const std::vector<Orvan::FriendInfo>& list);
    void SetStarFriend(unsigned uid, bool star);
    // Friend map, friend index and organisation trees from the tables.
    void LoadFriendList();
    std::vector<Orvan::FriendInfo> SearchForFriends(const std::string& key);

    // Friend requests.
    std::vector<Orvan::FriendInvite> GetFriendInviteList();
    bool GetFriendInvite(unsigned uid, Orvan::FriendInvite& out);
    void AddFriendInvite(const Orvan::FriendInvite& invite);
    void DeleteFriendInvite(unsigned uid);
    int ClearFriendInvites();

    // Organisation structure.
    std::map<unsigned, long long> GetOrgVersions();
    // The organisation's people come from `people` one by one, so that a large
    // one is never held whole.
    void SaveOrgStruct(const CMSData::org_t& org, const CMSOrgPeople& people = CMSOrgPeople());
    void UpdateOrgStruct(const CMSData::org_t& org, const CMSOrgPeople& people = CMSOrgPeople());
    bool DeleteOrgByRootGroup(unsigned rootGrpId);
    void DeleteInvitesOfJoinedGroups(unsigned orgid, unsigned uid);

    // Organisations.
    unsigned GetRootGroupOfOrg(unsigned orgid);
    std::vector<unsigned> GetOrgAdmins(unsigned rootGrpId);
    bool IsOrgAdmin(unsigned uid, unsigned orgid);
    int GetOrgInviteFlag(unsigned orgid);
    int IsLimitViewMember(unsigned rootGrpId);
    int GetOrgCount(unsigned orgid, bool distinct);
    int GetGrpCount(unsigned grpid, bool distinct);

    // Groups.
    std::vector<Orvan::GroupInfo> GetRootGroups();
    std::vector<Orvan::GroupInfo> GetChildrenGroups(unsigned parent);
    void GetMyOrgId2Name(std::map<unsigned, std::string>& out);
    std::vector<Orvan::GroupInfo> GetMyGroups(unsigned uid);
    std::string GetGroupName(unsigned grpid);
    unsigned GetOrgIdOfGroup(unsigned grpid);
    std::vector<std::string> GetFullOrgPath(unsigned grpid);
    int SetGroupTopmost(unsigned grpid, bool pin);
    int GetGroupTopmost(unsigned grpid);
    std::vector<Orvan::GroupInfo> SearchForGroups(const std::string& key);

    // Members.
    std::vector<Orvan::MemberNameUid> GetMembers(unsigned grpid);
    void GetGrpMembers(unsigned grpid, std::vector<Orvan::MemberNameUid>& out);
    void GetOrgMembers(unsigned orgid, std::map<unsigned, std::string>& out);
    void GetOrgMemberUids(unsigned orgid, std::vector<unsigned>& out);
    bool GetMemberInfo(unsigned long long id, Orvan::MemberInfo& out);
    bool GetMemberNameUid(unsigned long long id, unsigned grpid, Orvan::MemberNameUid& out);
    std::vector<Orvan::MemberInfo> GetMembersOfUser(unsigned uid);
    std::vector<unsigned> GetMemberInGroups(unsigned orgid, unsigned long long mid);
    bool UpdateMemberInfo(const Orvan::MemberInfo& info);
    unsigned GetOrgIdOfMember(unsigned long long id);
    bool IsUserInOrg(unsigned uid, unsigned orgid);
    bool IsUserInLocalOrgs(unsigned uid);
    unsigned long long GetMemberIdByGroup(unsigned uid, unsigned grpid);
    bool IsUserInGroup(unsigned uid, unsigned grpid);
    unsigned long long GetMemberId(unsigned grpid, unsigned uid);
    std::vector<unsigned> GetAllMembersOfGroup(unsigned grpid);
    // At most `most` records, the first found in the organisations in turn.
    std::vector<Orvan::MemberNameUid> SearchForMembers(const std::string& key, size_t most = SIZE_MAX);

    // Organisation invitations.
    bool IsOrgInviteStored(unsigned grpid);
    std::vector<Orvan::OrgInvite> GetOrgInviteList();
    void AddOrgInvite(const Orvan::OrgInvite& invite);
    void DeleteOrgInvite(unsigned grpid);
    int ClearOrgInvites();

    // The stored form of a hidden mobile number: positions 3 to 6 as "*".
    static std::string MaskMobile(const std::string& mobile);

private:
    using PinMap = std::map<unsigned, int>;

    int InsertUserRow(const Orvan::UserInfo& info);
    int UpsertUserFromFriend(const Orvan::FriendInfo& info);
    int UpsertUserNameSex(unsigned uid, const std::string& name, int sex);
    Orvan::UserInfo readUser(const SQlite3Row& row, const std::string& orgMobile);
    void saveUserUnlocked(const Orvan::UserInfo& info);
    void propagateUserName(unsigned uid, const std::string& name);
    void setFriendEntry(const Orvan::FriendInfo& info);
    // The star of the friend row; 0 without one.
    int storedStar(unsigned uid);

    void LoadOrgTrees();
    void LoadGroupIntoTree(unsigned grpid, MemoryOrgTree& tree);
    void loadOneGroup(SQlite3Query& query, SQlite3Query& userName, unsigned grpid, MemoryOrgTree& tree,
                      std::vector<unsigned>& children);
    void ClearOrgTrees();
    void storeOrg(const CMSData::org_t& org, const CMSOrgPeople& people, bool keepPins);
    void InsertOrganization(const CMSData::org_t& org);
    void DeleteOrgRows(unsigned orgid, bool withInvites);
    void ReplaceOrgAdmins(const CMSData::org_t& org);
    struct OrgStore;
    void SaveGroup(OrgStore& store, const CMSData::group_t& group);
    void SaveGroupMembers(OrgStore& store, const CMSData::group_t& group);
    // The people new to the tree, waiting in the temporary table, into
    // orgmember; their user rows after them.
    void insertNewMembers(unsigned orgid);
    // Drops group_member's indexes while the member tables are empty, so that
    // a first store builds them once after its rows; the statements that make
    // them again, none when nothing was dropped.
    std::vector<std::string> dropGroupMemberIndexesWhenEmpty();
    int DeleteOrgInviteRows(unsigned grpid);
    int InsertOrgInviteRow(const Orvan::OrgInvite& invite);
    void CollectGroupPath(unsigned grpid, std::vector<std::string>& names);
    void readMemberList(const char* sql, unsigned grpid, std::vector<Orvan::MemberNameUid>& out);
    void fillUserNames(std::vector<Orvan::MemberNameUid>& members);
    Orvan::MemberInfo readMemberInfo(const SQlite3Row& row);
    std::vector<Orvan::GroupInfo> readGroups(const char* sql, unsigned id, bool full);
    const MemoryOrgTree* treeWithGroup(unsigned grpid) const;

    std::shared_mutex memoryLock;
    std::map<unsigned, Orvan::FriendInfo> friends;
    PinyinSearch friendIndex;
    std::map<unsigned, MemoryOrgTree> orgTrees;
    std::atomic<bool> closing{false};
};
