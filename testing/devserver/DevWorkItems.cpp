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
const int kLastKind = 2;
const int64_t kTaskDaysMs = 3 * 24 * 3600 * 1000LL;
// A user's read mark of a work: the newest reply id read, 0 or more.
const int kReadMark = 401;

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

DevWorkItems::DevWorkItems(const DevDirectory& users, const Seed& seed) : m_users(users), m_orgid(seed.orgid)
{
    for (const SeedPerson& p : seed.people)
        m_everyone.push_back(p.uid);
    const uint64_t start = NowMs();
    for (const SeedWork& w : seed.works)
        addSeeded(w, start);
    // Posted works follow the highest seeded id, so pulls see them as newer.
    m_nextId = std::max<int64_t>(m_nextId, m_items.empty() ? 1 : m_items.rbegin()->first + 1);
}

void DevWorkItems::addSeeded(const SeedWork& w, uint64_t startMs)
{
    const int64_t time = static_cast<int64_t>(startMs) - int64_t(w.minutesAgo) * 60000;
    Json::Value content(Json::objectValue);
    content["version"] = "1.0.0";
    content["from"] = "pc";
    content["summary"] = w.summary;
    content["html"] = w.html;
    Item item{WorkItem(w.kind, w.workid, time), m_everyone};
    Json::Value& attributes = item.wire["attributes"];
    attributes.append(WireAttribute(w.workid, kAttrTitle, w.workid, 0, 0, w.title, time));
    attributes.append(WireAttribute(w.workid, kAttrContent, w.workid, 0, 0, Compact(content), time));
    attributes.append(
        WireAttribute(w.workid, kAttrMember, w.workid, w.creator, 0, m_users.nameOf(w.creator), time));
    attributes.append(WireAttribute(w.workid, kAttrOrganisation, w.workid, 0, m_orgid, "", time));
    if (w.kind == kTaskKind) {
        // Due three days after it was made.
        Json::Value schedule(Json::objectValue);
        schedule["expires"] = std::to_string(time + kTaskDaysMs);
        schedule["advance_time"] = "1";
        attributes.append(WireAttribute(w.workid, kTaskSchedule, w.workid, 0, 0, Compact(schedule), time));
    }
    m_items[w.workid] = item;
}

Json::Value DevWorkItems::post(uint32_t uid, const Json::Value& rawdata)
{
    const int kind = rawdata["type"].isIntegral() ? rawdata["type"].asInt() : -1;
    if (kind < 0 || kind > kLastKind)
        return Json::Value();
    const int64_t time = static_cast<int64_t>(NowMs());
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t workid = m_nextId++;
    Item item{WorkItem(kind, workid, time), {uid}};
    Json::Value& attributes = item.wire["attributes"];
    // The poster comes from the passport, never from the request.
    attributes.append(WireAttribute(workid, kAttrMember, workid, uid, 0, m_users.nameOf(uid), time));
    Json::Value stored(Json::arrayValue);
    bool wholeOrganisation = false;
    for (const Json::Value& a : RequestAttributes(rawdata["attributes"])) {
        const int attrid = a["attrid"].asInt();
        if (attrid == kAttrMember) {
            const uint32_t member = static_cast<uint32_t>(a["slaveid"].asInt64());
            if (member == 0 || member == uid)
                continue;
            item.audience.push_back(member);
            attributes.append(WireAttribute(workid, kAttrMember, workid, member, a["value"].asInt64(),
                                            m_users.nameOf(member), time));
            continue;
        }
        if (attrid == kAttrOrganisation)
            wholeOrganisation = a["value"].asInt64() == m_orgid;
        if (attrid == kAttrAttachment)
            stored.append(WireAttribute(workid, attrid, workid, 0, 0, a["strval"].asString(), time));
        attributes.append(WireAttribute(workid, attrid, workid, a["slaveid"].asInt64(), a["value"].asInt64(),
                                        a["strval"].asString(), time));
    }
    if (wholeOrganisation)
        item.audience = m_everyone;
    m_items[workid] = item;
    Json::Value answer(Json::objectValue);
    answer["workid"] = Json::Int64(workid);
    answer["ctime"] = Json::Int64(time);
    answer["attachments"] = stored;
    return answer;
}

Json::Value DevWorkItems::pull(uint32_t uid, const Json::Value& rawdata) const
{
    std::set<int> kinds;
    for (const Json::Value& kind : rawdata["work_types"]) {
        if (kind.isIntegral())
            kinds.insert(kind.asInt());
    }
    const int64_t above = rawdata["max_workid"].isIntegral() ? rawdata["max_workid"].asInt64() : 0;
    const int limit = rawdata["limit"].isIntegral() ? std::max(1, rawdata["limit"].asInt()) : 10;
    Json::Value out(Json::objectValue);
    out["works"] = Json::Value(Json::arrayValue);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_items.rbegin(); it != m_items.rend() && it->first > above; ++it) {
        if (out["works"].size() >= static_cast<Json::ArrayIndex>(limit))
            break;
        if (kinds.count(it->second.wire["type"].asInt()) && contains(it->second, uid))
            out["works"].append(it->second.wire);
    }
    out["changed_works"] = Json::Value(Json::arrayValue);
    out["personal_attrs"] = Json::Value(Json::arrayValue);
    for (const auto& mark : m_readMarks) {
        if (mark.first.first == uid)
            out["personal_attrs"].append(readMark(uid, mark.first.second, mark.second));
    }
    return out;
}

Json::Value DevWorkItems::markRead(uint32_t uid, int64_t workid, int64_t replyid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int64_t& mark = m_readMarks[{uid, workid}];
    mark = std::max(mark, std::max<int64_t>(replyid, 0));
    return readMark(uid, workid, mark);
}

// A personal attribute: the user's own, its slave the work.
Json::Value DevWorkItems::readMark(uint32_t uid, int64_t workid, int64_t replyid)
{
    return WireAttribute(uid, kReadMark, uid, workid, replyid, std::string(), static_cast<int64_t>(NowMs()));
}

bool DevWorkItems::sees(uint32_t uid, int64_t workid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_items.find(workid);
    return it != m_items.end() && contains(it->second, uid);
}

std::vector<uint32_t> DevWorkItems::audience(int64_t workid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_items.find(workid);
    return it == m_items.end() ? std::vector<uint32_t>() : it->second.audience;
}

bool DevWorkItems::contains(const Item& item, uint32_t uid)
{
    return std::find(item.audience.begin(), item.audience.end(), uid) != item.audience.end();
}

} // namespace devserver
