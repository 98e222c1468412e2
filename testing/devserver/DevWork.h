#pragma once

#include "testing/devserver/DevSeed.h"
#include "testing/devserver/DevWorkChat.h"
#include "testing/devserver/DevWorkItems.h"
#include "testing/devserver/DevWorkReplies.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <json/json.h>

namespace ovtest {
class FakeChatServer;
class FakeWorkServer;
} // namespace ovtest

namespace devserver {

class DevDirectory;

// The work-collaboration server of the development stack on the fake one: the
// seeded daily-log templates and work items, the works and replies posted
// while it runs and the changes made to them, with a change notice to a
// work's audience for each; the chat rooms of its works on the chat server,
// where replies are posted and announced too.
// Requests whose passport is not the one issued at sign-in are refused
// (-14001); anything done to a work the user was not sent or that is not
// there, changes to a work or reply by another than its author, and posts of
// no known kind are refused (-14006).
class DevWork {
public:
    // A change notice (JSON text) to a user.
    using Notify = std::function<void(uint32_t uid, const std::string& body)>;

    // Without seedWorks it starts with no templates and no works.
    DevWork(ovtest::FakeWorkServer& server, ovtest::FakeChatServer& chat, const DevDirectory& users,
            const Seed& seed, bool seedWorks, Notify notify);

private:
    static constexpr int kPassportRefused = -14001;
    // The refusal of a request the server will not carry out.
    static constexpr int kRefused = -14006;

    // Fills the answer's rawdata; 0 or the refusal.
    using Action = int (DevWork::*)(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);
    static const std::map<std::string, Action>& actions();

    std::string answer(const std::string& action, const Json::Value& envelope);
    // Pulls, posts and replies (DevWork.cpp).
    int templates(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);
    int pullWorks(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);
    int pullReplies(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);
    int post(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);
    int reply(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);
    int removeReply(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);
    int markRead(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);
    int openRoom(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);
    // Changes to works and replies and what is asked about them (DevWorkActions.cpp).
    int updateWork(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);
    int removeWork(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);
    int setMembers(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);
    int like(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);
    int hide(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);
    int updateReply(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);
    int readDetail(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);
    int onlineCount(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);
    int userLogs(uint32_t uid, const Json::Value& rawdata, Json::Value& answer);

    // "work.changed" of the work's kind to the users but one.
    void tellWorkChanged(int64_t workid, const std::vector<uint32_t>& uids, uint32_t except) const;
    // "reply.changed" to the work's audience but one (0: all) and its chat rooms.
    void tellReplyChanged(int64_t workid, uint32_t except);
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
