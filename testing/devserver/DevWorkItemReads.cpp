// What the work items' readers get: the pull pages, a user's daily logs and
// who has read a work.
#include "testing/devserver/DevWorkItems.h"

#include "testing/devserver/DevWorkWire.h"

#include <algorithm>
#include <set>

namespace devserver {

namespace {

const int kDailyLogKind = 2;

} // namespace

// Splits the works at max_workid: those above it are sent whole, newest first, up to the limit;
// those at or below it are sent only if they changed after max_attr_time. With works 8 to 12,
// max_workid 10 and the default limit, 12 and 11 come whole and 8 to 10 are checked for changes.
Json::Value DevWorkItems::pull(uint32_t uid, const Json::Value& rawdata) const
{
    // With no kinds named no work matches, but the personal marks are still sent.
    std::set<int> kinds;
    for (const Json::Value& kind : rawdata["work_types"]) {
        if (kind.isIntegral())
            kinds.insert(kind.asInt());
    }
    const int64_t above = WireInt64(rawdata, "max_workid");
    const int64_t after = WireInt64(rawdata, "max_attr_time");
    // Absent means 10; 0 or a negative number is raised to 1.
    const int limit = rawdata["limit"].isIntegral() ? std::max(1, rawdata["limit"].asInt()) : 10;
    Json::Value out(Json::objectValue);
    Json::Value& works = out["works"] = Json::Value(Json::arrayValue);
    Json::Value& changed = out["changed_works"] = Json::Value(Json::arrayValue);
    Json::Value& marks = out["personal_attrs"] = Json::Value(Json::arrayValue);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_items.rbegin(); it != m_items.rend() && it->first > above; ++it) {
        // The limit counts works taken, not works looked at.
        if (works.size() >= static_cast<Json::ArrayIndex>(limit))
            break;
        const Item& item = it->second;
        if (kinds.count(item.wire["type"].asInt()) && item.wire["status"].asInt() >= 0 &&
            item.audience.count(uid) && !hiddenBy(uid, it->first))
            works.append(item.wire);
    }
    // Status and hide marks are not tested here, so a removed work still reaches those who hold
    // it, with status -1. The limit does not apply either.
    for (auto it = m_items.begin(); it != m_items.end() && it->first <= above; ++it) {
        if (!kinds.count(it->second.wire["type"].asInt()))
            continue;
        Json::Value record = changedRecord(it->second, uid, after);
        if (!record.isNull())
            changed.append(record);
    }
    // Both sets of marks are sent in full at each pull, whatever max_attr_time says.
    for (const auto* held : {&m_readMarks, &m_hideMarks}) {
        const int attrid = held == &m_readMarks ? kAttrReadMark : kAttrHidden;
        for (const auto& mark : *held)
            if (mark.first.first == uid)
                marks.append(personal(uid, attrid, mark.first.second, mark.second));
    }
    return out;
}

// A work uid holds as it changed after the time: null when it did not; with
// status -1 and no attributes once uid was taken off it; with every attribute
// when uid was added to it since, else with those changed since.
Json::Value DevWorkItems::changedRecord(const Item& item, uint32_t uid, int64_t after) const
{
    auto member = item.audience.find(uid);
    if (member == item.audience.end()) {
        auto left = item.left.find(uid);
        // No entry in left means uid was not taken off this work. With a leaving time of 500, a
        // pull after 400 gets the record and a pull after 500 gets null.
        if (left == item.left.end() || left->second <= after)
            return Json::Value();
        Json::Value record = item.wire;
        record["status"] = -1;
        record["mtime"] = Json::Int64(left->second);
        record["attributes"] = Json::Value(Json::arrayValue);
        return record;
    }
    if (item.wire["mtime"].asInt64() <= after)
        return Json::Value();
    Json::Value record = item.wire;
    // Someone added at 700 who last pulled at 600 lacks the rows from before 600 as well, so
    // filtering by time would leave gaps.
    if (member->second > after)
        return record;
    Json::Value& attributes = record["attributes"] = Json::Value(Json::arrayValue);
    // Reads the stored work, since the copy's own list has just been emptied.
    for (const Json::Value& a : item.wire["attributes"])
        if (a["mtime"].asInt64() > after)
            attributes.append(a);
    return record;
}

// The author's daily logs that uid was sent, newest first and without a limit. Works uid has
// hidden are included.
Json::Value DevWorkItems::userLogs(uint32_t uid, int64_t author) const
{
    Json::Value out(Json::objectValue);
    Json::Value& works = out["works"] = Json::Value(Json::arrayValue);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        const Item& item = it->second;
        if (item.wire["type"].asInt() == kDailyLogKind && item.wire["status"].asInt() >= 0 &&
            item.creator == author && item.audience.count(uid))
            works.append(item.wire);
    }
    return out;
}

// Does not check who asks; DevWork::readDetail does that with sees first. An unknown work gives an
// empty list.
Json::Value DevWorkItems::readDetail(int64_t workid) const
{
    Json::Value out(Json::objectValue);
    Json::Value& readers = out["attributes"] = Json::Value(Json::arrayValue);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_items.find(workid);
    if (it == m_items.end())
        return out;
    // Marks are keyed by user first, so finding the readers of one work means going through them
    // all. The creator is left out, and so is a reader who has since been taken off the work.
    for (const auto& mark : m_readMarks) {
        const uint32_t reader = mark.first.first;
        if (mark.first.second == workid && reader != it->second.creator && it->second.audience.count(reader))
            readers.append(personal(reader, kAttrReadMark, workid, mark.second));
    }
    return out;
}

} // namespace devserver
