#pragma once

#include "testing/devserver/DevSeed.h"
#include "testing/devserver/DevWorkChat.h"
#include "testing/devserver/DevWorkItems.h"
#include "testing/devserver/DevWorkReplies.h"

#include <cstdint>
#include <functional>
#include <string>

#include <json/json.h>

namespace ovtest {
class FakeChatServer;
class FakeWorkServer;
} // namespace ovtest

namespace devserver {

class DevDirectory;

// The work-collaboration server of the development stack on the fake one: the
// seeded daily-log templates and work items, the works and replies posted
// while it runs, and a change notice to a work's audience for each of them;
// the chat rooms of its works on the chat server, where replies are posted
// and announced too.
// Requests whose passport is not the one issued at sign-in are refused
// (-14001); replies to a work the user was not sent, deletes of another
// user's reply and posts of no known kind are refused (-14006).
class DevWork {
public:
    // A change notice (JSON text) to a user.
    using Notify = std::function<void(uint32_t uid, const std::string& body)>;

    // Without seedWorks it starts with no templates and no works.
    DevWork(ovtest::FakeWorkServer& server, ovtest::FakeChatServer& chat, const DevDirectory& users,
            const Seed& seed, bool seedWorks, Notify notify);

private:
    std::string answer(const std::string& action, const Json::Value& envelope);
    Json::Value templates() const;
    int post(uint32_t uid, const Json::Value& rawdata, Json::Value& reply);
    int reply(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);
    int removeReply(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);
    void tell(const std::vector<uint32_t>& uids, uint32_t except, const Json::Value& notice) const;

    const DevDirectory& m_users;
    std::vector<SeedLogTemplate> m_templates;
    DevWorkItems m_items;
    DevWorkReplies m_replies;
    Notify m_notify;
    int m_chatPort;
    DevWorkChat m_chat;
};

} // namespace devserver
