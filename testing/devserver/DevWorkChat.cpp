/*
 * Ties chat connections to works. Each frame from the fake server passes a passport check, then
 * either registers its connection for a work or hands a reply to the hooks. The map from
 * connection to work and user, guarded by one mutex, is where announcements and online counts find
 * their tunnels. The mutex is released before a reply is stored or a notice sent, because storing
 * a reply leads back into announce.
 */
#include "testing/devserver/DevWorkChat.h"

#include "testing/devserver/DevDirectory.h"
#include "testing/devserver/DevLog.h"
#include "testing/net/FakeChatServer.h"

#include <set>
#include <vector>

namespace devserver {

DevWorkChat::DevWorkChat(ovtest::FakeChatServer& server, const DevDirectory& users, Hooks hooks)
    : m_server(server), m_users(users), m_hooks(std::move(hooks))
{
    m_server.setRecording(false);
    // The handler captures this, so the object must outlive the delivery of frames.
    m_server.setFrameHandler(
        [this](const ovtest::FakeChatServer::Frame& frame) { receive(frame.connection, frame.value); });
}

void DevWorkChat::receive(int connection, const Json::Value& message)
{
    // JsonCpp allows lookup by key only on an object or null, so other frames go first.
    if (!message.isObject())
        return;
    const Json::Value& passport = message["passport"];
    const uint32_t uid = passport["uid"].isIntegral() ? passport["uid"].asUInt() : 0;
    const std::string token = passport["token"].isString() ? passport["token"].asString() : "";
    const std::string action = message["action"].isString() ? message["action"].asString() : "";
    if (!m_users.tokenValid(uid, token)) {
        Log("chat message dropped, unknown passport: " + action);
        return;
    }
    const Json::Value& rawdata = message["rawdata"];
    const int64_t workid = rawdata["workid"].isIntegral() ? rawdata["workid"].asInt64() : 0;
    if (action == "chat.register") {
        if (!m_hooks.sees(uid, workid)) {
            Log("chat room refused: work " + std::to_string(workid) + " was not sent to " +
                std::to_string(uid));
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // A connection has one room: registering again for another work replaces the first.
        m_rooms[connection] = Room{workid, uid};
        Log("chat room of work " + std::to_string(workid) + " joined by " + std::to_string(uid));
    } else if (action == "work.reply") {
        // A reply goes only to the work its tunnel was registered for.
        bool registered = false;
        {
            // The lock ends before the reply hook runs: the hook announces, which takes this
            // non-recursive mutex again.
            std::lock_guard<std::mutex> lock(m_mutex);
            auto room = m_rooms.find(connection);
            registered = room != m_rooms.end() && room->second.workid == workid;
        }
        if (!registered || m_hooks.reply(uid, rawdata) != 0)
            Log("chat reply refused for work " + std::to_string(workid));
    }
}

void DevWorkChat::announce(int64_t workid)
{
    Json::Value notice(Json::objectValue);
    notice["action"] = "work.chat_reply";
    notice["workid"] = Json::Int64(workid);
    // Tunnels are collected first, so sending needs no lock and erasing cannot disturb the loop
    // over the map.
    std::vector<int> tunnels;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& room : m_rooms)
            if (room.second.workid == workid)
                tunnels.push_back(room.first);
    }
    for (int tunnel : tunnels) {
        // A failed send is what takes a tunnel out of the map.
        if (!m_server.sendTo(tunnel, notice)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_rooms.erase(tunnel);
        }
    }
}

int DevWorkChat::onlineCount(int64_t workid) const
{
    std::map<int, Room> rooms;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        rooms = m_rooms;
    }
    // A set counts people, not tunnels: a user with two open tunnels counts once.
    std::set<uint32_t> users;
    for (const auto& room : rooms)
        if (room.second.workid == workid && m_server.isOpen(room.first))
            users.insert(room.second.uid);
    return static_cast<int>(users.size());
}

} // namespace devserver
