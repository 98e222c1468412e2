/*
 * Keeps group rooms, the read marks of their members and the alert settings of users, behind one
 * mutex, and hands out copies. noteMessage numbers the messages of a room in order of arrival, and
 * markRead compares those numbers, so a message has to be noted before it can be marked as read.
 * Calls that change something run saveLocked before the mutex is released; those that find nothing
 * to change return without it.
 */
#include "testing/devserver/DevRooms.h"

#include <algorithm>

namespace devserver {

// Returns the node the room is stored under. A node given by the caller is kept, and a room
// already there is replaced.
std::string DevRooms::create(const DevRoom& room)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    DevRoom stored = room;
    if (stored.node.empty()) {
        // The counter alone is not enough, because a caller may have chosen a name such as room3
        // himself; taken names are skipped.
        do
            stored.node = "room" + std::to_string(m_nextRoom++);
        while (m_rooms.count(stored.node));
    }
    // The creator comes first, and zeros and repeats are dropped: creator 5 with members 7, 5, 0,
    // 7 gives 5, 7.
    std::vector<uint32_t> members{room.creator};
    for (uint32_t uid : room.members)
        if (uid != 0 && std::find(members.begin(), members.end(), uid) == members.end())
            members.push_back(uid);
    stored.members = members;
    m_rooms[stored.node] = stored;
    saveLocked();
    return stored.node;
}

std::optional<DevRoom> DevRooms::room(const std::string& node) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_rooms.find(node);
    return it == m_rooms.end() ? std::nullopt : std::optional<DevRoom>(it->second);
}

bool DevRooms::isMember(const std::string& node, uint32_t uid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_rooms.find(node);
    return it != m_rooms.end() &&
           std::find(it->second.members.begin(), it->second.members.end(), uid) != it->second.members.end();
}

std::vector<DevRoom> DevRooms::roomsOf(uint32_t uid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<DevRoom> rooms;
    for (const auto& room : m_rooms)
        if (std::find(room.second.members.begin(), room.second.members.end(), uid) !=
            room.second.members.end())
            rooms.push_back(room.second);
    return rooms;
}

bool DevRooms::rename(const std::string& node, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_rooms.find(node);
    // An empty name is refused like an unknown room, and the old name stays.
    if (it == m_rooms.end() || name.empty())
        return false;
    it->second.name = name;
    saveLocked();
    return true;
}

// Returns the users who were really added. Those already in the room, uid 0 and repeats within the
// request are left out, and an unknown room gives an empty list.
std::vector<uint32_t> DevRooms::addMembers(const std::string& node, const std::vector<uint32_t>& uids)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<uint32_t> added;
    auto it = m_rooms.find(node);
    if (it == m_rooms.end())
        return added;
    auto& members = it->second.members;
    for (uint32_t uid : uids) {
        if (uid != 0 && std::find(members.begin(), members.end(), uid) == members.end()) {
            members.push_back(uid);
            added.push_back(uid);
        }
    }
    if (!added.empty())
        saveLocked();
    return added;
}

bool DevRooms::removeMember(const std::string& node, uint32_t uid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_rooms.find(node);
    if (it == m_rooms.end())
        return false;
    auto& members = it->second.members;
    auto member = std::find(members.begin(), members.end(), uid);
    if (member == members.end())
        return false;
    members.erase(member);
    // The read mark goes with the member, so readMarks no longer lists him and he has none if he
    // joins again.
    m_reads[node].marks.erase(uid);
    saveLocked();
    return true;
}

void DevRooms::noteMessage(const std::string& node, const std::string& msgid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // emplace leaves a known msgid alone, so a message noted twice keeps its first number and the
    // counter does not move. The counter is shared by the rooms: numbers rise within a room but
    // may have gaps.
    if (m_reads[node].order.emplace(msgid, m_sequence + 1).second) {
        ++m_sequence;
        saveLocked();
    }
}

// Moves the reader's mark forward to the newest of the messages and returns its id, or an empty
// string when the mark does not move. If a has number 3 and b has 7, a reader at a who reports a
// and b gets b; reporting a afterwards returns an empty string.
std::string DevRooms::markRead(const std::string& node, uint32_t reader,
                               const std::vector<std::string>& msgids)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Reads& reads = m_reads[node];
    auto sequenceOf = [&](const std::string& id) {
        auto it = reads.order.find(id);
        // 0 stands for a message not noted in this room; such ids are passed over below.
        return it == reads.order.end() ? 0 : it->second;
    };
    std::string newest;
    for (const std::string& id : msgids)
        if (sequenceOf(id) > 0 && (newest.empty() || sequenceOf(id) > sequenceOf(newest)))
            newest = id;
    auto mark = reads.marks.find(reader);
    if (newest.empty() || (mark != reads.marks.end() && sequenceOf(mark->second) >= sequenceOf(newest)))
        return std::string();
    reads.marks[reader] = newest;
    saveLocked();
    return newest;
}

std::map<uint32_t, std::string> DevRooms::readMarks(const std::string& node) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_reads.find(node);
    return it == m_reads.end() ? std::map<uint32_t, std::string>() : it->second.marks;
}

void DevRooms::setAlert(uint32_t uid, const std::string& jid, bool alert, std::optional<bool> vibrate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    DevAlert& setting = m_alerts[uid][jid];
    setting.alert = alert;
    // Without a value the earlier vibrate setting stays.
    if (vibrate)
        setting.vibrate = *vibrate;
    saveLocked();
}

std::map<std::string, DevAlert> DevRooms::alertsOf(uint32_t uid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_alerts.find(uid);
    return it == m_alerts.end() ? std::map<std::string, DevAlert>() : it->second;
}

} // namespace devserver
