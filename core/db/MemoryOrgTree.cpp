/*
 * Holds an organisation's groups and members in memory and answers lookups by id and searches by
 * name or mobile number. Groups and members sit in two vectors, and the maps, slot tables and
 * indexes refer to them by position, the slot, so entries are only appended and Clear drops
 * everything at once. Groups are to be added parent first, and a group before its members; a link
 * that cannot be made is not made up for when the group arrives. Searches turn index handles back
 * into slots and build their records from those.
 */
#include "core/db/MemoryOrgTree.h"

#include <algorithm>

MemoryOrgTree::MemoryOrgTree() = default;

MemoryOrgTree::~MemoryOrgTree()
{
    Clear();
}

void MemoryOrgTree::Clear()
{
    orgId = 0;
    root = OrgGroupNode::kNoParent;
    groupIndex.Clear();
    memberIndex.Clear();
    mobiles.Clear();
    uidSlots.Clear();
    memberSlots.Clear();
    // Swapping with an empty container gives the memory back, which clear() need not do.
    std::vector<OrgGroupNode>().swap(groups);
    std::unordered_map<unsigned, uint32_t>().swap(groupSlots);
    std::vector<OrgMemberEntry>().swap(members);
    std::unordered_map<uint32_t, std::vector<unsigned>>().swap(moreGroups);
    texts.Clear();
}

uint32_t MemoryOrgTree::groupSlot(unsigned groupId) const
{
    const auto found = groupSlots.find(groupId);
    return found == groupSlots.end() ? SlotTable::kNone : found->second;
}

uint32_t MemoryOrgTree::memberSlot(uint64_t memberId) const
{
    // Different ids can share a hash, so the entry's own id is compared.
    return memberSlots.Find(SlotTable::HashInt(memberId),
                            [&](uint32_t m) { return members[m].memberId == memberId; });
}

uint32_t MemoryOrgTree::memberSlotOfUid(unsigned uid) const
{
    return uidSlots.Find(SlotTable::HashInt(uid), [&](uint32_t m) { return members[m].uid == uid; });
}

// Appends a node and makes it reachable by id and by name; linking it to a parent is left to
// AddGroup.
uint32_t MemoryOrgTree::createNode(const Orvan::GroupInfo& info)
{
    const auto slot = static_cast<uint32_t>(groups.size());
    groups.emplace_back();
    OrgGroupNode& node = groups.back();
    node.id = info.id;
    node.name = texts.Intern(info.name);
    node.location = info.location;
    groupSlots[info.id] = slot;
    groupIndex.Add(groupHandle(slot), info.name);
    return slot;
}

// A group already held becomes the root as it is, and the name and location passed in are then
// ignored.
void MemoryOrgTree::SetRoot(const Orvan::GroupInfo& info)
{
    const uint32_t known = groupSlot(info.id);
    root = known != SlotTable::kNone ? known : createNode(info);
}

void MemoryOrgTree::AddGroup(const Orvan::GroupInfo& info, unsigned parentId)
{
    // A known group is left as it stands, even when parentId differs, so one added before its
    // parent stays unlinked until the tree is cleared and filled again.
    if (HasGroup(info.id))
        return;
    const uint32_t node = createNode(info);
    // A group under an unknown parent (or under itself) stays unlinked.
    const uint32_t parent = groupSlot(parentId);
    // The new node is already in groupSlots, so a group naming itself as parent is found here;
    // linked to itself, it would keep GetAllMemberUids walking forever.
    if (parent == SlotTable::kNone || parentId == info.id)
        return;
    groups[node].parent = parent;
    groups[parent].children.push_back(node);
}

