#pragma once

#include "core/db/DirectoryRecords.h"
#include "core/db/GramPostings.h"
#include "core/db/PinyinSearch.h"
#include "core/db/SlotTable.h"
#include "core/db/TextPool.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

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
    // Room for that many members, so that adding them moves nothing.
    void ReserveMembers(size_t count);
    void UpdateUserName(unsigned uid, const std::string& name);

    bool HasGroup(unsigned groupId) const { return groupSlot(groupId) != SlotTable::kNone; }
    bool HasMember(uint64_t memberId) const { return memberSlot(memberId) != SlotTable::kNone; }
    std::vector<unsigned> GetAllMemberUids(unsigned groupId) const;
    std::vector<unsigned> GetGroupIdsOfUid(unsigned uid) const;
    uint64_t GetMemberIdOfUid(unsigned uid) const;
    std::vector<Orvan::GroupInfo> SearchGroups(const std::string& text) const;
    // At most `most` records, the first in the order found.
    std::vector<Orvan::MemberNameUid> SearchMembers(const std::string& text, size_t most = SIZE_MAX) const;

private:
    // One group of the tree, a type of the tree's own (the organisation view
    // has a node type of that name). Nodes and members are named by their slot.
    struct OrgGroupNode {
        static constexpr uint32_t kNoParent = SlotTable::kNone;
        uint32_t parent = kNoParent;
        std::vector<uint32_t> children;
        std::vector<uint32_t> members; // member slots, each once
        unsigned id = 0;
        int location = 0;
        uint32_t name = 0; // in the tree's texts
    };

    // One member of a tree: its first record, texts in the tree's pool, and the
    // groups that hold it (firstGroup alone, or the tree's list of its groups).
    struct OrgMemberEntry {
        uint64_t memberId = 0;
        unsigned uid = 0;
        int location = 0;
        uint32_t name = 0;
        uint32_t userName = 0;
        uint32_t mobile = 0;
        unsigned firstGroup = 0;
        unsigned groupCount = 0;
    };

    // Handles of the name indexes: odd for members, even for groups.
    static unsigned memberHandle(uint32_t slot) { return 2 * slot + 1; }
    static unsigned groupHandle(uint32_t slot) { return 2 * slot + 2; }

    uint32_t groupSlot(unsigned groupId) const;
    uint32_t memberSlot(uint64_t memberId) const;
    uint32_t memberSlotOfUid(unsigned uid) const;
    uint32_t createNode(const Orvan::GroupInfo& info);
    uint32_t createMember(const Orvan::MemberNameUid& record);
    bool linkMember(uint32_t member, unsigned groupId);
    Orvan::MemberNameUid recordOf(uint32_t member) const;
    std::vector<Orvan::MemberNameUid> recordsOf(const std::vector<uint32_t>& order) const;

    unsigned orgId = 0;
    uint32_t root = OrgGroupNode::kNoParent;
    std::vector<OrgGroupNode> groups;
    std::unordered_map<unsigned, uint32_t> groupSlots;
    std::vector<OrgMemberEntry> members;
    SlotTable memberSlots;                                          // by member id
    SlotTable uidSlots;                                             // by user id, the first member
    std::unordered_map<uint32_t, std::vector<unsigned>> moreGroups; // members in two groups or more
    TextPool texts;
    PinyinSearch groupIndex;
    PinyinSearch memberIndex;
    GramPostings mobiles{3};
};
