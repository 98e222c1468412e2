#pragma once

#include "core/db/DirectoryRecords.h"
#include "core/db/PinyinSearch.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct OrgGroupNode {
    OrgGroupNode* parent = nullptr;
    std::set<OrgGroupNode*> children;
    std::set<uint64_t> memberIds;
    unsigned id = 0;
    std::string name;
    int location = 0;
    unsigned handle = 0;
};

struct OrgMemberEntry {
    uint64_t memberId = 0;
    std::set<unsigned> groupIds;
    unsigned handle = 0;
};

// One organisation of the account in memory: groups with their parents, the
// members of each group, and name indexes over groups and members.
class MemoryOrgTree {
public:
    MemoryOrgTree();
    virtual ~MemoryOrgTree();
    MemoryOrgTree(const MemoryOrgTree&) = delete;
    MemoryOrgTree& operator=(const MemoryOrgTree&) = delete;

    void Clear();
    void SetOrgId(unsigned orgId) { this->orgId = orgId; }
    unsigned OrgId() const { return orgId; }
    void SetRoot(const Orvan::GroupInfo& info);
    void AddGroup(const Orvan::GroupInfo& info, unsigned parentId);
    void AddMember(const Orvan::MemberNameUid& record, unsigned groupId);
    void UpdateUserName(unsigned uid, const std::string& name);

    bool HasGroup(unsigned groupId) const { return groups.count(groupId) != 0; }
    bool HasMember(uint64_t memberId) const { return members.count(memberId) != 0; }
    std::vector<unsigned> GetAllMemberUids(unsigned groupId) const;
    std::vector<unsigned> GetGroupIdsOfUid(unsigned uid) const;
    uint64_t GetMemberIdOfUid(unsigned uid) const;
    std::vector<Orvan::GroupInfo> SearchGroups(const std::string& text) const;
    std::vector<Orvan::MemberNameUid> SearchMembers(const std::string& text) const;

private:
    OrgGroupNode* createNode(const Orvan::GroupInfo& info);
    unsigned nextHandle() { return ++lastHandle; }

    unsigned orgId = 0;
    OrgGroupNode* root = nullptr;
    std::map<unsigned, std::unique_ptr<OrgGroupNode>> groups;
    std::map<uint64_t, Orvan::MemberNameUid> members;
    std::map<uint64_t, std::unique_ptr<OrgMemberEntry>> memberEntries;
    std::map<unsigned, uint64_t> uidToMember;
    PinyinSearch groupIndex;
    PinyinSearch memberIndex;
    std::map<unsigned, std::string> mobiles; // member entry handle to mobile

    unsigned lastHandle = 0;
    std::map<unsigned, OrgGroupNode*> groupOfHandle;
    std::map<unsigned, OrgMemberEntry*> entryOfHandle;
};
