// The work chat rooms of the development server on the wire: a tunnel registers
// for a work its user was sent, its replies are handed on with the passport's
// user, and "work.chat_reply" reaches the tunnels registered for that work.
// Messages with a forged passport, or for a work other than the tunnel's, are
// dropped. A room's online count is the users with an open tunnel in it.
#include "testing/devserver/DevWorkChat.h"
#include "testing/asyncnet/Polling.h"
#include "testing/devserver/DevDirectory.h"
#include "testing/net/FakeChatServer.h"
#include "testing/net/TestCa.h"
#include "testing/net/TlsTestClient.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dev_work_chat_test {
namespace {

using namespace devserver;
using ovtest::FakeChatServer;
using ovtest::TlsTestClient;
using ovtest::waitUntil;

namespace {

constexpr uint32_t kZhang = 10001;
constexpr uint32_t kLi = 10002;
constexpr int64_t kShared = 7;  // sent to both
constexpr int64_t kPrivate = 8; // sent to 张伟 alone

// What the reply hook was given for one message: the user that DevWorkChat passed and the text
// found in the raw data. The tests compare this uid with the passport they sent.
struct Stored {
    uint32_t uid;
    std::string text;
};

// Tests write framed messages through real TLS tunnels. DevWorkChat asks the sees hook about a
// user and a work, and hands replies to the reply hook, which appends them to stored. The tests
// poll that list to learn how far the server has got, then check authors, announcements or room
// counts.
class DevWorkChatTest : public ::testing::Test {
protected:
    // The initialiser reads the certificate paths from ca, so ca must stay declared before server.
    DevWorkChatTest() : server({ca.server().certPath, ca.server().keyPath})
    {
        for (const auto& person : {std::make_pair(kZhang, "张伟"), std::make_pair(kLi, "李娜")}) {
            DevUser user;
            user.uid = person.first;
            user.name = person.second;
            users.addUser(user);
        }
        tokens[kZhang] = users.issueToken(kZhang);
        tokens[kLi] = users.issueToken(kLi);
        DevWorkChat::Hooks hooks;
        // Work 7 is visible to everybody, work 8 to user 10001 alone, and another id to nobody. So
        // user 10002 asking for work 8 gets false.
        hooks.sees = [](uint32_t uid, int64_t workid) {
            return workid == kShared || (workid == kPrivate && uid == kZhang);
        };
        // Takes the first entry of the unique attributes as the text, which fits message(), since
        // that appends exactly one. The lock pairs with the one in storedReplies(), so a test can
        // read while replies still come in.
        hooks.reply = [this](uint32_t uid, const Json::Value& rawdata) {
            std::lock_guard<std::mutex> lock(mutex);
            stored.push_back({uid, rawdata["attributes"]["unique"][0]["strval"].asString()});
            return 0;
        };
        chat = std::make_unique<DevWorkChat>(server, users, hooks);
    }

    // A client message in its chat envelope, as the client's tunnel frames it.
    static std::string message(const std::string& action, uint32_t uid, const std::string& token,
                               int64_t workid, const std::string& text = std::string())
    {
        // The username is the same "someone" for each sender, so a reply can be told apart by its
        // passport alone.
        Json::Value m(Json::objectValue);
        m["action"] = action;
        m["passport"]["uid"] = uid;
        m["passport"]["token"] = token;
        m["passport"]["expires"] = 0;
        m["rawdata"]["username"] = "someone";
        m["rawdata"]["platform"] = 0;
        m["rawdata"]["workid"] = Json::Int64(workid);
        // A message without text gets no attributes at all; this is how the tests build
        // "chat.register", while each "work.reply" passes a text.
        if (!text.empty()) {
            Json::Value content(Json::objectValue);
            content["attrid"] = 201;
            content["strval"] = text;
            m["rawdata"]["attributes"]["unique"].append(content);
            m["rawdata"]["attributes"]["multi"] = Json::Value(Json::arrayValue);
            m["rawdata"]["attributes"]["custom_unique"] = Json::Value(Json::arrayValue);
        }
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "";
        // The newline ends the message, as the empty indentation keeps the JSON itself on one
        // line. The second argument depends on the text's length in bytes, over 20 or not, so the
        // tests send frames of both sorts: "zhang ready" has 11 bytes and gives false, "register
        // with a forged token" has 28 and gives true.
        return FakeChatServer::frame(Json::writeString(writer, m) + "\n", text.size() > 20);
    }