uint32_t MemoryOrgTree::createMember(const Orvan::MemberNameUid& record)
{
    const auto slot = static_cast<uint32_t>(members.size());
    members.emplace_back();
    OrgMemberEntry& entry = members.back();
    entry.memberId = record.id;
    entry.uid = record.uid;
    entry.location = record.location;
    entry.name = texts.Intern(record.name);
    entry.userName = texts.Intern(record.user_name);
    entry.mobile = texts.Add(record.mobile); // mostly unique
    // The table stores slots, so it is given a function that derives an entry's hash from members;
    // the entry must therefore be filled in before.
    memberSlots.Insert(SlotTable::HashInt(record.id), slot,
                       [&](uint32_t m) { return SlotTable::HashInt(members[m].memberId); });
    // A uid of 0 is not indexed, and when several member records share a uid the first one stays
    // the one found.
    if (record.uid != 0 && memberSlotOfUid(record.uid) == SlotTable::kNone)
        uidSlots.Insert(SlotTable::HashInt(record.uid), slot,
                        [&](uint32_t m) { return SlotTable::HashInt(members[m].uid); });
    memberIndex.Add(memberHandle(slot), record.ShownName());
    mobiles.Add(slot, record.mobile);
    return slot;
}

// Adds the group to the member's groups and the member to the group's; false
// when the group is unknown or holds the member already.
bool MemoryOrgTree::linkMember(uint32_t member, unsigned groupId)
{
    const uint32_t group = groupSlot(groupId);
    if (group == SlotTable::kNone)
        return false;
    OrgMemberEntry& entry = members[member];
    // A single group id is kept in the entry itself; from the second on, all of them are in a
    // sorted list in moreGroups. Adding groups 9, 4 and 7 gives firstGroup 9, then {4, 9}, then
    // {4, 7, 9}; firstGroup stays 9 and is no longer consulted.
    if (entry.groupCount == 0) {
        entry.firstGroup = groupId;
    } else if (entry.groupCount == 1) {
        if (entry.firstGroup == groupId)
            return false;
        moreGroups[member] = {std::min(entry.firstGroup, groupId), std::max(entry.firstGroup, groupId)};
    } else {
        std::vector<unsigned>& list = moreGroups[member];
        const auto at = std::lower_bound(list.begin(), list.end(), groupId);
        if (at != list.end() && *at == groupId)
            return false;
        list.insert(at, groupId);
    }
    // Reached only past the duplicate checks, so groupCount equals the number of ids held and
    // tells where to find them.
    ++entry.groupCount;
    groups[group].members.push_back(member);
    return true;
}

void MemoryOrgTree::ReserveMembers(size_t count)
{
    members.reserve(count);
    memberSlots.Reserve(count);
    uidSlots.Reserve(count);
}

// Call it once for each membership: the first call for an id stores the record, and later ones add
// only the link, ignoring any changed fields.
void MemoryOrgTree::AddMember(const Orvan::MemberNameUid& record, unsigned groupId)
{
    uint32_t member = memberSlot(record.id);
    if (member == SlotTable::kNone)
        member = createMember(record);
    // A member of a group the tree does not hold is known but linked nowhere.
    linkMember(member, groupId);
}

void MemoryOrgTree::UpdateUserName(unsigned uid, const std::string& name)
{
    const uint32_t member = memberSlotOfUid(uid);
    if (member == SlotTable::kNone)
        return;
    OrgMemberEntry& entry = members[member];
    // A member that has a name keeps its user name and index entry as they are; otherwise a
    // changed user name replaces both.
    if (!texts.Get(entry.name).empty() || texts.Get(entry.userName) == name)
        return;
    entry.userName = texts.Intern(name);
    memberIndex.Update(memberHandle(member), name);
}

std::vector<unsigned> MemoryOrgTree::GetAllMemberUids(unsigned groupId) const
{
    const uint32_t start = groupSlot(groupId);
    if (start == SlotTable::kNone)
        return {};
    // Children are always newer than their parent, so the walk ends.
    std::vector<unsigned> uids;
    std::vector<uint32_t> pending{start};
    while (!pending.empty()) {
        const OrgGroupNode& node = groups[pending.back()];
        pending.pop_back();
        for (const uint32_t member : node.members) {
            if (Orvan::IsJoinedMemberId(members[member].memberId))
                uids.push_back(members[member].uid);
        }
        pending.insert(pending.end(), node.children.begin(), node.children.end());
    }
    // A member linked to several groups of the subtree is collected once for each, so repeats are
    // removed; unique drops only adjacent ones, hence the sort.
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    return uids;
}

