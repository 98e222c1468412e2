// Changes to stored works: updates, deletes and members by their creator,
// likes and hide marks by the users they were sent to.
#include "testing/devserver/DevWorkItems.h"

#include "testing/devserver/DevDirectory.h"
#include "testing/devserver/DevWorkWire.h"

#include <cstdint>

namespace devserver {

namespace {

// The common part of the answers here; time is the tick already stamped on the work, so the client
// and the next pull compare the same value.
Json::Value Changed(int64_t workid, int64_t time)
{
    Json::Value answer(Json::objectValue);
    answer["workid"] = Json::Int64(workid);
    answer["mtime"] = Json::Int64(time);
    return answer;
}

} // namespace

// Only the creator of a work that is not removed gets through; null tells the caller to refuse.
// Title, content and custom attributes are set one by one, attachments are replaced as a whole,
// and other attribute ids in the request, members among them, are ignored.
Json::Value DevWorkItems::update(uint32_t uid, const Json::Value& rawdata)
{
    const int64_t workid = WireInt64(rawdata, "workid");
    std::lock_guard<std::mutex> lock(m_mutex);
    // The pointer leads into the stored items, so it is used only while the lock is held.
    Item* item = ownLive(uid, workid);
    if (!item)
        return Json::Value();
    const int64_t time = tick();
    Json::Value& attributes = item->wire["attributes"];
    std::vector<Json::Value> attachments;
    // Without an attachment in the request the held ones stay; a single one retires all held
    // before.
    bool replacesAttachments = false;
    for (const Json::Value& a : RequestAttributes(rawdata["attributes"])) {
        const int attrid = a["attrid"].asInt();
        if (attrid == kAttrAttachment) {
            replacesAttachments = true;
            attachments.push_back(a);
        } else if (attrid == kAttrTitle || attrid == kAttrContent) {
            SetWireAttribute(attributes,
                             WireAttribute(workid, attrid, workid, 0, 0, a["strval"].asString(), time));
        } else if (IsCustomAttribute(attrid)) {
            SetWireAttribute(attributes, WireAttribute(workid, attrid, workid, a["slaveid"].asInt64(),
                                                       a["value"].asInt64(), a["strval"].asString(), time));
        }
    }
    if (replacesAttachments) {
        // Retired rows stay with value -1 and a new mtime, since a pull can only report rows that
        // still exist. This runs before the new rows are appended, which would otherwise be
        // retired too.
        for (Json::Value& held : attributes) {
            if (held["attrid"].asInt() == kAttrAttachment && held["value"].asInt64() >= 0) {
                held["value"] = -1;
                held["mtime"] = Json::Int64(time);
            }
        }
        for (const Json::Value& a : attachments)
            attributes.append(nextAttachment(workid, a, time));
    }
    item->wire["mtime"] = Json::Int64(time);
    Json::Value answer = Changed(workid, time);
    // Every attachment the work has now: the client drops those it held before.
    Json::Value& current = answer["attachments"] = Json::Value(Json::arrayValue);
    for (const Json::Value& held : attributes)
        if (held["attrid"].asInt() == kAttrAttachment && held["value"].asInt64() >= 0)
            current.append(held);
    return answer;
}

// The work stays stored with status -1 and its audience, so later pulls can report the removal to
// those who hold it. A second remove finds nothing live and returns null.
Json::Value DevWorkItems::remove(uint32_t uid, int64_t workid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Item* item = ownLive(uid, workid);
    if (!item)
        return Json::Value();
    const int64_t time = tick();
    item->wire["status"] = -1;
    item->wire["mtime"] = Json::Int64(time);
    return Changed(workid, time);
}

// Removals come before additions, so a user named in both lists ends up in the audience.
Json::Value DevWorkItems::setMembers(uint32_t uid, const Json::Value& rawdata)
{
    const int64_t workid = WireInt64(rawdata, "workid");
    std::lock_guard<std::mutex> lock(m_mutex);
    Item* item = ownLive(uid, workid);
    if (!item)
        return Json::Value();
    const int64_t time = tick();
    Json::Value& attributes = item->wire["attributes"];
    for (const Json::Value& removed : rawdata["remove"]) {
        const int64_t member = removed.isIntegral() ? removed.asInt64() : 0;
        // The creator cannot be taken off; entries that are not whole numbers became 0 and are
        // skipped here.
        if (member <= 0 || member == int64_t(item->creator))
            continue;
        for (Json::Value& held : attributes) {
            if (held["attrid"].asInt() == kAttrMember && held["slaveid"].asInt64() == member &&
                held["value"].asInt64() >= 0) {
                held["value"] = -1;
                held["mtime"] = Json::Int64(time);
            }
        }
        // The audience decides who sees the work, so this also takes off people who got it through
        // the organisation and have no member row. The time kept in left lets changedRecord report
        // the loss, and is set only for someone who really was in the audience.
        if (item->audience.erase(static_cast<uint32_t>(member)))
            item->left[static_cast<uint32_t>(member)] = time;
    }
    // The added rows are put under a "multi" key so they can go through RequestAttributes, as
    // those of posts and updates do.
    Json::Value additions(Json::objectValue);
    additions["multi"] = rawdata["add"];
    for (const Json::Value& a : RequestAttributes(additions)) {
        const int64_t member = a["slaveid"].asInt64();
        const int64_t role = a["value"].asInt64();
        // A work has one creator (role 0): the one who posted it.
        if (a["attrid"].asInt() != kAttrMember || member <= 0 || member > int64_t(UINT32_MAX) ||
            member == int64_t(item->creator) || role <= 0)
            continue;
        // The range check above keeps this cast lossless; 4294967297 would otherwise turn into
        // user 1.
        const uint32_t added = static_cast<uint32_t>(member);
        SetWireAttribute(attributes, WireAttribute(workid, kAttrMember, workid, member, role,
                                                   m_users.nameOf(added), time));
        // Its next pull brings the whole work.
        item->audience[added] = time;
        // A user is either in the audience or in left, not in both.
        item->left.erase(added);
    }
    item->wire["mtime"] = Json::Int64(time);
    return Changed(workid, time);
}

// Anyone in the audience may like a work, not just its creator. Taking a like back stores the row
// with value -1.
Json::Value DevWorkItems::like(uint32_t uid, int64_t workid, bool liked)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Item* item = live(workid);
    if (!item || !item->audience.count(uid))
        return Json::Value();
    const int64_t time = tick();
    Json::Value& attributes = item->wire["attributes"];
    SetWireAttribute(attributes, WireAttribute(workid, kAttrUserLike, workid, uid, liked ? 0 : -1, "", time));
    // Counted from the rows after the user's own row is stored, so the number includes this
    // change.
    const int64_t count = LikeCount(attributes, kAttrUserLike, workid);
    SetWireAttribute(attributes, WireAttribute(workid, kAttrLikeCount, workid, 0, count, "", time));
    // Without a new mtime changedRecord would stop early and the other readers would not get the
    // new count.
    item->wire["mtime"] = Json::Int64(time);
    Json::Value answer = Changed(workid, time);
    answer["replyid"] = 0;
    answer["like"] = liked ? 1 : 0;
    answer["like_num"] = Json::Int64(count);
    return answer;
}

// Hiding concerns one user, so the work and its mtime are left alone. A hidden work is still live,
// which is why it can be shown again.
Json::Value DevWorkItems::hide(uint32_t uid, int64_t workid, bool hidden)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Item* item = live(workid);
    if (!item || !item->audience.count(uid))
        return Json::Value();
    // Showing a work again overwrites the mark with -1 instead of erasing it, so the pull still
    // carries the change to the user's clients.
    Mark& mark = m_hideMarks[{uid, workid}];
    mark = Mark{hidden ? 0 : -1, tick()};
    Json::Value answer(Json::objectValue);
    answer["hide_attr"] = personal(uid, kAttrHidden, workid, mark);
    return answer;
}

} // namespace devserver