    std::vector<Stored> storedReplies()
    {
        // Returns a copy made under the lock, so callers can loop over it while the hook goes on
        // appending.
        std::lock_guard<std::mutex> lock(mutex);
        return stored;
    }

    // The author of the stored reply with the text, 0 for none.
    uint32_t authorOf(const std::string& text)
    {
        // The first match wins, so texts must be unique within a test. 0 can stand for none
        // because the users here are 10001 and 10002.
        for (const Stored& s : storedReplies())
            if (s.text == text)
                return s.uid;
        return 0;
    }

    ovtest::TestCa ca;
    FakeChatServer server;
    DevDirectory users;
    std::map<uint32_t, std::string> tokens;
    std::unique_ptr<DevWorkChat> chat;
    std::mutex mutex;
    std::vector<Stored> stored;
};

TEST_F(DevWorkChatTest, repliesGoOnlyThroughATunnelRegisteredWithTheUsersOwnPassport)
{
    // One register and one reply on a fresh tunnel. The two flags choose between the user's real
    // token and a forged one, the two works may differ, and the last field says whether the reply
    // must reach the hook.
    struct Case {
        const char* name;
        uint32_t uid;
        bool realRegisterToken;
        int64_t registerWork;
        bool realReplyToken;
        int64_t replyWork;
        bool stored;
    };
    const Case cases[] = {
        {"李娜 in the shared room", kLi, true, kShared, true, kShared, true},
        {"register with a forged token", kLi, false, kShared, true, kShared, false},
        {"reply with a forged token", kLi, true, kShared, false, kShared, false},
        {"a room of a work she was not sent", kLi, true, kPrivate, true, kPrivate, false},
        {"a reply to another work than the tunnel's", kZhang, true, kShared, true, kPrivate, false},
        {"张伟 in his own room", kZhang, true, kPrivate, true, kPrivate, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tunnel for each case keeps a registration of an earlier case from letting this
        // one's reply through.
        TlsTestClient client(ca, server.port());
        ASSERT_TRUE(client.connected());
        const std::string registerToken = c.realRegisterToken ? tokens[c.uid] : tokens[c.uid] + "0";
        const std::string replyToken = c.realReplyToken ? tokens[c.uid] : "forged";
        // A valid reply on a room of its own follows, so the case's frames were handled once it is stored.
        const std::string sentinel = std::string("after: ") + c.name;
        // The four frames go out in one write and their order matters: the case's own pair first,
        // then a register and reply that must succeed. The second register also moves the tunnel
        // to the shared room, whatever the first one left behind.
        ASSERT_TRUE(client.write(message("chat.register", c.uid, registerToken, c.registerWork) +
                                 message("work.reply", c.uid, replyToken, c.replyWork, c.name) +
                                 message("chat.register", kZhang, tokens[kZhang], kShared) +
                                 message("work.reply", kZhang, tokens[kZhang], kShared, sentinel)));
        ASSERT_TRUE(waitUntil([&] { return authorOf(sentinel) == kZhang; }, 5000));
        // Looks the reply up by the case's name, which was its text. An accepted case must give
        // its user, such as 10002 for the first one, and a dropped one 0.
        EXPECT_EQ(c.stored ? c.uid : 0u, authorOf(c.name));
    }
}

TEST_F(DevWorkChatTest, aStoredReplyIsAnnouncedToEveryTunnelOfItsWorkAndNoOther)
{
    TlsTestClient zhang(ca, server.port());
    TlsTestClient li(ca, server.port());
    TlsTestClient elsewhere(ca, server.port());
    ASSERT_TRUE(zhang.connected() && li.connected() && elsewhere.connected());
    ASSERT_TRUE(zhang.write(message("chat.register", kZhang, tokens[kZhang], kShared) +
                            message("work.reply", kZhang, tokens[kZhang], kShared, "zhang ready")));
    ASSERT_TRUE(li.write(message("chat.register", kLi, tokens[kLi], kShared) +
                         message("work.reply", kLi, tokens[kLi], kShared, "li ready")));
    ASSERT_TRUE(elsewhere.write(message("chat.register", kZhang, tokens[kZhang], kPrivate) +
                                message("work.reply", kZhang, tokens[kZhang], kPrivate, "private ready")));
    // Each tunnel sent its reply after its register, so three stored replies prove that all three
    // are registered. Announcing earlier could miss a tunnel, and its read below would then wait
    // for nothing.
    ASSERT_TRUE(waitUntil([&] { return storedReplies().size() == 3; }, 5000));

    // The order of the two calls matters for the last check. Both frames have the same length, so
    // a stray one for work 7 would fill the read on the private tunnel and fail the comparison.
    chat->announce(kShared);
    chat->announce(kPrivate);
    const std::string shared =
        FakeChatServer::frame("{\"action\":\"work.chat_reply\",\"workid\":7}\n", false);
    const std::string own = FakeChatServer::frame("{\"action\":\"work.chat_reply\",\"workid\":8}\n", false);
    std::string got;
    ASSERT_TRUE(zhang.read(got, shared.size()));
    EXPECT_EQ(shared, got);
    ASSERT_TRUE(li.read(got, shared.size()));
    EXPECT_EQ(shared, got);
    // The private room's tunnel hears its own work first: the shared one never reached it.
    ASSERT_TRUE(elsewhere.read(got, own.size()));
    EXPECT_EQ(own, got);
}

TEST_F(DevWorkChatTest, aRoomCountsEachUserWithAnOpenTunnelInItOnce)
{
    // Held by pointer, as 李娜's is, so that the test can close the tunnel midway with reset().
    auto zhangHere = std::make_unique<TlsTestClient>(ca, server.port());
    TlsTestClient zhangAgain(ca, server.port());
    auto li = std::make_unique<TlsTestClient>(ca, server.port());
    TlsTestClient forged(ca, server.port());
    ASSERT_TRUE(zhangHere->connected() && zhangAgain.connected() && li->connected() && forged.connected());
    ASSERT_TRUE(zhangHere->write(message("chat.register", kZhang, tokens[kZhang], kShared) +
                                 message("work.reply", kZhang, tokens[kZhang], kShared, "here")));
    ASSERT_TRUE(zhangAgain.write(message("chat.register", kZhang, tokens[kZhang], kShared) +
                                 message("work.reply", kZhang, tokens[kZhang], kShared, "again")));
    ASSERT_TRUE(li->write(message("chat.register", kLi, tokens[kLi], kShared) +
                          message("work.reply", kLi, tokens[kLi], kShared, "li")));
    ASSERT_TRUE(forged.write(message("chat.register", kLi, "forged", kPrivate) +
                             message("chat.register", kZhang, tokens[kZhang], kPrivate) +
                             message("work.reply", kZhang, tokens[kZhang], kPrivate, "private")));
    ASSERT_TRUE(waitUntil([&] { return storedReplies().size() == 4; }, 5000));
    // Three tunnels are registered here, but two belong to 张伟, so the count is 2 and not 3.
    EXPECT_EQ(2, chat->onlineCount(kShared));
    EXPECT_EQ(1, chat->onlineCount(kPrivate)) << "the forged register counts nobody";

    // Leaving: 李娜's tunnel closes; 张伟 is still there on his other one.
    li.reset();
    // Polled, because the server learns of the closed connection some time after reset() returns.
    EXPECT_TRUE(waitUntil([&] { return chat->onlineCount(kShared) == 1; }, 5000));
    zhangHere.reset();
    // Needs no wait: 1 is right before and after the server notices the close, since zhangAgain
    // stays open.
    EXPECT_EQ(1, chat->onlineCount(kShared));
    // Nobody registered for work 107; such a room counts 0.
    EXPECT_EQ(0, chat->onlineCount(kShared + 100));
}

} // namespace

} // namespace
} // namespace dev_work_chat_test
