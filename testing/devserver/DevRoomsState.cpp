// The rooms' state across restarts of the development server.
#include "testing/devserver/DevRooms.h"

#include <json/value.h>

namespace devserver {

namespace {

// Ties a JSON key to a text member of DevRoom through a pointer to member, so writing and reading
// walk the same list.
struct RoomTextField {
    const char* name;
    std::string DevRoom::*field;
};

// A text field added to DevRoom survives a restart once it has a row here; no other code in this
// file names these fields. Renaming a key makes files already written fall back to the field's
// default.
const RoomTextField kRoomTextFields[] = {
    {"node", &DevRoom::node},
    {"name", &DevRoom::name},
    {"subject", &DevRoom::subject},
    {"description", &DevRoom::description},
    {"mode", &DevRoom::mode},
    {"level", &DevRoom::level},
    {"createTime", &DevRoom::createTime},
};

Json::Value roomToJson(const DevRoom& room)
{
    Json::Value value(Json::objectValue);
    for (const RoomTextField& text : kRoomTextFields)
        value[text.name] = room.*text.field;
    value["creator"] = room.creator;
    // Set before the loop so that a room without members is still written with an empty array.
    value["members"] = Json::Value(Json::arrayValue);
    for (uint32_t uid : room.members)
        value["members"].append(uid);
    return value;
}

DevRoom roomFromJson(const Json::Value& value)
{
    DevRoom room;
    // The fallback is the value a fresh DevRoom already has: without "mode" in the file the room
    // gets "notice", without "level" it gets "1".
    for (const RoomTextField& text : kRoomTextFields)
        room.*text.field = value.get(text.name, room.*text.field).asString();
    room.creator = value.get("creator", 0).asUInt();
    for (const Json::Value& uid : value["members"])
        room.members.push_back(uid.asUInt());
    return room;
}

} // namespace

// The lock is held while take runs, and take calls back into readLocked or stateLocked. Neither
// may lock m_mutex itself, as a std::mutex cannot be taken twice by one thread.
void DevRooms::keepIn(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_file = ovtest::StateFile(path);
    m_file.take([this](const Json::Value& kept) { readLocked(kept); }, [this] { return stateLocked(); });
}

// Replaces the state rather than merging into it: each map is cleared before its section is read,
// so a section missing from the file leaves that map empty.
void DevRooms::readLocked(const Json::Value& kept)
{
    m_rooms.clear();
    for (const Json::Value& room : kept["rooms"]) {
        DevRoom stored = roomFromJson(room);
        // The node is the key, so of two entries with the same node the later one stays.
        m_rooms[stored.node] = stored;
    }
    m_reads.clear();
    for (const Json::Value& reads : kept["reads"]) {
        Reads& into = m_reads[reads.get("node", "").asString()];
        for (const Json::Value& order : reads["order"])
            into.order[order.get("id", "").asString()] = order.get("sequence", 0).asUInt64();
        for (const Json::Value& mark : reads["marks"])
            into.marks[mark.get("uid", 0).asUInt()] = mark.get("id", "").asString();
    }
    m_alerts.clear();
    for (const Json::Value& alert : kept["alerts"]) {
        DevAlert& setting = m_alerts[alert.get("uid", 0).asUInt()][alert.get("jid", "").asString()];
        setting.alert = alert.get("alert", true).asBool();
        setting.vibrate = alert.get("vibrate", true).asBool();
    }
    // The counter is restored along with the order numbers it belongs to. Without a kept value it
    // starts again at 0, while m_nextRoom below keeps the number it has.
    m_sequence = kept.get("sequence", 0).asUInt64();
    m_nextRoom = kept.get("nextRoom", m_nextRoom).asInt();
}

void DevRooms::saveLocked() const
{
    if (m_file.enabled())
        m_file.save(stateLocked());
}

// Flattens the nested maps into arrays of objects that carry their keys: a user with settings for
// two JIDs becomes two "alerts" entries with the same uid. An empty map leaves its key out, which
// readLocked takes as empty.
Json::Value DevRooms::stateLocked() const
{
    Json::Value state(Json::objectValue);
    for (const auto& room : m_rooms)
        state["rooms"].append(roomToJson(room.second));
    for (const auto& reads : m_reads) {
        Json::Value entry(Json::objectValue);
        entry["node"] = reads.first;
        for (const auto& order : reads.second.order) {
            Json::Value item(Json::objectValue);
            item["id"] = order.first;
            item["sequence"] = static_cast<Json::UInt64>(order.second);
            entry["order"].append(item);
        }
        for (const auto& mark : reads.second.marks) {
            Json::Value item(Json::objectValue);
            item["uid"] = mark.first;
            item["id"] = mark.second;
            entry["marks"].append(item);
        }
        state["reads"].append(entry);
    }
    for (const auto& user : m_alerts) {
        for (const auto& setting : user.second) {
            Json::Value entry(Json::objectValue);
            entry["uid"] = user.first;
            entry["jid"] = setting.first;
            entry["alert"] = setting.second.alert;
            entry["vibrate"] = setting.second.vibrate;
            state["alerts"].append(entry);
        }
    }
    state["sequence"] = static_cast<Json::UInt64>(m_sequence);
    state["nextRoom"] = m_nextRoom;
    return state;
}

} // namespace devserver
