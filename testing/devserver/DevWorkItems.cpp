/*
 * Keeps the works in memory, seeded and posted alike, and decides who sees them. Each item pairs
 * the JSON sent to clients with an audience that maps users to the time they got the work;
 * visibility follows the audience, not the member rows. Changes are stamped by tick, whose growing
 * times let pulls pick out what is new. One non-recursive mutex guards the state: entry points
 * such as post, markRead and sees take it, while tick, live, ownLive, hiddenBy and nextAttachment
 * rely on the caller holding it.
 */
#include "testing/devserver/DevWorkItems.h"

#include "testing/devserver/DevDirectory.h"
#include "testing/devserver/DevJson.h"
#include "testing/devserver/DevStanza.h"
#include "testing/devserver/DevWorkWire.h"

#include <algorithm>
#include <set>

namespace devserver {

namespace {

// A task's due time and reminder advance (days): {"expires":"<ms>","advance_time":"<n>"}.
const int kTaskSchedule = 2101;
const int kTaskKind = 1;
// The highest type post accepts; types start at 0.
const int kLastKind = 2;
const int64_t kTaskDaysMs = 3 * 24 * 3600 * 1000LL;
// The role of a group's members when the post names none: reader.
const int64_t kReaderRole = 1;

// A new work has equal ctime and mtime and status 0; a negative status means removed. The caller
// fills in the attributes.
Json::Value WorkItem(int kind, int64_t workid, int64_t time)
{
    Json::Value item(Json::objectValue);
    item["type"] = kind;
    item["workid"] = Json::Int64(workid);
    item["status"] = 0;
    item["ctime"] = Json::Int64(time);
    item["mtime"] = Json::Int64(time);
    item["attributes"] = Json::Value(Json::arrayValue);
    return item;
}

} // namespace

// People and departments are loaded before the works, because addSeeded gives each work to
// everyone in m_everyone.
DevWorkItems::DevWorkItems(const DevDirectory& users, const Seed& seed) : m_users(users), m_orgid(seed.orgid)
{
    for (const SeedPerson& p : seed.people) {
        m_everyone.push_back(p.uid);
        m_groupOf[p.uid] = p.grpid;
    }
    for (const SeedDepartment& d : seed.departments)
        m_parentOf[d.grpid] = d.parent;
    const int64_t start = static_cast<int64_t>(NowMs());
    // The first tick is then at least start + 1, later than a work seeded as zero minutes old.
    m_clock = start;
    for (const SeedWork& w : seed.works)
        addSeeded(w, start);
    // Posted works follow the highest seeded id, so pulls see them as newer.
    m_nextId = std::max<int64_t>(m_nextId, m_items.empty() ? 1 : m_items.rbegin()->first + 1);
}

// The work is dated back from the start: 15 minutes ago means 900000 ms earlier. Everyone gets it,
// though only the creator has a member row; the organisation row stands for the rest.
void DevWorkItems::addSeeded(const SeedWork& w, int64_t startMs)
{
    const int64_t time = startMs - int64_t(w.minutesAgo) * 60000;
    Json::Value content(Json::objectValue);
    content["version"] = "1.0.0";
    content["from"] = "pc";
    content["summary"] = w.summary;
    content["html"] = w.html;
    Item item;
    item.wire = WorkItem(w.kind, w.workid, time);
    item.creator = w.creator;
    for (uint32_t uid : m_everyone)
        item.audience[uid] = time;
    Json::Value& attributes = item.wire["attributes"];
    attributes.append(WireAttribute(w.workid, kAttrTitle, w.workid, 0, 0, w.title, time));
    attributes.append(WireAttribute(w.workid, kAttrContent, w.workid, 0, 0, Compact(content), time));
    attributes.append(
        WireAttribute(w.workid, kAttrMember, w.workid, w.creator, 0, m_users.nameOf(w.creator), time));
    attributes.append(WireAttribute(w.workid, kAttrOrganisation, w.workid, 0, m_orgid, "", time));
    if (w.kind == kTaskKind) {
        // Due three days after it was made.
        Json::Value schedule(Json::objectValue);
        // The times are written as strings inside the compacted JSON, the form shown at
        // kTaskSchedule.
        schedule["expires"] = std::to_string(time + kTaskDaysMs);
        schedule["advance_time"] = "1";
        attributes.append(WireAttribute(w.workid, kTaskSchedule, w.workid, 0, 0, Compact(schedule), time));
    }
    m_items[w.workid] = item;
}

// Null means the type is missing or unknown. The answer returns the attachments as stored, with
// the ids given to them here.
Json::Value DevWorkItems::post(uint32_t uid, const Json::Value& rawdata)
{
    const int kind = rawdata["type"].isIntegral() ? rawdata["type"].asInt() : -1;
    if (kind < 0 || kind > kLastKind)
        return Json::Value();
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t time = tick();
    const int64_t workid = m_nextId++;
    Item item;
    item.wire = WorkItem(kind, workid, time);
    item.creator = uid;
    // Entered before the request is read, so a request that also lists the poster cannot add a
    // second row or another role for them.
    item.audience[uid] = time;
    Json::Value& attributes = item.wire["attributes"];
    // The poster comes from the passport, never from the request.
    attributes.append(WireAttribute(workid, kAttrMember, workid, uid, 0, m_users.nameOf(uid), time));
    // emplace fails for someone already in the audience, so the first role wins: a user listed
    // with role 2 who is also in the diffusion group at role 1 keeps role 2.
    const auto addMember = [&](uint32_t member, int64_t role) {
        if (member == 0 || !item.audience.emplace(member, time).second)
            return;
        attributes.append(
            WireAttribute(workid, kAttrMember, workid, member, role, m_users.nameOf(member), time));
    };
    Json::Value stored(Json::arrayValue);
    bool wholeOrganisation = false;
    for (const Json::Value& a : RequestAttributes(rawdata["attributes"])) {
        const int attrid = a["attrid"].asInt();
        if (attrid == kAttrMember) {
            addMember(static_cast<uint32_t>(a["slaveid"].asInt64()), a["value"].asInt64());
            continue;
        }
        if (attrid == kAttrAttachment) {
            // The same row goes into the work and into the answer, so the poster learns the id the
            // work holds.
            stored.append(nextAttachment(workid, a, time));
            attributes.append(stored[stored.size() - 1]);
            continue;
        }
        // The row itself is stored below whether or not it names this organisation; only a match
        // widens the audience.
        if (attrid == kAttrOrganisation)
            wholeOrganisation = a["value"].asInt64() == m_orgid;
        attributes.append(WireAttribute(workid, attrid, workid, a["slaveid"].asInt64(), a["value"].asInt64(),
                                        a["strval"].asString(), time));
    }
    const Json::Value& diffusion = rawdata["diffusion2group"];
    if (diffusion.isObject()) {
        const int64_t role =
            diffusion["member_role"].isIntegral() ? diffusion["member_role"].asInt64() : kReaderRole;
        for (uint32_t member : groupMembers(diffusion))
            addMember(member, role);
    }
    // Comes after the named members: had everyone been entered first, addMember would find them
    // present and write no rows. People added here get the work without a member row.
    if (wholeOrganisation) {
        for (uint32_t member : m_everyone)
            item.audience.emplace(member, time);
    }
    m_items[workid] = item;
    Json::Value answer(Json::objectValue);
    answer["workid"] = Json::Int64(workid);
    answer["ctime"] = Json::Int64(time);
    answer["attachments"] = stored;
    return answer;
}

// The people of the group ("grpid"), with those of its subgroups when
// "recursive", but the "exclude_uids".
std::vector<uint32_t> DevWorkItems::groupMembers(const Json::Value& diffusion) const
{
    const int64_t group = WireInt64(diffusion, "grpid");
    const Json::Value& recursive = diffusion["recursive"];
    const bool deep =
        recursive.isBool() ? recursive.asBool() : recursive.isIntegral() && recursive.asInt64() != 0;
    // Exclusion applies only to the group; someone listed as a member in the post was already
    // added.
    std::set<int64_t> excluded;
    for (const Json::Value& uid : diffusion["exclude_uids"])
        if (uid.isIntegral())
            excluded.insert(uid.asInt64());
    std::vector<uint32_t> members;
    for (const auto& person : m_groupOf) {
        // Climbs from the person's own department towards the group. With 30 under 20 under 10 and
        // group 10, someone in 30 passes 30, 20, 10 and is taken when recursive; otherwise the
        // first step goes to 0 and they are not. The walk stops only at the group or at 0, so the
        // departments must not form a loop.
        uint32_t at = person.second;
        while (at != 0 && at != group)
            at = deep && m_parentOf.count(at) ? m_parentOf.at(at) : 0;
        // Ending at 0 means the group was not met; a group of 0 therefore selects nobody.
        if (at != 0 && !excluded.count(person.first))
            members.push_back(person.first);
    }
    return members;
}

Json::Value DevWorkItems::nextAttachment(int64_t workid, const Json::Value& requested, int64_t time)
{
    // Each stored attachment has an id of its own, so the rows of a work differ.
    return WireAttribute(workid, kAttrAttachment, workid, m_nextAttachment++, 0,
                         requested["strval"].asString(), time);
}

// Remembers the highest reply read, so the mark does not move back: after 12, a late request with
// 9 leaves 12. The time is renewed either way.
Json::Value DevWorkItems::markRead(uint32_t uid, int64_t workid, int64_t replyid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto held = m_readMarks.find({uid, workid});
    const int64_t value = std::max<int64_t>(held == m_readMarks.end() ? 0 : held->second.value, replyid);
    Mark& mark = m_readMarks[{uid, workid}];
    mark = Mark{value, tick()};
    return personal(uid, kAttrReadMark, workid, mark);
}

// A personal attribute: the user's own, its slave the work.
Json::Value DevWorkItems::personal(uint32_t uid, int attrid, int64_t workid, const Mark& mark)
{
    return WireAttribute(uid, attrid, uid, workid, mark.value, std::string(), mark.time);
}

// A hide mark plays no part: a hidden work still counts as seen. As this takes the lock, code
// already holding it must use live and the audience instead.
bool DevWorkItems::sees(uint32_t uid, int64_t workid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_items.find(workid);
    return it != m_items.end() && it->second.wire["status"].asInt() >= 0 && it->second.audience.count(uid);
}

// A removed work still answers with its kind; -1 means the id is unknown.
int DevWorkItems::kind(int64_t workid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_items.find(workid);
    return it == m_items.end() ? -1 : it->second.wire["type"].asInt();
}

// Also answers for a removed work, which DevWork::removeWork needs, as it asks after the removal
// whom to tell. An unknown work gives an empty list.
std::vector<uint32_t> DevWorkItems::audience(int64_t workid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<uint32_t> uids;
    auto it = m_items.find(workid);
    if (it != m_items.end())
        for (const auto& member : it->second.audience)
            uids.push_back(member.first);
    return uids;
}

// Each call returns a later time than the one before, even within one millisecond or after the
// system clock was set back: at 1000 with m_clock 1000 it gives 1001. Pulls take only what is
// later than the client's last time, so two changes sharing a time could lose one.
int64_t DevWorkItems::tick()
{
    m_clock = std::max(static_cast<int64_t>(NowMs()), m_clock + 1);
    return m_clock;
}

// The pointer is into m_items, so it may be used only under the lock the caller holds.
DevWorkItems::Item* DevWorkItems::live(int64_t workid)
{
    auto it = m_items.find(workid);
    return it == m_items.end() || it->second.wire["status"].asInt() < 0 ? nullptr : &it->second;
}

// Null covers an unknown work, a removed one and another user's, so callers refuse all three
// alike.
DevWorkItems::Item* DevWorkItems::ownLive(uint32_t uid, int64_t workid)
{
    Item* item = live(workid);
    return item && item->creator == uid ? item : nullptr;
}

bool DevWorkItems::hiddenBy(uint32_t uid, int64_t workid) const
{
    auto mark = m_hideMarks.find({uid, workid});
    // The mark's presence is not enough: a work shown again keeps one with value -1.
    return mark != m_hideMarks.end() && mark->second.value == 0;
}

} // namespace devserver
