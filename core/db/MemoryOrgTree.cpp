#include "core/db/MemoryOrgTree.h"

#include <set>

MemoryOrgTree::MemoryOrgTree() = default;

MemoryOrgTree::~MemoryOrgTree()
{
    Clear();
}

void MemoryOrgTree::Clear()
{
    orgId = 0;
    root = nullptr;
    groupIndex.Clear();
    memberIndex.Clear();
    mobiles.clear();
    uidToMember.clear();
    groupOfHandle.clear();
    entryOfHandle.clear();
    groups.clear();
    members.clear();
    memberEntries.clear();
}

OrgGroupNode* MemoryOrgTree::createNode(const Orvan::GroupInfo& info)
{
    auto node = std::make_unique<OrgGroupNode>();
    node->id = info.id;
    node->name = info.name;
    node->location = info.location;
    node->handle = nextHandle();
    OrgGroupNode* raw = node.get();
    groups[info.id] = std::move(node);
    groupOfHandle[raw->handle] = raw;
    groupIndex.Add(raw->handle, info.name);
    return raw;
}

void MemoryOrgTree::SetRoot(const Orvan::GroupInfo& info)
{
    auto known = groups.find(info.id);
    root = known != groups.end() ? known->second.get() : createNode(info);
}

void MemoryOrgTree::AddGroup(const Orvan::GroupInfo& info, unsigned parentId)
{
    if (groups.count(info.id))
        return;
    OrgGroupNode* node = createNode(info);
    // A group under an unknown parent (or under itself) stays unlinked.
    auto parent = groups.find(parentId);
    if (parent == groups.end() || parentId == info.id)
        return;
    node->parent = parent->second.get();
    parent->second->children.insert(node);
}

void MemoryOrgTree::AddMember(const Orvan::MemberNameUid& record, unsigned groupId)
{
    auto entryIt = memberEntries.find(record.id);
    if (!members.count(record.id)) {
        members[record.id] = record;
        auto entry = std::make_unique<OrgMemberEntry>();
        entry->memberId = record.id;
        entry->handle = nextHandle();
        entryOfHandle[entry->handle] = entry.get();
        if (record.uid != 0)
            uidToMember.emplace(record.uid, record.id);
        memberIndex.Add(entry->handle, record.ShownName());
        mobiles[entry->handle] = record.mobile;
        entryIt = memberEntries.emplace(record.id, std::move(entry)).first;
    }
    // A member of a group the tree does not hold is known but linked nowhere.
    auto group = groups.find(groupId);
    if (group == groups.end())
        return;
    group->second->memberIds.insert(record.id);
    entryIt->second->groupIds.insert(groupId);
}

void MemoryOrgTree::UpdateUserName(unsigned uid, const std::string& name)
{
    auto memberId = uidToMember.find(uid);
    if (memberId == uidToMember.end())
        return;
    auto record = members.find(memberId->second);
    if (record == members.end() || !record->second.name.empty() || record->second.user_name == name)
        return;
    record->second.user_name = name;
    memberIndex.Update(memberEntries.at(memberId->second)->handle, name);
}

std::vector<unsigned> MemoryOrgTree::GetAllMemberUids(unsigned groupId) const
{
    auto start = groups.find(groupId);
    if (start == groups.end())
        return {};
    std::set<unsigned> uids;
    std::set<const OrgGroupNode*> visited;
    std::vector<const OrgGroupNode*> pending{start->second.get()};
    while (!pending.empty()) {
        const OrgGroupNode* node = pending.back();
        pending.pop_back();
        if (!visited.insert(node).second)
            continue;
        for (uint64_t memberId : node->memberIds) {
            auto record = members.find(memberId);
            if (Orvan::IsJoinedMemberId(memberId) && record != members.end())
                uids.insert(record->second.uid);
        }
        pending.insert(pending.end(), node->children.begin(), node->children.end());
    }
    return {uids.begin(), uids.end()};
}

std::vector<unsigned> MemoryOrgTree::GetGroupIdsOfUid(unsigned uid) const
{
    auto memberId = uidToMember.find(uid);
    if (memberId == uidToMember.end())
        return {};
    auto entry = memberEntries.find(memberId->second);
    if (entry == memberEntries.end())
        return {};
    return {entry->second->groupIds.begin(), entry->second->groupIds.end()};
}

uint64_t MemoryOrgTree::GetMemberIdOfUid(unsigned uid) const
{
    auto memberId = uidToMember.find(uid);
    return memberId == uidToMember.end() ? 0 : memberId->second;
}

std::vector<Orvan::GroupInfo> MemoryOrgTree::SearchGroups(const std::string& text) const
{
    std::vector<Orvan::GroupInfo> found;
    for (unsigned handle : groupIndex.Search(text)) {
        auto node = groupOfHandle.find(handle);
        if (node == groupOfHandle.end())
            continue;
        found.push_back({node->second->id, node->second->name, node->second->location, 0});
    }
    return found;
}

std::vector<Orvan::MemberNameUid> MemoryOrgTree::SearchMembers(const std::string& text) const
{
    std::vector<Orvan::MemberNameUid> found;
    auto appendRecordOf = [&](unsigned handle) {
        auto entry = entryOfHandle.find(handle);
        if (entry == entryOfHandle.end())
            return;
        auto record = members.find(entry->second->memberId);
        if (record != members.end())
            found.push_back(record->second);
    };
    for (unsigned handle : memberIndex.Search(text))
        appendRecordOf(handle);
    if (text.size() >= 4) {
        for (const auto& [handle, mobile] : mobiles) {
            if (mobile.find(text) != std::string::npos)
                appendRecordOf(handle);
        }
    }
    return found;
}