std::vector<unsigned> MemoryOrgTree::GetGroupIdsOfUid(unsigned uid) const
{
    const uint32_t member = memberSlotOfUid(uid);
    if (member == SlotTable::kNone || members[member].groupCount == 0)
        return {};
    if (members[member].groupCount == 1)
        return {members[member].firstGroup};
    return moreGroups.at(member);
}

uint64_t MemoryOrgTree::GetMemberIdOfUid(unsigned uid) const
{
    const uint32_t member = memberSlotOfUid(uid);
    return member == SlotTable::kNone ? 0 : members[member].memberId;
}

std::vector<Orvan::GroupInfo> MemoryOrgTree::SearchGroups(const std::string& text) const
{
    std::vector<Orvan::GroupInfo> found;
    for (const unsigned handle : groupIndex.Search(text)) {
        // Group handle 8 decodes to slot 3; member handles are decoded with 1 in place of 2, so
        // there 7 is slot 3.
        const OrgGroupNode& node = groups[(handle - 2) / 2];
        found.push_back({node.id, std::string(texts.Get(node.name)), node.location, 0});
    }
    return found;
}

Orvan::MemberNameUid MemoryOrgTree::recordOf(uint32_t member) const
{
    const OrgMemberEntry& entry = members[member];
    Orvan::MemberNameUid record;
    record.id = entry.memberId;
    record.name = texts.Get(entry.name);
    record.uid = entry.uid;
    record.user_name = texts.Get(entry.userName);
    record.mobile = texts.Get(entry.mobile);
    record.location = entry.location;
    return record;
}

std::vector<Orvan::MemberNameUid> MemoryOrgTree::SearchMembers(const std::string& text, size_t most) const
{
    const std::vector<unsigned> byName = memberIndex.Search(text, most);
    // Mobile numbers from four bytes on, in member order, while there is
    // room: a number that every member's holds reads only the first few.
    std::vector<uint32_t> byMobile;
    // Names take the room first: with most at 20 and 15 names found, at most 5 members are added
    // by mobile number.
    if (text.size() >= 4 && byName.size() < most) {
        mobiles.VisitCandidates(text, [&](uint32_t member) {
            if (texts.Get(members[member].mobile).find(text) != std::string_view::npos)
                byMobile.push_back(member);
            return byName.size() + byMobile.size() < most;
        });
    }
    std::vector<uint32_t> order;
    order.reserve(byName.size() + byMobile.size());
    for (const unsigned handle : byName)
        order.push_back((handle - 1) / 2);
    order.insert(order.end(), byMobile.begin(), byMobile.end());
    if (order.size() > most)
        order.resize(most);
    return recordsOf(order);
}

// The records of the members, in that order. Members found by name come in
// rank order, scattered over memory: their entries and mobile numbers are
// fetched a few records ahead.
std::vector<Orvan::MemberNameUid> MemoryOrgTree::recordsOf(const std::vector<uint32_t>& order) const
{
    // Entries are fetched further ahead than texts, because finding a text needs its entry. At i =
    // 0 the entry of record 16 is requested, and at i = 8 its mobile number follows, when the
    // entry has had eight rounds to arrive.
    constexpr size_t kEntryAhead = 16;
    constexpr size_t kTextAhead = 8;
    std::vector<Orvan::MemberNameUid> records;
    records.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        if (i + kEntryAhead < order.size())
            __builtin_prefetch(&members[order[i + kEntryAhead]]);
        if (i + kTextAhead < order.size())
            texts.Prefetch(members[order[i + kTextAhead]].mobile);
        records.push_back(recordOf(order[i]));
    }
    return records;
}
