/*
 * Builds the work pull's request data and sorts the answer into lists that callers read by index.
 * The request carries its work types and the cursors where earlier pulls stopped. Parsing fills
 * the record vectors once and notes positions in them: live and deleted works point into the
 * changed works, hidden entries into the personal attributes. The getters resolve those positions,
 * so the vectors must stay as parsed. The pull type and work types are not read from the answer
 * but handed in through set_request_values.
 */
#include "sdk/litework/pulls/lw_work_pull.h"

#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/attribute_ids.h"
#include "sdk/litework/attribute_json.h"
#include "sdk/litework/list_index.h"
#include "sdk/litework/pulls/lw_record_json.h"

#include <algorithm>
#include <set>

namespace ov {
namespace litework {
namespace {

// The numbers of an id array; other elements are skipped, reals truncated.
std::set<int64_t> read_ids(const Json::Value& array)
{
    // A set, because the ids are only tested for membership; a repeated id counts once.
    std::set<int64_t> ids;
    if (!array.isArray()) {
        return ids;
    }
    for (const Json::Value& element : array) {
        if (element.isInt() || element.isInt64() || element.isUInt64() || element.isDouble()) {
            ids.insert(lenient_int64(element));
        }
    }
    return ids;
}

} // namespace

CLWRequestWorkPull::CLWRequestWorkPull() : CLWRequestBaseT("work.pull") {}

int CLWRequestWorkPull::work_type() const
{
    // The first type is the smallest because add_work_type keeps the vector sorted.
    return m_types.empty() ? -1 : m_types.front();
}

void CLWRequestWorkPull::add_work_type(int type)
{
    // With {1, 3} held, adding 2 finds the place of 3 and inserts before it; adding 3 finds 3
    // itself and changes nothing. The cursor keys depend on this order, as they join the types in
    // sequence.
    const auto place = std::lower_bound(m_types.begin(), m_types.end(), type);
    if (place == m_types.end() || *place != type) {
        m_types.insert(place, type);
    }
}

int CLWRequestWorkPull::work_type_at(int index) const
{
    return in_range(m_types, index) ? m_types[static_cast<size_t>(index)] : -1;
}

Json::Value CLWRequestWorkPull::serialize_rawdata() const
{
    Json::Value types(Json::arrayValue);
    for (int32_t type : m_types) {
        types.append(type);
    }
    Json::Value rawdata(Json::objectValue);
    rawdata["work_types"] = types;
    rawdata["pull_type"] = static_cast<int>(m_pullType);
    rawdata["limit"] = m_limit;
    rawdata["max_workid"] = Json::Int64(m_cursors.max_workid);
    rawdata["min_workid"] = Json::Int64(m_cursors.min_workid);
    rawdata["max_attr_time"] = Json::Int64(m_cursors.max_attr_time);
    rawdata["max_personal_attr_time"] = Json::Int64(m_cursors.max_personal_attr_time);
    return rawdata;
}

int CLWResponseWorkPull::work_type_at(int index) const
{
    return in_range(m_types, index) ? m_types[static_cast<size_t>(index)] : -1;
}

int64_t CLWResponseWorkPull::workid_at(int index) const
{
    return in_range(m_works, index) ? m_works[static_cast<size_t>(index)].workid : -1;
}

int64_t CLWResponseWorkPull::old_range_workid_at(int index) const
{
    return in_range(m_oldRange, index) ? m_oldRange[static_cast<size_t>(index)].first : -1;
}

int CLWResponseWorkPull::old_range_type_at(int index) const
{
    return in_range(m_oldRange, index) ? m_oldRange[static_cast<size_t>(index)].second : -1;
}

// Maps a position among the live changed works to its record. The changed_ getters go through it,
// so they share one range check and skip deleted works alike.
const work_record* CLWResponseWorkPull::live_at(int index) const
{
    return in_range(m_live, index) ? &m_changed[m_live[static_cast<size_t>(index)]] : nullptr;
}

int64_t CLWResponseWorkPull::changed_workid_at(int index) const
{
    const work_record* work = live_at(index);
    return work ? work->workid : -1;
}

int64_t CLWResponseWorkPull::changed_ctime_at(int index) const
{
    const work_record* work = live_at(index);
    return work ? work->ctime : -1;
}

int CLWResponseWorkPull::changed_attr_count(int index) const
{
    const work_record* work = live_at(index);
    // A live work without attributes gives 0, which keeps it apart from the -1 of a bad index.
    return work ? static_cast<int>(work->attributes.size()) : -1;
}

IAttribute* CLWResponseWorkPull::changed_attr_at(int index, int attr) const
{
    const work_record* work = live_at(index);
    // The record keeps its own AttributePtr, so the caller must not delete the returned pointer.
    return work && in_range(work->attributes, attr) ? work->attributes[static_cast<size_t>(attr)].get()
                                                    : nullptr;
}

int64_t CLWResponseWorkPull::deleted_workid_at(int index) const
{
    return in_range(m_deleted, index) ? m_changed[m_deleted[static_cast<size_t>(index)]].workid : -1;
}

int64_t CLWResponseWorkPull::personal_attr_slaveid_at(int index) const
{
    return in_range(m_hidden, index) ? m_personal[m_hidden[static_cast<size_t>(index)]]->slaveid() : -1;
}

// Expects a response that has not been parsed into before, since the lists are appended to. A
// value that is no object leaves them empty, and the counts then read 0.
void CLWResponseWorkPull::unserialize_rawdata(const Json::Value& rawdata)
{
    if (!rawdata.isObject()) {
        return;
    }
    read_work_records(rawdata["works"], m_works);
    const std::set<int64_t> oldRange = read_ids(rawdata["at_old_range_workids"]);
    // Walks the page, not the id set, so the result follows the page's order and each entry gets
    // its work's type. Works 5, 8 and 9 with ids {8, 20} give one entry, for 8; 20 is dropped.
    for (const work_record& work : m_works) {
        if (oldRange.count(work.workid)) {
            m_oldRange.emplace_back(work.workid, work.type);
        }
    }
    read_work_records(rawdata["changed_works"], m_changed);
    // Runs after the array is complete, as the positions refer to the finished vector. Statuses
    // -1, 0 and 1 give m_deleted {0} and m_live {1, 2}.
    for (size_t i = 0; i < m_changed.size(); ++i) {
        (m_changed[i].status >= 0 ? m_live : m_deleted).push_back(i);
    }
    read_attribute_array(rawdata["personal_attrs"], m_personal);
    // Only the positions of kAttrHidden attributes are noted; the other personal attributes stay
    // in m_personal, out of reach of personal_attr_slaveid_at.
    for (size_t i = 0; i < m_personal.size(); ++i) {
        if (m_personal[i]->attrid() == kAttrHidden) {
            m_hidden.push_back(i);
        }
    }
    read_attribute_array(rawdata["deleted_member_attrs"], m_deletedMembers);
    m_demoWorkid = member_int64(rawdata, "demo_workid", 0);
}

// Without this call, work_type_at has no types from the request to answer with.
void CLWResponseWorkPull::set_request_values(int pull_type, const std::vector<int32_t>& types)
{
    m_pullType = pull_type;
    m_types = types;
}

} // namespace litework
} // namespace ov
