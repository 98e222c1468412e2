#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include <json/json.h>

namespace ovtest {
class FakeChatServer;
}

namespace devserver {

class DevDirectory;

// The chat rooms of work items on the fake chat server: a client registers
// its tunnel for a work it was sent, posts replies through it, and every
// tunnel of the work hears "work.chat_reply" when a reply is stored.
// Messages whose passport is not the one issued at sign-in are dropped.
class DevWorkChat {
public:
    struct Hooks {
        // Whether the work exists and was sent to the user.
        std::function<bool(uint32_t uid, int64_t workid)> sees;
        // Stores the reply of a "work.reply" rawdata (announcing it); 0 or the refusal.
        std::function<int(uint32_t uid, const Json::Value& rawdata)> reply;
    };

    DevWorkChat(ovtest::FakeChatServer& server, const DevDirectory& users, Hooks hooks);

    // "work.chat_reply" to every tunnel registered for the work.
    void announce(int64_t workid);
    // The users with an open tunnel registered for the work.
    int onlineCount(int64_t workid) const;

private:
    struct Room {
        int64_t workid;
        uint32_t uid;
    };

    void receive(int connection, const Json::Value& message);

    ovtest::FakeChatServer& m_server;
    const DevDirectory& m_users;
    Hooks m_hooks;
    mutable std::mutex m_mutex;
    std::map<int, Room> m_rooms; // tunnel -> its work and user
};

} // namespace devserver
